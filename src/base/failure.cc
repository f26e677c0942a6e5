// The fixed texts of the numbered failures.
#include "base/failure.h"

namespace tolvan {

// The switch has no default, so a compiler that warns of unhandled enumerators points out a new
// code without a text. A value outside the enumeration falls through to the last return. The texts
// are literals, which live as long as the program, so Failure::what() can hand out the pointer
// without allocating.
const char* FailureText(FailureCode code) {
  switch (code) {
    case FailureCode::kIllegalFunctionCall: return "Illegal function call";
    case FailureCode::kOverflow: return "Overflow";
    case FailureCode::kOutOfMemory: return "Out of memory";
    case FailureCode::kTypeMismatch: return "Type mismatch";
    case FailureCode::kOutOfStringSpace: return "Out of string space";
    case FailureCode::kBadFileNameOrNumber: return "Bad file name or number";
    case FailureCode::kFileNotFound: return "File not found";
    case FailureCode::kBadFileMode: return "Bad file mode";
    case FailureCode::kFileAlreadyOpen: return "File already open";
    case FailureCode::kDiskFull: return "Disk full";
    case FailureCode::kInputPastEndOfFile: return "Input past end of file";
    case FailureCode::kBadFileName: return "Bad file name";
    case FailureCode::kTooManyFiles: return "Too many files";
    case FailureCode::kDeviceUnavailable: return "Device unavailable";
    case FailureCode::kPermissionDenied: return "Permission denied";
    case FailureCode::kDiskNotReady: return "Disk not ready";
    case FailureCode::kPathFileAccessError: return "Path/File access error";
    case FailureCode::kPathNotFound: return "Path not found";
  }
  return "Unprintable error";
}

void Raise(FailureCode code) { throw Failure(code); }

// The name is copied into the exception, so it stays valid after the caller's buffer is gone
// during unwinding.
void Raise(FailureCode code, std::string_view file) { throw Failure(code, std::string(file)); }

}  // namespace tolvan
