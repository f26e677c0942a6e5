// Signal handlers that only record: a flag and a byte on a self-pipe.
#include "console/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace tolvan {
namespace {

int wakePipe[2] = {-1, -1};
volatile std::sig_atomic_t terminationSignal = 0;
volatile std::sig_atomic_t resizePending = 0;

void Wake() {
  // The interrupted code may be about to read errno from its own failed call, so the write must
  // leave it unchanged.
  int saved = errno;
  if (wakePipe[1] >= 0) {
    char byte = 1;
    // When the pipe is full this fails at once and no wake is lost: the bytes already waiting
    // still wake the reader.
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);
  }
  errno = saved;
}

void OnTermination(int signal) {
  // The first signal stays: SIGHUP followed by SIGTERM leaves SIGHUP.
  if (terminationSignal == 0) terminationSignal = signal;
  Wake();
}

void OnResize(int) {
  resizePending = 1;
  Wake();
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  if (wakePipe[0] >= 0) return;
  if (pipe(wakePipe) != 0) {
    // Without a pipe the handlers still record their flags; Wake sees -1 and writes nothing.
    wakePipe[0] = wakePipe[1] = -1;
  } else {
    for (int fd : wakePipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  for (int signal : {SIGINT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) Handle(signal, SIG_IGN);
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT}) Handle(signal, OnTermination);
  Handle(SIGWINCH, OnResize);
  Handle(SIGXFSZ, SIG_IGN);  // a file-size limit shows as EFBIG, failure 61
}

int SignalWakeFd() { return wakePipe[0]; }

void DrainSignalWake() {
  if (wakePipe[0] < 0) return;
  char buffer[64];
  // Ends because the read end is non-blocking: an empty pipe gives -1, not a wait.
  while (read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

int TerminationSignal() { return terminationSignal; }

bool TakeResize() {
  if (resizePending == 0) return false;
  // Several resizes before this call count as one.
  resizePending = 0;
  return true;
}

void CheckTermination() {
  if (terminationSignal != 0) throw Terminated{terminationSignal};
}

}  // namespace tolvan
