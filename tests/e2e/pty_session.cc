// The pseudo-terminal session: the child on a pty, its output in the emulator.
#include "pty_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace tolvan {

namespace {

using Clock = std::chrono::steady_clock;

// A deadline already past gives 0, not a negative number, because poll takes a negative timeout as
// no limit. Fractions of a millisecond are cut off, so the last one counts as none left.
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// The modes a freshly opened login terminal has.
termios CookedTermios() {
  termios t{};
  t.c_iflag = ICRNL | IXON | BRKINT | IMAXBEL | IUTF8;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD | HUPCL;
  t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
  // The control characters are given by their codes: 3 is Ctrl-C, 28 is Ctrl-\, 4 is Ctrl-D.
  t.c_cc[VINTR] = 3;
  t.c_cc[VQUIT] = 28;
  t.c_cc[VERASE] = 127;
  t.c_cc[VKILL] = 21;
  t.c_cc[VEOF] = 4;
  // With VTIME 0 and VMIN 1, a program that turns ICANON off gets a read that waits until at least
  // one byte is there.
  t.c_cc[VTIME] = 0;
  t.c_cc[VMIN] = 1;
  t.c_cc[VSTART] = 17;
  t.c_cc[VSTOP] = 19;
  t.c_cc[VSUSP] = 26;
  t.c_cc[VREPRINT] = 18;
  t.c_cc[VDISCARD] = 15;
  t.c_cc[VWERASE] = 23;
  t.c_cc[VLNEXT] = 22;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  return t;
}

// Appends one code point in UTF-8, one to four bytes by its size. U+2500 takes the third branch:
// 0xE0 | 2 is E2, 0x80 | 0x14 is 94, and the low six bits, all 0, give 80.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The terminal's palette orders red, green, blue as bits 0, 1, 2; the PC's
// as bits 2, 1, 0 (so terminal index 6 is PC 3, cyan).
int PcColour(const VTermColor& colour, bool foreground) {
  // A cell with no colour of its own counts as the PC's light grey on black, 7 on 0, so a test
  // need not tell a default from a colour that was set.
  if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&colour)) return 7;
  if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&colour)) return 0;
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
    int index = colour.indexed.idx;
    // Bits 3 (bright) and 1 (green) stay in place while bits 0 and 2 change places. Bright red,
    // index 9 (1001), keeps 8 and moves its 1 to 4, which makes PC 12.
    return (index & 0b1010) | ((index & 1) << 2) | ((index & 4) >> 2);
  }
  // Direct RGB colours and palette entries from 16 up have no PC number, and -1 equals none of the
  // sixteen.
  return -1;
}

std::string Octal(unsigned long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0%lo", value);
  return buffer;
}

}  // namespace

// The emulator's callbacks, with access to the session's fields.
struct PtyCallbacks {
  // The emulator calls this while it takes in output, so the cursor fields are up to date as soon
  // as the write to the emulator returns. `user` is the session that Start registered.
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* session = static_cast<PtySession*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      session->cursorVisible_ = value->boolean != 0;
    } else if (prop == VTERM_PROP_CURSORSHAPE) {
      switch (value->number) {
        case VTERM_PROP_CURSORSHAPE_UNDERLINE:
          session->cursorShape_ = CursorInfo::Shape::kUnderline;
          break;
        case VTERM_PROP_CURSORSHAPE_BAR_LEFT:
          session->cursorShape_ = CursorInfo::Shape::kBar;
          break;
        default: session->cursorShape_ = CursorInfo::Shape::kBlock;
      }
    }
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<PtySession*>(user)->bellCount_;
    return 1;
  }
};

namespace {
// The entries go by position, so their order must stay that of the library's struct. An event with
// a null entry is not reported to the session.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,                     // damage
    nullptr,                     // moverect
    nullptr,                     // movecursor: the state keeps the position
    &PtyCallbacks::SetTermProp,  // settermprop
    &PtyCallbacks::Bell,         // bell
    nullptr,                     // resize
    nullptr,                     // sb_pushline
    nullptr,                     // sb_popline
};
}  // namespace

std::ostream& operator<<(std::ostream& out, const ExitResult& result) {
  if (result.signalled) return out << "killed by signal " << result.value;
  return out << "exit status " << result.value;
}

std::ostream& operator<<(std::ostream& out, CursorInfo::Shape shape) {
  switch (shape) {
    case CursorInfo::Shape::kBlock: return out << "block";
    case CursorInfo::Shape::kUnderline: return out << "underline";
    case CursorInfo::Shape::kBar: return out << "bar";
  }
  return out;
}

PtySession::PtySession() = default;

PtySession::~PtySession() {
  // Only a child not yet reaped is killed: once it is reaped, the system may give its number to
  // another process.
  if (pid_ > 0 && !exit_) {
    // After login_tty the child leads a group numbered like itself, so this reaches what it
    // started in that group. The second kill covers a child that has not got as far as making its
    // group.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  CloseInput();
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (vterm_ != nullptr) vterm_free(vterm_);
}

// Returns true once the fork has succeeded, which does not yet mean that the program runs. A
// failure in the child shows only as its exit status: 126 when its setup fails, 127 when execve
// does.
bool PtySession::Start(const SessionOptions& options) {
  if (pid_ > 0 || options.argv.empty()) {
    ADD_FAILURE() << "PtySession::Start: already started or no program";
    return false;
  }
  rows_ = options.rows;
  columns_ = options.columns;

  termios modes = CookedTermios();
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  // The parent keeps the slave end open for the whole session. The terminal's modes can then still
  // be read after the child has ended, and its last output stays there to be read.
  if (openpty(&master_, &slave_, nullptr, &modes, &size) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return false;
  }
  // What the kernel made of the modes is what must come back.
  tcgetattr(slave_, &original_);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // Without blocking, ReadOnce can read until nothing is left, and FlushInput can notice that the
  // terminal takes no more and read output meanwhile.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  // The callbacks are set before the reset, so that the cursor properties the reset establishes
  // reach the session's fields too.
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_reset(screen_, 1);

  // Everything the child needs is built before the fork.
  std::vector<std::string> env;
  auto setEnv = [&env](const std::string& entry) {
    // The name keeps its "=", so that "HOME=" replaces only HOME and not a variable whose name
    // merely begins that way.
    std::string name = entry.substr(0, entry.find('=') + 1);
    for (auto& existing : env) {
      if (existing.compare(0, name.size(), name) == 0) {
        existing = entry;
        return;
      }
    }
    env.push_back(entry);
  };
  const char* path = std::getenv("PATH");
  setEnv(std::string("PATH=") + (path ? path : "/usr/bin:/bin"));
  if (const char* home = std::getenv("HOME")) setEnv(std::string("HOME=") + home);
  // A thread sanitizer's report ends the program as it ends the test, and
  // a coverage build writes its counts where the test's go.
  for (const char* name : {"TSAN_OPTIONS", "GCOV_PREFIX", "GCOV_PREFIX_STRIP"}) {
    if (const char* value = std::getenv(name)) setEnv(std::string(name) + "=" + value);
  }
  setEnv("TERM=xterm-256color");
  setEnv("LC_ALL=C.UTF-8");
  // The caller's entries come last and so replace the defaults above, TERM and LC_ALL among them.
  for (const auto& entry : options.env) setEnv(entry);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  // The pointers lead into the strings of `env`, as those of `argv` do into `args`. Neither vector
  // may change from here until the execve.
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options.argv;
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int input[2] = {-1, -1};
  if (options.pipedInput && pipe(input) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return false;
  }

  // These bytes are written before the fork, so they lie in the terminal's input queue, handled
  // under the cooked modes, before the program can read or change a mode.
  for (std::size_t done = 0; done < options.typedBeforeStart.size();) {
    ssize_t n = write(master_, options.typedBeforeStart.data() + done,
                      options.typedBeforeStart.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }

  pid_ = fork();
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return false;
  }
  if (pid_ == 0) {
    close(master_);
    int slave = dup(slave_);
    close(slave_);
    // Starts a new session with the slave as its controlling terminal and as descriptors 0, 1 and
    // 2. Piped input must therefore replace descriptor 0 after this call, which leaves output and
    // error on the terminal.
    if (login_tty(slave) != 0) _exit(126);
    if (options.pipedInput) {
      // If the child kept the write end, its own copy would hold the pipe open and it would never
      // meet the end of its input.
      close(input[1]);
      if (dup2(input[0], STDIN_FILENO) < 0) _exit(126);
      close(input[0]);
    }
    // Blocked and ignored signals survive an execve. Without this reset, the program would inherit
    // whatever the test process or its runner had set.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH,
                    SIGCHLD}) {
      signal(sig, SIG_DFL);
    }
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    // Leaves without running the exit handlers or flushing the buffers copied from the test
    // process, which would otherwise act a second time.
    _exit(127);
  }
  // Unreaped, the child keeps its number: the watch cannot take another's.
  child_ = WatchedProcess(pid_);
  if (options.pipedInput) {
    close(input[0]);
    const std::string& bytes = *options.pipedInput;
    size_t written = 0;
    while (written < bytes.size()) {
      ssize_t n = write(input[1], bytes.data() + written, bytes.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += static_cast<size_t>(n);
    }
    // Kept open, the pipe makes a read after the last answer wait, until CloseInput or the
    // destructor closes it. Closed here, the same read meets the end of input.
    if (options.keepInputOpen) {
      inputWrite_ = input[1];
    } else {
      close(input[1]);
    }
  }
  return true;
}

void PtySession::CloseInput() {
  if (inputWrite_ >= 0) close(inputWrite_);
  inputWrite_ = -1;
}

void PtySession::Send(std::string_view bytes) {
  pendingInput_.append(bytes);
  FlushInput();
}

void PtySession::FlushInput() {
  // ReadOnce below calls this method again. The inner call returns at once, and any reply that
  // Feed has added to pendingInput_ is sent by the outer loop.
  if (flushing_) return;
  flushing_ = true;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
  while (!pendingInput_.empty()) {
    ssize_t n = write(master_, pendingInput_.data(), pendingInput_.size());
    if (n > 0) {
      pendingInput_.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) break;
    // The deadline is set once for the whole flush and does not start again when some bytes are
    // taken.
    if (RemainingMs(deadline) == 0) {
      ADD_FAILURE() << "the program takes no more input";
      break;
    }
    // The child may be waiting for its own output to be read first.
    pollfd fd{master_, POLLIN | POLLOUT, 0};
    if (poll(&fd, 1, 50) > 0 && (fd.revents & POLLIN) != 0) ReadOnce(0);
  }
  // After a failure the bytes not taken are dropped, so they cannot turn up in front of what a
  // later Send writes.
  pendingInput_.clear();
  flushing_ = false;
}

// Passes output to the emulator and queues its answers to the program's queries, such as one for
// the cursor's position. They are only queued here; ReadOnce sends them once it has read
// everything.
void PtySession::Feed(const char* bytes, size_t length) {
  rawOutput_.append(bytes, length);
  vterm_input_write(vterm_, bytes, length);
  char reply[512];
  size_t n;
  while ((n = vterm_output_read(vterm_, reply, sizeof reply)) > 0) {
    pendingInput_.append(reply, n);
  }
}

// Waits up to `ms` for output and takes all that is there. True means that bytes came; false may
// mean that the time ran out, that a signal interrupted the wait or that only the child's end was
// seen.
bool PtySession::ReadOnce(int ms) {
  if (master_ < 0) return false;
  // The child's end wakes the wait too, so that it is seen when it comes.
  pollfd fds[2] = {{master_, POLLIN, 0}, {child_.fd(), POLLIN, 0}};
  // The descriptor of an ended process stays readable. It is left out once the child is reaped, or
  // every later wait would return at once.
  const nfds_t count = child_.valid() && !exit_ ? 2 : 1;
  int ready = poll(fds, count, ms);
  if (count == 2 && ready > 0 && (fds[1].revents & POLLIN) != 0) ReapIfDone();
  pollfd& fd = fds[0];
  if (ready <= 0 || (fd.revents & POLLIN) == 0) return false;
  bool any = false;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      Feed(buffer, static_cast<size_t>(n));
      any = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  FlushInput();
  return any;
}

// Collects the child if it has ended, without waiting. Setting exit_ tells the other methods that
// pid_ may no longer be used. endedAt_ is the moment the end was noticed here, so it is only as
// exact as the calls are frequent.
void PtySession::ReapIfDone() {
  if (pid_ <= 0 || exit_) return;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
    endedAt_ = Clock::now();
    usage_ = usage;
    if (WIFSIGNALED(status)) {
      exit_ = ExitResult::Signal(WTERMSIG(status));
    } else {
      exit_ = ExitResult::Exited(WEXITSTATUS(status));
    }
  }
}

// Reads for the whole time, even if the child ends meanwhile. ReadOnce returns as soon as
// something comes, so the time left is worked out anew for each round.
void PtySession::Pump(int ms) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  int left;
  while ((left = RemainingMs(deadline)) > 0) ReadOnce(left);
}

// Each arrival of output starts the quiet span again, and only `timeoutMs` bounds the sum. With 50
// and 1000, output every 30 ms is followed for about a second.
void PtySession::WaitForQuiet(int quietMs, int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (RemainingMs(deadline) > 0 && ReadOnce(quietMs)) {
  }
}

bool PtySession::WaitForScreen(const std::function<bool()>& predicate, int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The condition is tried before anything is read, so one that already holds returns at once
    // and leaves later output unread.
    if (predicate()) return true;
    int left = RemainingMs(deadline);
    if (left == 0) return false;
    // Waits are cut into slices of at most 50 ms, because a condition may depend on the process
    // and not on the screen, and then no output announces the change.
    bool any = ReadOnce(left < 50 ? left : 50);
    if (!any) {
      ReapIfDone();
      // A child that has ended and left nothing unread changes nothing more.
      if (exit_ && !ReadOnce(20)) return predicate();
    }
  }
}

// Checks the condition every 2 ms and leaves the program's output in the terminal. The emulated
// screen does not change meanwhile, so the condition must rest on something else.
bool PtySession::WaitUnread(const std::function<bool()>& predicate, int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (predicate()) return true;
    if (RemainingMs(deadline) == 0) return false;
    usleep(2000);
  }
}

bool PtySession::WaitForInputWait(int timeoutMs) {
  // A process group has the number of its leader, so this watches the leader of the foreground
  // job, which need not be the child itself. The watch is made anew for each try and follows a
  // change of foreground.
  return WaitForScreen([&] { return WatchedProcess(ForegroundGroup()).WaitsWithoutTimeLimit(); },
                       timeoutMs);
}

bool PtySession::WaitForText(int row, std::string_view text, int timeoutMs) {
  return WaitForScreen([&] { return RowText(row).find(text) != std::string::npos; }, timeoutMs);
}

// Rows count from 1, and a row off the screen reads as empty. Cells never written become blanks,
// so that text keeps its columns, and the blanks at the end are cut off.
std::string PtySession::RowText(int row) const {
  std::string out;
  if (row < 1 || row > rows_) return out;
  for (int column = 1; column <= columns_; ++column) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    if (cell.chars[0] == 0xFFFFFFFFu) continue;  // right half of a wide glyph
    if (cell.chars[0] == 0) {
      out += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      AppendUtf8(out, cell.chars[i]);
    }
  }
  // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
  // is erased.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

bool PtySession::AnyRowHas(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    if (RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string PtySession::ScreenText() const {
  std::ostringstream out;
  for (int row = 1; row <= rows_; ++row) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d|", row);
    out << number << RowText(row) << "\n";
  }
  CursorInfo cursor = Cursor();
  out << "cursor " << cursor.row << "," << cursor.column
      << (cursor.visible ? " visible " : " hidden ") << cursor.shape << "\n";
  return out.str();
}

// Rows and columns count from 1 and must lie on the screen. Only the cell's first code point is
// returned, without any combining marks, and an empty cell reads as a blank.
char32_t PtySession::CellGlyph(int row, int column) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

int PtySession::CellForeground(int row, int column) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  // In a reversed cell the glyph is drawn in the background colour, and the flag tells PcColour
  // which default is meant. Default colours reversed thus give foreground 0 and, in
  // CellBackground, background 7.
  return PcColour(cell.attrs.reverse ? cell.bg : cell.fg, !cell.attrs.reverse);
}

int PtySession::CellBackground(int row, int column) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return PcColour(cell.attrs.reverse ? cell.fg : cell.bg, cell.attrs.reverse);
}

CursorInfo PtySession::Cursor() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  CursorInfo info;
  info.row = position.row + 1;
  info.column = position.col + 1;
  info.visible = cursorVisible_;
  info.shape = cursorShape_;
  return info;
}

void PtySession::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  // The emulator gets its new size before the kernel does: the ioctl sends SIGWINCH to the
  // foreground job, whose redrawing must meet a screen of the new size.
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

// Erases only the emulator's picture. The program is sent nothing, so what appears afterwards is
// what it has drawn again.
void PtySession::WipeScreen() {
  // Save cursor and pen, default pen, erase the display, restore both.
  static constexpr char kWipe[] = "\0337\033[0m\033[2J\0338";
  vterm_input_write(vterm_, kWipe, sizeof kWipe - 1);
}

namespace {
// The system's calls on process descriptors, made directly: this C library's
// header of them declares them without C linkage.
int OpenProcessFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
int SendSignalByFd(int fd, int signal) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0));
}
}  // namespace

// A number that is not positive, or one whose process cannot be opened, leaves fd_ at -1. Such a
// watch counts as ended, and its queries give empty results.
WatchedProcess::WatchedProcess(pid_t pid) : pid_(pid), fd_(pid > 0 ? OpenProcessFd(pid) : -1) {}

WatchedProcess::~WatchedProcess() {
  if (fd_ >= 0) close(fd_);
}

// The source is left with -1 in both fields, so that its destructor does not close the descriptor
// that has moved.
WatchedProcess::WatchedProcess(WatchedProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), fd_(std::exchange(other.fd_, -1)) {}

WatchedProcess& WatchedProcess::operator=(WatchedProcess&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    pid_ = std::exchange(other.pid_, -1);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool WatchedProcess::WaitEnded(int timeoutMs) const {
  if (fd_ < 0) return true;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd fd{fd_, POLLIN, 0};
    // A process descriptor becomes readable when the process ends, even before it is reaped. After
    // an interruption, the wait goes on with only the time that remains.
    const int ready = poll(&fd, 1, RemainingMs(deadline));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

bool WatchedProcess::Ended() const { return WaitEnded(0); }

std::string WatchedProcess::ProcFile(const char* name) const {
  if (Ended()) return "";
  const std::string path = "/proc/" + std::to_string(pid_) + "/" + name;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string bytes;
  char buffer[1024];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) bytes.clear();  // the process went while it was read
    break;
  }
  close(fd);
  // Read before its end, the bytes were this process's.
  return Ended() ? "" : bytes;
}

// Gives the fields after the name, so index 0 is the state: "42 (a b) S 1" yields "S" and "1". The
// result is empty when the process has ended.
std::vector<std::string> WatchedProcess::StatFields() const {
  const std::string stat = ProcFile("stat");
  // The command's name may hold blanks and parentheses: it ends at the last.
  const std::size_t nameEnd = stat.rfind(')');
  std::vector<std::string> fields;
  if (nameEnd == std::string::npos) return fields;
  std::istringstream rest(stat.substr(nameEnd + 1));
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

char WatchedProcess::State() const {
  const std::vector<std::string> fields = StatFields();
  if (fields.empty() || fields[0].empty()) return 0;
  const char state = fields[0][0];
  // A zombie or dead process gives 0, the same as one whose file could not be read.
  return state == 'Z' || state == 'X' ? '\0' : state;
}

std::optional<WatchedProcess::Call> WatchedProcess::BlockedCall() const {
  // The call it is blocked in and its arguments: "7 0x... 0x2 0xffffffff ...",
  // or "running".
  std::istringstream line(ProcFile("syscall"));
  Call call;
  // The word "running" is no number, so the extraction fails and the process counts as not
  // blocked.
  if (!(line >> call.number)) return std::nullopt;
  for (unsigned long long& value : call.args) {
    std::string arg;
    if (!(line >> arg)) return std::nullopt;
    value = std::stoull(arg, nullptr, 16);
  }
  // The state is read after the call, and only an interruptible sleep, 'S', counts as waiting.
  if (State() != 'S') return std::nullopt;
  return call;
}

// True for a poll with or without a time limit, which suits a program that sleeps between tries.
// WaitsWithoutTimeLimit is the stricter test.
bool WatchedProcess::WaitsInAPoll() const {
  const std::optional<Call> call = BlockedCall();
  if (!call) return false;
#if defined(__x86_64__)
  return call->number == 7 || call->number == 271;  // poll, ppoll
#elif defined(__aarch64__)
  return call->number == 73;  // ppoll
#else
  return false;
#endif
}

bool WatchedProcess::WaitsWithoutTimeLimit() const {
  const std::optional<Call> call = BlockedCall();
  if (!call) return false;
#if defined(__x86_64__)
  // poll(fds, count, timeout) with a timeout of -1; ppoll with no timespec.
  if (call->number == 7) return static_cast<int>(call->args[2]) < 0;
  if (call->number == 271) return call->args[2] == 0;
#elif defined(__aarch64__)
  if (call->number == 73) return call->args[2] == 0;
#endif
  return false;
}

long WatchedProcess::ProcessorTimeMs() const {
  // utime and stime are the 12th and 13th fields after the name.
  const std::vector<std::string> fields = StatFields();
  if (fields.size() < 13) return -1;
  // Both times are in clock ticks: 7 and 3 ticks at 100 a second make 10 * 1000 / 100 = 100 ms.
  // Differences smaller than a tick do not show.
  return (std::stol(fields[11]) + std::stol(fields[12])) * 1000 / sysconf(_SC_CLK_TCK);
}

bool WatchedProcess::Signal(int signal) const {
  // The signal goes through the descriptor, so it cannot reach another process that has since been
  // given the same number.
  return fd_ >= 0 && SendSignalByFd(fd_, signal) == 0;
}

pid_t PtySession::ForegroundGroup() const { return master_ < 0 ? -1 : tcgetpgrp(master_); }

bool PtySession::Running() {
  ReapIfDone();
  return pid_ > 0 && !exit_;
}

void PtySession::Kill(int signal) {
  // Running reaps an ended child first, so the signal goes out only while the number is still the
  // child's. It reaches the child alone, not its group.
  if (Running()) kill(pid_, signal);
}

// Signals every process of the terminal's foreground group, as the interrupt key does. With a
// shell running the program in its own group, both receive it.
void PtySession::KillForeground(int signal) const {
  pid_t group = tcgetpgrp(master_);
  if (group > 0) kill(-group, signal);
}

std::string PtySession::KeypadEnterBytes() {
  // Replies not yet sent to the child go first, so none is mixed in.
  FlushInput();
  // The bytes depend on the keypad mode the program has set in the emulator. They are returned to
  // the caller and not sent.
  vterm_keyboard_key(vterm_, VTERM_KEY_KP_ENTER, VTERM_MOD_NONE);
  std::string bytes;
  char buffer[64];
  size_t n;
  while ((n = vterm_output_read(vterm_, buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
  return bytes;
}

// Waits for the end without reading the terminal, so unread output stays there. The result is
// empty if the child still runs at the deadline.
std::optional<ExitResult> PtySession::WaitExitUnread(int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    ReapIfDone();
    if (exit_ || RemainingMs(deadline) == 0) return exit_;
    child_.WaitEnded(RemainingMs(deadline));
  }
}

std::optional<ExitResult> PtySession::WaitExit(int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    ReapIfDone();
    if (exit_) break;
    int left = RemainingMs(deadline);
    if (left == 0) return std::nullopt;
    // Output is read during the wait, because a program blocked on a full terminal could not come
    // to its end.
    ReadOnce(left < 20 ? left : 20);
  }
  // Output written just before the end may still be unread. It is taken in before returning, so
  // that the screen is the final one.
  WaitForQuiet(50, 1000);
  return exit_;
}

termios PtySession::CurrentTermios() const {
  termios now{};
  // Asked through the slave end that the session holds, this works whether or not the child still
  // runs.
  tcgetattr(slave_, &now);
  return now;
}

// Compares the flags and the control characters with those recorded before the child started.
// `difference` may be null; otherwise it receives the first mismatch, or an empty string when all
// agree.
bool PtySession::TermiosRestored(std::string* difference) const {
  termios now = CurrentTermios();
  std::string what;
  auto flags = [&what](const char* name, tcflag_t was, tcflag_t is) {
    if (what.empty() && was != is) {
      what = std::string(name) + " was " + Octal(was) + ", is " + Octal(is);
    }
  };
  flags("c_iflag", original_.c_iflag, now.c_iflag);
  flags("c_oflag", original_.c_oflag, now.c_oflag);
  flags("c_cflag", original_.c_cflag, now.c_cflag);
  flags("c_lflag", original_.c_lflag, now.c_lflag);
  for (int i = 0; i < NCCS && what.empty(); ++i) {
    if (original_.c_cc[i] != now.c_cc[i]) {
      what = "c_cc[" + std::to_string(i) + "] was " + std::to_string(original_.c_cc[i]) + ", is " +
             std::to_string(now.c_cc[i]);
    }
  }
  if (difference != nullptr) *difference = what;
  return what.empty();
}

}  // namespace tolvan
