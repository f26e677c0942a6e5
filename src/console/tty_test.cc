// Tests of taking the keys typed before raw mode was on.
#include "console/tty.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tolvan {
namespace {

int readsMade = 0;

/// A read that a signal interrupts once it has taken two bytes: the first
/// call takes at most two, the second is interrupted before it takes any.
ssize_t InterruptedRead(int fd, void* buffer, std::size_t count) {
  switch (readsMade++) {
    case 0: return ::read(fd, buffer, count < 2 ? count : 2);
    case 1: errno = EINTR; return -1;
    default: return ::read(fd, buffer, count);
  }
}

TEST(TakeCookedInputTest, ASignalDuringTheReadsLeavesNoKeyBehind) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string typed = "G\rx\x1b[A";
  ASSERT_EQ(write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  readsMade = 0;
  EXPECT_EQ(ReadTypedAhead(fds[0], InterruptedRead), typed);
  EXPECT_GE(readsMade, 3);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace tolvan
