// The numbered failures of the program: their numbers, their fixed texts and
// the one exception type that carries them.
#ifndef TOLVAN_BASE_FAILURE_H_
#define TOLVAN_BASE_FAILURE_H_

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace tolvan {

/// Every numbered failure the program can raise. The value is the number
/// shown to the operator ("Error 76").
enum class FailureCode : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

/// The fixed text of a failure ("Path not found"); the only table of texts.
const char* FailureText(FailureCode code);

/// A numbered failure in flight. Raised where the failure arises and caught
/// only by the conversion (62 at the end of the index), the failure dispatch
/// and the program's entry.
class Failure : public std::exception {
 public:
  explicit Failure(FailureCode code) : code_(code) {}
  /// A failure of the channel on `file`.
  Failure(FailureCode code, std::string file) : code_(code), file_(std::move(file)) {}
  FailureCode code() const { return code_; }
  int number() const { return static_cast<int>(code_); }
  /// The name of the file whose channel failed (its open, a read, a write,
  /// its closing): normalised, or as given where it could not be; empty
  /// for every other failure.
  const std::string& file() const { return file_; }
  const char* what() const noexcept override { return FailureText(code_); }

 private:
  FailureCode code_;
  std::string file_;
};

/// Raises the failure: throws Failure(code).
[[noreturn]] void Raise(FailureCode code);
/// Raises a failure of the channel on `file`.
[[noreturn]] void Raise(FailureCode code, std::string_view file);

}  // namespace tolvan

#endif  // TOLVAN_BASE_FAILURE_H_
