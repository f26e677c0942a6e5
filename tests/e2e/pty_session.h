// A program run in a pseudo-terminal, its screen read back through an emulator.
#ifndef TOLVAN_TESTS_E2E_PTY_SESSION_H_
#define TOLVAN_TESTS_E2E_PTY_SESSION_H_

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace tolvan {

struct SessionOptions {
  /// argv[0] is the program's path (no search on PATH).
  std::vector<std::string> argv;
  /// "NAME=value" entries added to the child's environment, which otherwise
  /// holds only PATH, HOME, TERM=xterm-256color and LC_ALL=C.UTF-8. An entry
  /// for one of those names replaces it.
  std::vector<std::string> env;
  /// Working directory of the child; empty keeps the test's own.
  std::string cwd;
  int rows = 25;
  int columns = 80;
  /// When set, standard input is a pipe that holds these bytes (at most the
  /// pipe's capacity, 64 KiB) and then ends; standard output and standard
  /// error stay the terminal.
  std::optional<std::string> pipedInput;
  /// With pipedInput: the pipe stays open after its bytes until CloseInput,
  /// so the child's input neither ends nor gets more meanwhile.
  bool keepInputOpen = false;
  /// Bytes typed at the terminal before the child starts: they pass through
  /// the line discipline in its cooked modes (CR becomes LF, echo).
  std::string typedBeforeStart;
};

/// What the emulated terminal shows of its cursor. Rows and columns 1-based.
struct CursorInfo {
  enum class Shape { kBlock, kUnderline, kBar };
  int row = 1;
  int column = 1;
  bool visible = true;
  Shape shape = Shape::kBlock;
};

/// How the child ended.
struct ExitResult {
  bool signalled = false;
  /// The exit status, or the signal number when signalled.
  int value = 0;
  bool operator==(const ExitResult&) const = default;
  static ExitResult Exited(int status) { return {false, status}; }
  static ExitResult Signal(int number) { return {true, number}; }
};
std::ostream& operator<<(std::ostream& out, const ExitResult& result);
std::ostream& operator<<(std::ostream& out, CursorInfo::Shape shape);

/// A process watched through a descriptor of its own (a pidfd), taken while
/// it runs: its end is seen at once however it comes, and its number, once
/// its parent has reaped it and the system has given the number to another
/// process, is never mistaken for it. What is read of it under /proc counts
/// only while it has not ended.
class WatchedProcess {
 public:
  WatchedProcess() = default;
  /// Watches `pid`; not valid when there is no such process.
  explicit WatchedProcess(pid_t pid);
  ~WatchedProcess();
  WatchedProcess(WatchedProcess&& other) noexcept;
  WatchedProcess& operator=(WatchedProcess&& other) noexcept;
  WatchedProcess(const WatchedProcess&) = delete;
  WatchedProcess& operator=(const WatchedProcess&) = delete;

  bool valid() const { return fd_ >= 0; }
  pid_t pid() const { return pid_; }
  /// The descriptor that becomes readable when the process ends.
  int fd() const { return fd_; }

  /// Whether it has ended: a zombie its parent has yet to reap, or gone.
  bool Ended() const;
  /// Waits up to `timeoutMs` for its end; whether it has ended.
  bool WaitEnded(int timeoutMs) const;
  /// The fields of its /proc stat line after the command's name (the state
  /// first, as "S" or "T"); none once it has ended.
  std::vector<std::string> StatFields() const;
  /// Its state letter ('R', 'S', 'T' ...); 0 once it has ended.
  char State() const;
  /// Whether it is blocked in a poll with no time limit: it waits for its
  /// input or a signal, and for no clock.
  bool WaitsWithoutTimeLimit() const;
  /// The processor time (user and system) it has used, in milliseconds; -1
  /// once it has ended.
  long ProcessorTimeMs() const;
  /// Whether it is blocked in a poll, with or without a time limit: it
  /// sleeps until a descriptor, a signal or its clock wakes it.
  bool WaitsInAPoll() const;
  /// Sends it `signal`; false once it has ended.
  bool Signal(int signal) const;
  /// The bytes of its file `name` under /proc ("status", "stat" ...); ""
  /// when it cannot be read or the process has ended.
  std::string ProcFile(const char* name) const;

 private:
  // A system call: its number and its first three arguments.
  struct Call {
    long number = -1;
    std::array<unsigned long long, 3> args{};
  };
  // The call it is blocked in; none when it runs, is stopped or has ended.
  std::optional<Call> BlockedCall() const;

  pid_t pid_ = -1;
  int fd_ = -1;
};

/// One child process on a pseudo-terminal. The terminal starts with the
/// usual cooked modes; everything the child writes goes into the emulator,
/// and the emulator's own replies (cursor position reports and the like) are
/// written back to the child. The destructor kills a child still running.
/// Every wait is bounded by its timeout; none blocks longer.
class PtySession {
 public:
  /// How long a wait for an event may take: far above any event's time on
  /// a machine whose every processor is busy, for it only bounds a failure.
  static constexpr int kTimeoutMs = 20000;

  PtySession();
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  /// Opens the terminal, forks and execs. Adds a test failure and returns
  /// false when the pty or the fork cannot be had; an exec that fails ends
  /// the child with status 127.
  bool Start(const SessionOptions& options);

  /// Types bytes at the terminal, e.g. "\x03" for Ctrl-C or "\x1b[D" Left.
  void Send(std::string_view bytes);
  /// Reads the child's output for `ms` milliseconds.
  void Pump(int ms);
  /// Reads output until `row` contains `text` (UTF-8) or the time is up.
  bool WaitForText(int row, std::string_view text, int timeoutMs = kTimeoutMs);
  /// Reads output until the predicate holds or the time is up. The predicate
  /// is checked before the first read too.
  bool WaitForScreen(const std::function<bool()>& predicate, int timeoutMs = kTimeoutMs);
  /// Reads output until the terminal's foreground process (under a shell,
  /// the leader of the job that has the terminal) is blocked waiting for its
  /// input with no time limit, as at a key wait past any pause, or the time
  /// is up.
  bool WaitForInputWait(int timeoutMs = kTimeoutMs);
  /// Waits until the predicate holds or the time is up without reading the
  /// child's output, as a terminal that is slow to answer would: the
  /// emulator's replies wait too.
  static bool WaitUnread(const std::function<bool()>& predicate, int timeoutMs = kTimeoutMs);
  /// Reads output until none has come for `quietMs` (or `timeoutMs` passed).
  void WaitForQuiet(int quietMs = 150, int timeoutMs = kTimeoutMs);

  /// The row's cells as UTF-8, trailing blanks removed. Rows 1-based.
  std::string RowText(int row) const;
  /// Whether any row holds `text`.
  bool AnyRowHas(std::string_view text) const;
  /// Every row, numbered, for failure messages.
  std::string ScreenText() const;
  /// The character in a cell (U+0020 for an empty one).
  char32_t CellGlyph(int row, int column) const;
  /// Cell colours as PC colour numbers 0..15 (0 black, 1 blue, 3 cyan, 4 red,
  /// 6 brown, 14 yellow ...): the terminal's indexed colours 0..15 (SGR 30-37
  /// and 90-97) in PC order, the default foreground as 7 and the default
  /// background as 0; -1 for any other colour.
  int CellForeground(int row, int column) const;
  int CellBackground(int row, int column) const;
  CursorInfo Cursor() const;
  int BellCount() const { return bellCount_; }
  /// Every byte the child has written so far, as it came.
  const std::string& RawOutput() const { return rawOutput_; }

  /// Changes the terminal's size; the child gets SIGWINCH.
  void Resize(int rows, int columns);
  /// Blanks the emulator's cells without the child knowing, as a terminal
  /// that lost its contents would: what shows afterwards was drawn anew.
  void WipeScreen();
  /// Ends the piped input kept open (keepInputOpen).
  void CloseInput();
  /// Sends a signal to the child.
  void Kill(int signal);
  /// Sends a signal to the terminal's foreground process group, as the
  /// terminal's own keys would (the child or, under a shell, its job).
  void KillForeground(int signal) const;
  /// What the emulated terminal sends for keypad Enter in the keypad mode
  /// it is in now (SS3 M in application mode, CR otherwise); nothing sent.
  std::string KeypadEnterBytes();
  /// Waits for the child to end without reading its output, as a terminal
  /// that has stopped reading would. nullopt when it is still running.
  std::optional<ExitResult> WaitExitUnread(int timeoutMs);
  /// Waits for the child to end, reading its output meanwhile and draining
  /// what is left afterwards. nullopt when it is still running at the end.
  std::optional<ExitResult> WaitExit(int timeoutMs = kTimeoutMs);
  /// Whether the child has been started and has not ended yet.
  bool Running();
  /// The child's process number, -1 before Start.
  pid_t pid() const { return pid_; }
  /// The processor time (user and system) the running child has used so
  /// far, in milliseconds; -1 when it cannot be read.
  long ProcessorTimeMs() const { return child_.ProcessorTimeMs(); }
  /// The child, watched from its start.
  const WatchedProcess& child() const { return child_; }
  /// When the child's end was first seen (each wait watches for it beside
  /// the output, so this is within a few milliseconds of the end itself).
  std::chrono::steady_clock::time_point EndedAt() const { return endedAt_; }
  /// The terminal's foreground process group: under a shell, the job that
  /// has the terminal (a simple command's group is its own process).
  pid_t ForegroundGroup() const;
  /// The resources the child used (ru_maxrss: its peak resident set, KiB),
  /// once WaitExit has seen it end.
  const std::optional<struct rusage>& ChildUsage() const { return usage_; }

  /// Whether the terminal's modes (input, output, control and local flags,
  /// and the control characters) equal those it started with. On a
  /// difference, `difference` gets a description of the first one.
  bool TermiosRestored(std::string* difference = nullptr) const;
  /// The modes the terminal has now (readable after the child ended).
  termios CurrentTermios() const;

 private:
  /// Reads what is waiting, up to `ms` for the first byte; false when no
  /// byte came.
  bool ReadOnce(int ms);
  /// Writes the keys and emulator replies waiting to go to the child.
  void FlushInput();
  void Feed(const char* bytes, size_t length);
  void ReapIfDone();

  friend struct PtyCallbacks;

  int master_ = -1;
  int slave_ = -1;
  int inputWrite_ = -1;
  pid_t pid_ = -1;
  WatchedProcess child_;
  std::chrono::steady_clock::time_point endedAt_{};
  std::optional<ExitResult> exit_;
  std::optional<struct rusage> usage_;
  termios original_{};
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_ = 25;
  int columns_ = 80;
  bool cursorVisible_ = true;
  CursorInfo::Shape cursorShape_ = CursorInfo::Shape::kBlock;
  int bellCount_ = 0;
  std::string rawOutput_;
  std::string pendingInput_;
  bool flushing_ = false;
};

}  // namespace tolvan

#endif  // TOLVAN_TESTS_E2E_PTY_SESSION_H_
