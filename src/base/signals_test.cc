// Tests that signals are recorded, not acted on, while the program runs.
#include "base/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>

namespace tolvan {
namespace {

// Resize, stop request and continue are only recorded, each taken once.
TEST(SignalsTest, RecordedSignalsAreTakenOnceAndWakeTheKeyWait) {
  struct Case {
    int signal;
    bool (*take)();
  };
  InstallSignalHandlers();
  for (Case c : {Case{SIGWINCH, TakeResize}, Case{SIGTSTP, TakeStopRequest},
                 Case{SIGCONT, TakeContinued}}) {
    SCOPED_TRACE(c.signal);
    DrainSignalWake();
    c.take();
    std::raise(c.signal);
    pollfd wake{SignalWakeFd(), POLLIN, 0};
    EXPECT_EQ(poll(&wake, 1, 0), 1);
    EXPECT_TRUE(c.take());
    EXPECT_FALSE(c.take());
    DrainSignalWake();
    EXPECT_EQ(poll(&wake, 1, 0), 0);
  }
}

TEST(SignalsTest, InterruptIsIgnored) {
  InstallSignalHandlers();
  std::raise(SIGINT);
  EXPECT_EQ(TerminationSignal(), 0);
}

TEST(SignalsDeathTest, TerminationIsThrownWhereNoticed) {
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        std::raise(SIGHUP);
        std::raise(SIGTERM);
        try {
          CheckTermination();
        } catch (const Terminated& terminated) {
          _exit(terminated.signal == SIGHUP ? 3 : 4);
        }
        _exit(5);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace tolvan
