// Tests of the mapping from host errors to refusals.
#include "files/refusal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace tolvan {
namespace {

// Several errno values share one refusal, so each row pins its own value and not merely the group.
// EINVAL and ELOOP stand for the values that have no refusal of their own and must fall through to
// kOther.
TEST(RefusalTest, ErrnoTable) {
  const struct {
    int error;
    Refusal kind;
  } rows[] = {
      {ENOENT, Refusal::kNoFile},       {ENOTDIR, Refusal::kNoDirectory},
      {EMFILE, Refusal::kTooManyFiles}, {ENFILE, Refusal::kTooManyFiles},
      {EACCES, Refusal::kAccessDenied}, {EPERM, Refusal::kAccessDenied},
      {EISDIR, Refusal::kAccessDenied}, {EROFS, Refusal::kWriteProtected},
      {ETXTBSY, Refusal::kSharing},     {EWOULDBLOCK, Refusal::kSharing},
      {EBUSY, Refusal::kSharing},       {EIO, Refusal::kNotReady},
      {ENXIO, Refusal::kNotReady},      {ENODEV, Refusal::kNotReady},
      {ENOMEDIUM, Refusal::kNotReady},  {ENOSPC, Refusal::kMediumFull},
      {EDQUOT, Refusal::kMediumFull},   {EFBIG, Refusal::kMediumFull},
      {EINVAL, Refusal::kOther},        {ELOOP, Refusal::kOther},
  };
  for (const auto& row : rows) {
    // The expectation below is one source line for all rows, so the error's text in the trace
    // tells which row broke.
    SCOPED_TRACE(std::strerror(row.error));
    EXPECT_EQ(RefusalFromErrno(row.error), row.kind);
  }
}

TEST(RefusalTest, ReadAndWriteFailures) {
  EXPECT_EQ(ReadFailure(Refusal::kSharing), FailureCode::kPermissionDenied);
  // A device that is not ready has its own number, 71, only when an output file is opened; a read
  // gives it the general 75.
  EXPECT_EQ(ReadFailure(Refusal::kNotReady), FailureCode::kPathFileAccessError);
  EXPECT_EQ(WriteFailure(Refusal::kMediumFull), FailureCode::kDiskFull);
  EXPECT_EQ(WriteFailure(Refusal::kSharing), FailureCode::kPermissionDenied);
  EXPECT_EQ(WriteFailure(Refusal::kOther), FailureCode::kPathFileAccessError);
}

}  // namespace
}  // namespace tolvan
