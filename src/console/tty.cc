// The terminal device: its lookup, the foreground, raw mode, bounded writes.
#include "console/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "base/signals.h"

namespace tolvan {
namespace {

int terminalFd = -2;  // -2: not looked up yet
termios savedModes;
bool modesSaved = false;
bool rawActive = false;
termios runModes;  // what the last Enter set, for ReenterRawMode

// Saves the terminal's modes at the first call, then sets `modes` from
// them.
bool EnterModes(const std::function<void(termios&)>& modes) {
  int fd = TerminalFd();
  if (fd < 0) return false;
  if (!modesSaved) {
    if (tcgetattr(fd, &savedModes) != 0) return false;
    modesSaved = true;
    // However the process ends short of a signal that kills it, the modes
    // go back.
    std::atexit(LeaveRawMode);
  }
  runModes = savedModes;
  modes(runModes);
  int result;
  do {
    result = tcsetattr(fd, TCSANOW, &runModes);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return false;
  rawActive = true;
  return true;
}

}  // namespace

WriteResult WriteFully(int fd, std::string_view bytes) {
  WriteResult result;
  while (!bytes.empty()) {
    // Until a termination as long as the reader takes; after it, nothing
    // is waited for.
    const Woken woken = WaitBesideSignals(fd, POLLOUT, TerminationSignal() != 0 ? 0 : -1);
    if (!woken.ready) {
      if (TerminationSignal() != 0) {
        result.cutShort = true;
        return result;
      }
      continue;  // another signal: its owner acts on it later
    }
    // A device that is ready takes a piece of PIPE_BUF bytes without
    // blocking (a pipe has a free page, a terminal room).
    const ssize_t n = write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), PIPE_BUF));
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      continue;
    } else {
      result.error = n < 0 ? errno : ENOSPC;
      return result;
    }
  }
  return result;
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

bool StdoutIsAPipe() {
  struct stat info {};
  return fstat(STDOUT_FILENO, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

bool FullScreenWanted() { return TerminalAddressesCursor() && !StdoutIsAPipe(); }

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
  for (;;) {
    CheckTermination();
    if (InForeground(fd)) return;
    // The stop a background read of the terminal would bring, with the
    // signal's default action and unblocked for the moment.
    struct sigaction standard {};
    struct sigaction previous {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGTTIN, &standard, &previous);
    sigset_t only;
    sigset_t mask;
    sigemptyset(&only);
    sigaddset(&only, SIGTTIN);
    sigprocmask(SIG_UNBLOCK, &only, &mask);
    const unsigned long continuedBefore = ContinueCount();
    kill(0, SIGTTIN);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    sigaction(SIGTTIN, &previous, nullptr);
    // A stop returns only through the continue that ends it, whose handler
    // has run by now. Without one the stop was discarded: the group is
    // orphaned, and nothing will ever bring it to the foreground.
    if (ContinueCount() == continuedBefore && TerminationSignal() == 0) throw OrphanedJob{};
  }
}

bool EnterRawMode(bool keepSignalKeys) {
  return EnterModes([keepSignalKeys](termios& raw) {
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF | IXANY);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    if (!keepSignalKeys) {
      // Interrupt and quit are keys (Ctrl-C is the break); the suspend key
      // keeps its signal, so Ctrl-Z stops the run at any moment, and flushes
      // neither the keys typed before it nor the screen on its way out.
      raw.c_cc[VINTR] = _POSIX_VDISABLE;
      raw.c_cc[VQUIT] = _POSIX_VDISABLE;
      raw.c_lflag |= NOFLSH;
    }
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
  });
}

bool EnterLinesWithBreakKey() {
  return EnterModes([](termios& lines) {
    // Not signals: they would reach every process of the pipeline.
    lines.c_cc[VINTR] = _POSIX_VDISABLE;
    lines.c_cc[VQUIT] = _POSIX_VDISABLE;
    // Ctrl-C ends the line it is typed in, so that the run reads it at once.
    lines.c_cc[VEOL] = 3;
  });
}

bool ReenterRawMode() {
  if (!modesSaved) return false;
  int result;
  do {
    result = tcsetattr(TerminalFd(), TCSANOW, &runModes);
  } while (result != 0 && errno == EINTR);
  rawActive = result == 0;
  return rawActive;
}

void LeaveRawMode() {
  if (!rawActive) return;
  rawActive = false;
  // Outside the foreground the terminal is in the modes of the shell that
  // has it (the run was stopped by a signal no program sees).
  if (!InForeground(terminalFd)) return;
  while (tcsetattr(terminalFd, TCSANOW, &savedModes) != 0 && errno == EINTR) {
  }
}

std::string ReadTypedAhead(int fd, ReadCall readCall) {
  std::string bytes;
  int waiting = 0;
  if (fd < 0 || ioctl(fd, FIONREAD, &waiting) != 0 || waiting <= 0) return bytes;
  const auto pending = static_cast<std::size_t>(waiting);  // positive, just checked
  bool crTurnedToLf =
      modesSaved && (savedModes.c_iflag & ICRNL) != 0 && (savedModes.c_iflag & IGNCR) == 0;
  while (bytes.size() < pending) {
    const Woken woken = WaitBesideSignals(fd, POLLIN, 0);
    // Nothing after all: another reader of the terminal was quicker.
    if (!woken.ready) {
      if (woken.signalled && TerminationSignal() == 0) continue;
      break;
    }
    char buffer[256];
    std::size_t want = std::min(sizeof buffer, pending - bytes.size());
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
