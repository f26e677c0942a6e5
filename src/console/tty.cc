// The terminal device: its lookup, the foreground, raw mode, bounded writes.
#include "console/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "base/signals.h"

namespace tolvan {
namespace {

constexpr int kWriteWaitMs = 100;

int terminalFd = -2;  // -2: not looked up yet
termios savedModes;
bool modesSaved = false;
bool rawActive = false;
bool signalKeysKept = false;

}  // namespace

void WriteFully(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t length = bytes.size();
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n > 0) {
      data += n;
      length -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      // A termination interrupts a write that waits for its reader.
      if (TerminationSignal() != 0) return;
    } else if (n < 0 && errno == EAGAIN) {
      // Waits in short steps, so a termination recorded meanwhile is seen
      // whenever it arrives.
      if (TerminationSignal() != 0) return;
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, kWriteWaitMs);
    } else {
      return;
    }
  }
}

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

int TerminalFd() {
  if (terminalFd != -2) return terminalFd;
  if (StdoutIsTerminal()) {
    terminalFd = STDOUT_FILENO;
  } else {
    terminalFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminalFd < 0) terminalFd = StdinIsTerminal() ? STDIN_FILENO : -1;
  }
  return terminalFd;
}

bool TerminalAddressesCursor() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

int TerminalInputFd() { return StdinIsTerminal() ? STDIN_FILENO : TerminalFd(); }

bool InForeground(int fd) {
  if (fd < 0) return true;
  pid_t foreground = tcgetpgrp(fd);
  return foreground < 0 || foreground == getpgrp();
}

void WaitForForeground(int fd) {
  while (!InForeground(fd)) {
    struct sigaction standard {};
    struct sigaction previous {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGTTIN, &standard, &previous);
    kill(0, SIGTTIN);
    sigaction(SIGTTIN, &previous, nullptr);
  }
}

bool EnterRawMode(bool keepSignalKeys) {
  int fd = TerminalFd();
  if (fd < 0) return false;
  if (!modesSaved) {
    if (tcgetattr(fd, &savedModes) != 0) return false;
    modesSaved = true;
    signalKeysKept = keepSignalKeys;
    // However the process ends short of a signal that kills it, the modes
    // go back.
    std::atexit(LeaveRawMode);
  }
  termios raw = savedModes;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                        ICRNL | IXON | IXOFF | IXANY);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  if (!signalKeysKept) raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  int result;
  do {
    result = tcsetattr(fd, TCSANOW, &raw);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return false;
  rawActive = true;
  return true;
}

void LeaveRawMode() {
  if (!rawActive) return;
  rawActive = false;
  while (tcsetattr(terminalFd, TCSANOW, &savedModes) != 0 && errno == EINTR) {
  }
}

std::string TakeCookedInput(int fd, ReadCall readCall) {
  std::string bytes;
  int waiting = 0;
  if (fd < 0 || ioctl(fd, FIONREAD, &waiting) != 0) return bytes;
  bool crTurnedToLf = modesSaved && (savedModes.c_iflag & ICRNL) != 0 &&
                      (savedModes.c_iflag & IGNCR) == 0;
  while (static_cast<int>(bytes.size()) < waiting) {
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    // Nothing after all: another reader of the terminal was quicker.
    if (ready <= 0) break;
    char buffer[256];
    std::size_t want = std::min<std::size_t>(sizeof buffer, waiting - bytes.size());
    ssize_t n = readCall(fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (crTurnedToLf) {
    for (char& c : bytes) {
      if (c == '\n') c = '\r';
    }
  }
  return bytes;
}

int OpenOutputDescriptor(int fd) {
  if (fd < 0) return fd;
  char name[256];
  if (ttyname_r(fd, name, sizeof name) != 0) return fd;
  int own = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  return own >= 0 ? own : fd;
}

bool TerminalSize(int& columns, int& rows) {
  int fd = TerminalFd();
  winsize size{};
  if (fd < 0 || ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return false;
  }
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

}  // namespace tolvan
