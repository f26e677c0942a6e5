// Host errors as refusals, and refusals as failure numbers per operation.
#include "files/refusal.h"

#include <cerrno>

namespace tolvan {

// Host errors are mapped in two steps: an errno value is first reduced to a Refusal, then the
// function for the operation turns that kind into a FailureCode, so one kind can give different
// codes. EROFS, for instance, becomes kWriteProtected, which is kPermissionDenied for an output
// open but kPathFileAccessError for an input open. The functions keep no state, and values without
// a case of their own fall to a default.
Refusal RefusalFromErrno(int error) {
  switch (error) {
    case ENOENT: return Refusal::kNoFile;
    case ENOTDIR: return Refusal::kNoDirectory;
    case EMFILE:
    case ENFILE: return Refusal::kTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return Refusal::kAccessDenied;
    case EROFS: return Refusal::kWriteProtected;
    case ETXTBSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Two case labels of equal value do not compile, so this one exists only where EWOULDBLOCK
    // differs from EAGAIN.
    case EWOULDBLOCK:
#endif
    case EBUSY: return Refusal::kSharing;
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return Refusal::kNotReady;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Refusal::kMediumFull;
    default: return Refusal::kOther;
  }
}

FailureCode InputOpenFailure(Refusal kind) {
  switch (kind) {
    case Refusal::kNoDirectory: return FailureCode::kPathNotFound;
    case Refusal::kTooManyFiles: return FailureCode::kTooManyFiles;
    case Refusal::kNoFile: return FailureCode::kFileNotFound;
    case Refusal::kSharing: return FailureCode::kPermissionDenied;
    default: return FailureCode::kPathFileAccessError;
  }
}

FailureCode OutputOpenFailure(Refusal kind) {
  switch (kind) {
    case Refusal::kNoDirectory: return FailureCode::kPathNotFound;
    case Refusal::kTooManyFiles: return FailureCode::kTooManyFiles;
    case Refusal::kNoFile: return FailureCode::kFileNotFound;
    case Refusal::kAccessDenied: return FailureCode::kPathFileAccessError;
    case Refusal::kWriteProtected: return FailureCode::kPermissionDenied;
    case Refusal::kNotReady: return FailureCode::kDiskNotReady;
    // A sharing conflict ends here as kTooManyFiles; the other three operations give
    // kPermissionDenied for it.
    default: return FailureCode::kTooManyFiles;
  }
}

FailureCode ReadFailure(Refusal kind) {
  return kind == Refusal::kSharing ? FailureCode::kPermissionDenied
                                   : FailureCode::kPathFileAccessError;
}

FailureCode WriteFailure(Refusal kind) {
  switch (kind) {
    case Refusal::kMediumFull: return FailureCode::kDiskFull;
    case Refusal::kSharing: return FailureCode::kPermissionDenied;
    default: return FailureCode::kPathFileAccessError;
  }
}

}  // namespace tolvan
