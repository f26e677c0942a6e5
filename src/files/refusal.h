// The kinds of refusal the host can give, and the failure number each kind
// becomes for each file operation. The only place host errors are mapped.
#ifndef TOLVAN_FILES_REFUSAL_H_
#define TOLVAN_FILES_REFUSAL_H_

#include <exception>

#include "base/failure.h"

namespace tolvan {

/// Why the host refused an operation.
enum class Refusal {
  kNoDirectory,     // a directory on the path does not exist
  kTooManyFiles,    // no more files can be open
  kNoFile,          // the file does not exist
  kAccessDenied,    // read-only file, a directory of that name, no permission
  kSharing,         // sharing or lock conflict with another process
  kWriteProtected,  // the medium is write-protected
  kNotReady,        // the drive or device is not ready
  kMediumFull,      // the medium took fewer bytes than given
  kInterrupted,     // a wait given up for a termination signal
  kOther,           // any other refusal
};

/// Thrown by the host (files/host.h) when it refuses an operation; the file
/// layer turns it into a numbered failure with the functions below.
class HostRefusal : public std::exception {
 public:
  explicit HostRefusal(Refusal kind) : kind_(kind) {}
  Refusal kind() const { return kind_; }
  const char* what() const noexcept override { return "host refusal"; }

 private:
  Refusal kind_;
};

/// The refusal an errno value stands for:
///   ENOENT -> kNoFile (the host itself reports a missing directory on the
///     path as kNoDirectory, since it looks the components up one by one);
///   ENOTDIR -> kNoDirectory; EMFILE, ENFILE -> kTooManyFiles;
///   EACCES, EPERM, EISDIR -> kAccessDenied; EROFS -> kWriteProtected;
///   ETXTBSY, EAGAIN/EWOULDBLOCK, EBUSY -> kSharing;
///   EIO, ENXIO, ENODEV, ENOMEDIUM -> kNotReady;
///   ENOSPC, EDQUOT, EFBIG -> kMediumFull; anything else -> kOther.
Refusal RefusalFromErrno(int error);

/// The failure of a refused OpenInput: 76, 67, 53, 75, 70 (sharing), else 75.
FailureCode InputOpenFailure(Refusal kind);
/// The failure of a refused OpenOutput: 76, 67, 53, 75, 67 (sharing),
/// 70 (write-protected), 71 (not ready), else 67.
FailureCode OutputOpenFailure(Refusal kind);
/// The failure of a refused read: 70 for a sharing conflict, else 75.
FailureCode ReadFailure(Refusal kind);
/// The failure of a refused write or close of an output file: 61 for a full
/// medium, 70 for a sharing conflict, else 75.
FailureCode WriteFailure(Refusal kind);

}  // namespace tolvan

#endif  // TOLVAN_FILES_REFUSAL_H_
