// Tests that signals are recorded, not acted on, while the program runs.
#include "base/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace tolvan {
namespace {

// The way out's deadline on the run's clock, between two readings of it (a
// process that loses its processor between them widens the span, never
// moves it off the deadline).
struct Deadline {
  long long earliest;
  long long latest;
};
Deadline TerminationDeadline() {
  const long long before = MonotonicMs();
  const int left = TerminationTimeLeftMs();
  return {before + left, MonotonicMs() + left};
}

// Resize, stop request and continue are only recorded, each taken once.
TEST(SignalsTest, RecordedSignalsAreTakenOnceAndWakeTheKeyWait) {
  struct Case {
    int signal;
    bool (*take)();
  };
  InstallSignalHandlers();
  for (Case c : {Case{SIGWINCH, ResizedSinceAsked}, Case{SIGTSTP, StopRequestedSinceAsked},
                 Case{SIGCONT, ContinuedSinceAsked}}) {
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

// Every signal that would end the process is a termination, taken the
// program's own way out; each is tried in a process of its own, since only
// the first is recorded.
TEST(SignalsDeathTest, EverySignalThatWouldEndTheProcessIsATermination) {
  for (int signal : {SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                     SIGPOLL, SIGPWR, SIGRTMIN, SIGRTMAX}) {
    SCOPED_TRACE(signal);
    EXPECT_EXIT(
        {
          InstallSignalHandlers();
          std::raise(signal);
          _exit(TerminationSignal() == signal ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// nohup and a script's background job hand the program signals ignored:
// they stay ignored.
TEST(SignalsDeathTest, SignalIgnoredAtStartStaysIgnored) {
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);
        InstallSignalHandlers();
        std::raise(SIGHUP);
        _exit(TerminationSignal() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A read that waits is interrupted, not restarted, and the way out's
// deadline runs from the signal.
TEST(SignalsDeathTest, WaitingCallIsInterruptedAndTheDeadlineStarts) {
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        if (TerminationTimeLeftMs() != -1) _exit(1);
        int fds[2];
        if (pipe(fds) != 0) _exit(2);
        itimerval timer{};
        timer.it_value.tv_usec = 20000;
        const long long armed = MonotonicMs();
        setitimer(ITIMER_REAL, &timer, nullptr);
        char byte;
        if (read(fds[0], &byte, 1) != -1 || errno != EINTR) _exit(3);
        const long long interrupted = MonotonicMs();
        if (TerminationSignal() != SIGALRM) _exit(4);
        // The signal came between the two readings of the clock, and so did
        // the start of the deadline.
        const Deadline deadline = TerminationDeadline();
        if (deadline.latest < armed + kTerminationGraceMs ||
            deadline.earliest > interrupted + kTerminationGraceMs + 1) {
          _exit(5);
        }
        usleep((kTerminationGraceMs + 10) * 1000);
        _exit(TerminationTimeLeftMs() == 0 ? 0 : 6);
      },
      ::testing::ExitedWithCode(0), "");
}

// Once a termination is recorded, no wait lasts past the way out's
// deadline, not even one without limit, and every wait says it was
// signalled, so a caller that retries sees the termination.
TEST(SignalsDeathTest, NoWaitOutlastsTheTerminationDeadline) {
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        int fds[2];
        if (pipe(fds) != 0) _exit(1);
        std::raise(SIGTERM);
        DrainSignalWake();
        const Deadline deadline = TerminationDeadline();
        const Woken first = WaitBesideSignals(fds[0], POLLIN, -1);
        const long long ended = MonotonicMs();
        if (first.ready || !first.signalled) _exit(2);
        // It ends at the deadline, give or take the clock's millisecond and
        // the time to be woken.
        if (ended < deadline.earliest - 1 || ended > deadline.latest + 100) _exit(3);
        // The deadline has passed: a pause returns at once.
        const Woken second = WaitBesideSignals(-1, 0, 10000);
        _exit(second.signalled && MonotonicMs() - ended < 100 ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SignalsDeathTest, EndBySignalIsSeenAsTheSignal) {
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        std::raise(SIGTERM);
        EndBySignal(TerminationSignal());
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

// Installing the handlers records nothing, and leaves standard input's
// descriptor as it was (no O_NONBLOCK on a file description the shell
// shares, no close-on-exec). In a fresh process of its own: a fork of this
// one would inherit whatever an earlier test recorded.
TEST(SignalsDeathTest, InstallingTouchesNoStandardStreamAndRecordsNothing) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const int status = fcntl(STDIN_FILENO, F_GETFL);
        const int descriptor = fcntl(STDIN_FILENO, F_GETFD);
        InstallSignalHandlers();
        if (fcntl(STDIN_FILENO, F_GETFL) != status) _exit(1);
        if (fcntl(STDIN_FILENO, F_GETFD) != descriptor) _exit(2);
        if (ContinuedSinceAsked() || ResizedSinceAsked() || StopRequestedSinceAsked() ||
            InterruptKeySinceAsked() || ContinueCount() != 0 || TerminationSignal() != 0) {
          _exit(3);
        }
        _exit(SignalWakeFd() > STDERR_FILENO ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// With no descriptor left for the wake-up pipe, the run goes without it
// (SignalWakeFd -1) instead of taking one of the standard streams.
TEST(SignalsDeathTest, NoWakeUpPipeWithoutDescriptorsLeft) {
  EXPECT_EXIT(
      {
        const int free = open("/dev/null", O_RDONLY);  // the lowest number free
        if (free < 0) _exit(1);
        close(free);
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(free);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(2);
        InstallSignalHandlers();
        _exit(SignalWakeFd() == -1 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// The console's actions as the owner calls them, counted.
struct CountedActions : SignalActions {
  void PutTerminalBack() override { ++putBack; }
  void TakeTerminalAgain() override { ++takenAgain; }
  void Repaint() override { ++repaints; }
  int putBack = 0;
  int takenAgain = 0;
  int repaints = 0;
};

// A fresh run owes no repaint: the first wait draws nothing anew. A resize
// that a long loop's check saw is repainted at the next wait, also when no
// signal wakes that wait. In a freshly executed process of its own.
TEST(SignalsDeathTest, RepaintsComeOncePerResizeAtTheNextWait) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        CountedActions actions;
        HandSignalActions(&actions);
        ActOnSignals();
        if (actions.repaints != 0) _exit(1);
        std::raise(SIGWINCH);
        CheckSignals();
        if (actions.repaints != 0) _exit(2);
        DrainSignalWake();  // as a wait between would have
        WaitActingOnSignals(-1, 0, 0);
        if (actions.repaints != 1) _exit(3);
        WaitActingOnSignals(-1, 0, 0);
        _exit(actions.repaints == 1 && actions.putBack == 0 && actions.takenAgain == 0 ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
}  // namespace tolvan
