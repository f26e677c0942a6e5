// Tests that signals are recorded, not acted on, while the program runs.
#include "console/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>

namespace tolvan {
namespace {

TEST(SignalsTest, ResizeIsRecordedOnceAndWakesTheKeyWait) {
  InstallSignalHandlers();
  // Bytes and a resize left from before would satisfy the checks below without the raise.
  DrainSignalWake();
  TakeResize();
  std::raise(SIGWINCH);
  pollfd wake{SignalWakeFd(), POLLIN, 0};
  // A timeout of 0 is enough, since the handler has run by the time raise returns.
  EXPECT_EQ(poll(&wake, 1, 0), 1);
  EXPECT_TRUE(TakeResize());
  EXPECT_FALSE(TakeResize());
  DrainSignalWake();
  EXPECT_EQ(poll(&wake, 1, 0), 0);
}

TEST(SignalsTest, InterruptIsIgnored) {
  InstallSignalHandlers();
  std::raise(SIGINT);
  EXPECT_EQ(TerminationSignal(), 0);
}

TEST(SignalsDeathTest, TerminationIsThrownWhereNoticed) {
  // The statement runs in a child process, so the termination it records does not stay set for
  // other tests here.
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        std::raise(SIGHUP);
        std::raise(SIGTERM);
        try {
          CheckTermination();
        } catch (const Terminated& terminated) {
          // 3 means the first signal was kept, 4 that a later one replaced it, 5 that nothing was
          // thrown.
          _exit(terminated.signal == SIGHUP ? 3 : 4);
        }
        _exit(5);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace tolvan
