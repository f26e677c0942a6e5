// Signal handlers that only record: a flag and a byte on a self-pipe.
#include "base/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace tolvan {
namespace {

int wakePipe[2] = {-1, -1};
// Written by the handlers below.
volatile std::sig_atomic_t terminationSignal = 0;
volatile std::sig_atomic_t resizePending = 0;
volatile std::sig_atomic_t stopPending = 0;
volatile std::sig_atomic_t continuePending = 0;

void Wake() {
  int saved = errno;
  if (wakePipe[1] >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);
  }
  errno = saved;
}

void OnTermination(int signal) {
  if (terminationSignal == 0) terminationSignal = signal;
  Wake();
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
  Wake();
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

bool Take(volatile std::sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}

}  // namespace

void InstallSignalHandlers() {
  if (wakePipe[0] >= 0) return;
  if (pipe(wakePipe) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  } else {
    for (int fd : wakePipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  for (int signal : {SIGINT, SIGTTIN, SIGTTOU, SIGPIPE, SIGXFSZ}) Handle(signal, SIG_IGN);
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT}) Handle(signal, OnTermination);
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

int TerminationSignal() { return terminationSignal; }

bool TakeResize() { return Take(resizePending); }
bool TakeStopRequest() { return Take(stopPending); }
bool TakeContinued() { return Take(continuePending); }

void StopProcess() {
  Handle(SIGTSTP, SIG_DFL);
  std::raise(SIGTSTP);
  Handle(SIGTSTP, OnStop);
}

void CheckTermination() {
  if (terminationSignal != 0) throw Terminated{terminationSignal};
}

}  // namespace tolvan
