// The controlling terminal: raw mode and putting it back on every way out.
#include "console/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tolvan {
namespace {

// State read by RestoreTerminal, which may run late in exit or on a fatal
// path: plain statics, no allocation.
int terminalFd = -2;  // -2: not looked up yet
termios savedModes;
bool modesSaved = false;
volatile bool rawActive = false;
bool atexitRegistered = false;
char restoreText[256];
size_t restoreLength = 0;
volatile bool restorePending = false;
void (*outputFlush)() = nullptr;

void WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n > 0) {
      data += n;
      length -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 1000) <= 0) return;
    } else {
      return;
    }
  }
}

void RestoreAtExit() { RestoreTerminal(); }

}  // namespace

void WriteFully(int fd, std::string_view bytes) { WriteAll(fd, bytes.data(), bytes.size()); }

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

int TerminalInputFd() { return StdinIsTerminal() ? STDIN_FILENO : TerminalFd(); }

void EnterRawMode() {
  int fd = TerminalFd();
  if (fd < 0 || rawActive) return;
  if (!modesSaved) {
    if (tcgetattr(fd, &savedModes) != 0) return;
    modesSaved = true;
  }
  if (!atexitRegistered) {
    atexitRegistered = true;
    std::atexit(RestoreAtExit);
  }
  termios raw = savedModes;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                        ICRNL | IXON | IXOFF | IXANY);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) == 0) {
    rawActive = true;
    restorePending = true;
  }
}

void RestoreTerminal() {
  if (!restorePending) return;
  restorePending = false;
  if (outputFlush != nullptr) outputFlush();
  int fd = terminalFd;
  if (fd < 0) return;
  if (restoreLength > 0) WriteAll(fd, restoreText, restoreLength);
  if (rawActive) {
    tcsetattr(fd, TCSANOW, &savedModes);
    rawActive = false;
  }
}

void SetRestoreSequence(std::string_view bytes) {
  size_t n = bytes.size() < sizeof restoreText ? bytes.size() : sizeof restoreText - 1;
  std::memcpy(restoreText, bytes.data(), n);
  restoreLength = n;
  if (n > 0) restorePending = true;
  if (!atexitRegistered) {
    atexitRegistered = true;
    std::atexit(RestoreAtExit);
  }
}

void SetOutputFlush(void (*flush)()) { outputFlush = flush; }

std::string& PendingTerminalInput() {
  static std::string pending;
  return pending;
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
