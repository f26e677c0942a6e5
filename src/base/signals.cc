// Signal handlers that only record: a flag and a byte on a self-pipe.
#include "base/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "base/exit_status.h"

namespace tolvan {
namespace {

// Read end, then write end; -1 while there is no pipe, which Wake, DrainSignalWake and
// WaitBesideSignals test for.
int wakePipe[2] = {-1, -1};
// Written by the handlers below.
volatile std::sig_atomic_t terminationSignal = 0;
volatile long long terminationMs = 0;  // CLOCK_MONOTONIC, set before the flag
volatile std::sig_atomic_t resizePending = 0;
volatile std::sig_atomic_t stopPending = 0;
volatile std::sig_atomic_t continuePending = 0;
volatile std::sig_atomic_t continueCount = 0;
volatile std::sig_atomic_t interruptKeysRecorded = 0;
volatile std::sig_atomic_t interruptKeyPending = 0;

// The termination signals that are caught; filled once.
sigset_t terminationSet;

// Runs inside handlers, which may interrupt code between a failed call and its look at errno, so
// errno is put back. A full pipe refuses the byte without harm: those already in it wake the
// reader.
void Wake() {
  int saved = errno;
  if (wakePipe[1] >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);
  }
  errno = saved;
}

void OnTermination(int signal) {
  // Only the first termination is kept, so a second signal can neither replace it nor push the
  // deadline back.
  if (terminationSignal == 0) {
    int saved = errno;
    terminationMs = MonotonicMs();
    errno = saved;
    terminationSignal = signal;
  }
  Wake();
}

// The terminal's interrupt key comes from the kernel; kill and timeout send
// theirs as a process.
void OnInterrupt(int signal, siginfo_t* info, void*) {
  // Until RecordInterruptKeys has been called, a typed interrupt key is a termination like any
  // other.
  if (interruptKeysRecorded != 0 && info != nullptr && info->si_code == SI_KERNEL) {
    interruptKeyPending = 1;
    Wake();
    return;
  }
  OnTermination(signal);
}

void OnResize(int) {
  resizePending = 1;
  Wake();
}

void OnStop(int) {
  stopPending = 1;
  Wake();
}

void OnContinue(int) {
  continuePending = 1;
  continueCount = continueCount + 1;
  Wake();
}

// Installs the handler without SA_RESTART; the termination signals are
// blocked while any handler runs, so the first one's time is kept whole.
void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  // Copied from terminationSet, which must therefore be complete before the first call.
  action.sa_mask = terminationSet;
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
}

bool IgnoredAtStart(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

std::vector<int> TerminationSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                              SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    signals.push_back(signal);
  }
  return signals;
}

bool TestAndClear(volatile std::sig_atomic_t& flag) {
  if (flag == 0) return false;
  // Cleared before the caller acts, so a signal that arrives during its work is reported the next
  // time.
  flag = 0;
  return true;
}

}  // namespace

void InstallSignalHandlers() {
  if (wakePipe[0] >= 0) return;
  if (pipe(wakePipe) != 0) {
    // Without a pipe the handlers still record their signals, and a poll under way is still
    // interrupted.
    wakePipe[0] = wakePipe[1] = -1;
  } else {
    for (int fd : wakePipe) {
      // Non-blocking at both ends: a handler must never wait on a full pipe, and DrainSignalWake
      // needs a read that fails once the pipe is empty.
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  std::vector<int> caught;
  // The set is filled in a first pass and the handlers installed in a second, so that each handler
  // blocks all the caught signals.
  sigemptyset(&terminationSet);
  for (int signal : TerminationSignals()) {
    if (IgnoredAtStart(signal)) continue;
    caught.push_back(signal);
    sigaddset(&terminationSet, signal);
  }
  for (int signal : {SIGTTIN, SIGTTOU, SIGPIPE, SIGXFSZ}) Handle(signal, SIG_IGN);
  for (int signal : caught) {
    if (signal != SIGINT) Handle(signal, OnTermination);
  }
  // SIGINT is in the set only if it was not ignored at the start. It needs SA_SIGINFO, as
  // OnInterrupt tells key from process by si_code.
  if (sigismember(&terminationSet, SIGINT) == 1) {
    struct sigaction action {};
    action.sa_sigaction = OnInterrupt;
    action.sa_mask = terminationSet;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGINT, &action, nullptr);
  }
  Handle(SIGWINCH, OnResize);
  Handle(SIGTSTP, OnStop);
  Handle(SIGCONT, OnContinue);
}

int SignalWakeFd() { return wakePipe[0]; }

void DrainSignalWake() {
  if (wakePipe[0] < 0) return;
  char buffer[64];
  while (read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

long long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int MsUntil(long long deadlineMs) {
  const long long left = deadlineMs - MonotonicMs();
  if (left <= 0) return 0;
  return left > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                : static_cast<int>(left);
}

Woken WaitBesideSignals(int fd, short events, int timeoutMs) {
  // A negative descriptor is left out of the poll: a pause.
  pollfd fds[2] = {{fd, events, 0}, {wakePipe[0], POLLIN, 0}};
  const nfds_t count = wakePipe[0] >= 0 ? 2 : 1;
  Woken woken;
  // Looked up before the poll. A termination that arrives after this has put its byte in the pipe,
  // so the poll returns at once despite the older timeout.
  const bool terminated = terminationSignal != 0;
  if (terminated) {
    const int left = TerminationTimeLeftMs();
    // With 120 ms left, a wait of 300 ms or one without limit becomes 120, while one of 50 stays
    // 50.
    timeoutMs = timeoutMs < 0 ? left : std::min(timeoutMs, left);
  }
  const int ready = poll(fds, count, timeoutMs);
  if (ready < 0) {
    if (errno == EINTR) {
      woken.signalled = true;
    } else {
      woken.ready = true;
    }
    return woken;
  }
  if (count == 2 && (fds[1].revents & POLLIN) != 0) {
    DrainSignalWake();
    woken.signalled = true;
  }
  woken.ready = ready > 0 && fds[0].revents != 0;
  // The pipe may have been drained by an earlier wait, so the recorded termination itself must
  // count.
  if (terminated) woken.signalled = true;
  return woken;
}

int TerminationSignal() { return terminationSignal; }

int TerminationTimeLeftMs() {
  if (terminationSignal == 0) return -1;
  // For a signal at 10000 ms asked about at 10120 ms: 10000 + 500 - 10120 = 380 left.
  const long long left = terminationMs + kTerminationGraceMs - MonotonicMs();
  return left <= 0 ? 0 : static_cast<int>(left);
}

bool ResizedSinceAsked() { return TestAndClear(resizePending); }
bool StopRequestedSinceAsked() { return TestAndClear(stopPending); }
bool ContinuedSinceAsked() { return TestAndClear(continuePending); }
unsigned long ContinueCount() { return static_cast<unsigned long>(continueCount); }
void RecordInterruptKeys() { interruptKeysRecorded = 1; }
bool InterruptKeySinceAsked() { return TestAndClear(interruptKeyPending); }

void StopProcess() {
  Handle(SIGTSTP, SIG_DFL);
  // The raise returns only after SIGCONT, so the handler is put back once the process runs again.
  std::raise(SIGTSTP);
  Handle(SIGTSTP, OnStop);
}

namespace {

SignalActions* signalActions = nullptr;
// A repaint owed by a check (CheckSignals) to the next wait.
bool repaintOwed = false;

// The stop and the continue, as every wait and check takes them; whether
// the screen must be drawn anew.
bool TakeStopAndContinue() {
  bool continued = false;
  if (StopRequestedSinceAsked()) {
    if (signalActions != nullptr) signalActions->PutTerminalBack();
    StopProcess();
    // Continued; or never stopped, where the process group cannot stop (an
    // orphaned group, a session leader's): then the stop only repaints.
    continued = true;
  } else if (ContinuedSinceAsked()) {
    // Stopped by a signal no program sees; the shell may have put its own
    // modes back meanwhile.
    continued = true;
  }
  if (continued) {
    ContinuedSinceAsked();
    if (signalActions != nullptr) signalActions->TakeTerminalAgain();
    // A stop request while the process was stopped, or waited for its
    // foreground, is the continue's: dropped.
    StopRequestedSinceAsked();
  }
  return continued;
}

}  // namespace

void HandSignalActions(SignalActions* actions) { signalActions = actions; }

void ActOnSignals() {
  CheckTermination();
  bool repaint = ResizedSinceAsked();
  if (TakeStopAndContinue()) repaint = true;
  if (std::exchange(repaintOwed, false)) repaint = true;
  if (repaint && signalActions != nullptr) signalActions->Repaint();
}

bool WaitActingOnSignals(int fd, short events, int timeoutMs) {
  const long long deadline = timeoutMs < 0 ? 0 : MonotonicMs() + timeoutMs;
  ActOnSignals();
  for (;;) {
    const Woken woken = WaitBesideSignals(fd, events, timeoutMs < 0 ? -1 : MsUntil(deadline));
    if (woken.signalled) ActOnSignals();
    if (woken.ready) return true;
    if (timeoutMs >= 0 && MsUntil(deadline) == 0) return false;
  }
}

void CheckSignals() {
  CheckTermination();
  if (ResizedSinceAsked()) repaintOwed = true;
  if (TakeStopAndContinue()) repaintOwed = true;
}

void StopAtOnceFromNow() {
  HandSignalActions(nullptr);
  Handle(SIGTSTP, SIG_DFL);
}

void CheckTermination() {
  if (terminationSignal != 0) throw Terminated{terminationSignal};
}

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // A blocked signal would stay pending and the raise return, so it is unblocked after its default
  // action is restored.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(signal);
  std::_Exit(kExitSignalBase + signal);
}

}  // namespace tolvan
