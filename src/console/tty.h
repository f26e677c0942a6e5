// The terminal device of the run: which standard streams are terminals, the
// terminal's lookup, the foreground, raw mode and its modes put back, and
// writes that a termination can cut short.
#ifndef TOLVAN_CONSOLE_TTY_H_
#define TOLVAN_CONSOLE_TTY_H_

#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvan {

bool StdinIsTerminal();
bool StdoutIsTerminal();

/// The terminal of the run, looked up once: standard output when it is a
/// terminal, else the controlling terminal (opened once), else standard
/// input when it is a terminal. -1 when the process has none.
int TerminalFd();

/// False when TERM is unset, empty or "dumb": a terminal that cannot move
/// its cursor, which gets the transcript instead of the full screen.
bool TerminalAddressesCursor();
/// Standard output is a pipe or a socket (a named pipe included): its
/// reader may well show what it reads on the same terminal (`| tee log`),
/// where no full screen can be drawn beside it.
bool StdoutIsAPipe();
/// The run draws its full screen: a terminal that can address its cursor,
/// and standard output that is no pipe. Otherwise it is the plain run, the
/// transcript on standard output.
bool FullScreenWanted();

/// Where terminal input is read: standard input when it is a terminal, else
/// TerminalFd(). -1 when there is no terminal.
int TerminalInputFd();

/// False only when `fd` is a terminal whose foreground is another process
/// group than this process's.
bool InForeground(int fd);

/// Thrown where the terminal is waited for by a process group that no shell
/// can bring to its foreground (an orphaned background job, whose stops the
/// system discards): the run can never read its terminal.
struct OrphanedJob {};
inline constexpr char kOrphanedJobMessage[] =
    "tolvan: cannot read the terminal from an orphaned background job";

/// Returns once the process is in the foreground of terminal `fd`; until
/// then it is stopped as a background read of the terminal would stop it
/// (SIGTTIN to its process group), also when SIGTTIN is ignored for the run.
/// A termination recorded before or during the wait throws Terminated (a
/// shell's `kill %1` continues the stopped job after its SIGTERM); a
/// process group that cannot be stopped throws OrphanedJob.
void WaitForForeground(int fd);

/// Raw mode on TerminalFd(), applied at once (typed-ahead keys are kept): no
/// echo, no canonical lines, no flow control, no literal-next, no CR/LF
/// translation, 8-bit bytes, reads of at least one byte. The suspend key
/// (Ctrl-Z) keeps its signal; the interrupt and quit keys (Ctrl-C, Ctrl-\)
/// are read as keys unless `keepSignalKeys` (the keys are not read from the
/// terminal, so they keep their signals too). The first call saves the
/// terminal's modes and registers LeaveRawMode with atexit. False when the
/// modes cannot be read or set.
bool EnterRawMode(bool keepSignalKeys);
/// For the terminal's own lines read while standard output is a pipe: the
/// interrupt and quit keys (Ctrl-C, Ctrl-\) lose their signals, which would
/// end the pipe's reader too, and Ctrl-C ends the line it is typed in, so
/// that the run reads it at once as its break key. Saved and left as raw
/// mode is.
bool EnterLinesWithBreakKey();
/// The modes the last EnterRawMode or EnterLinesWithBreakKey set, again
/// (after a continue, when the shell may have put its own modes back).
bool ReenterRawMode();

/// The modes saved by EnterRawMode back on the terminal; nothing when raw
/// mode is not on. Idempotent; uses only tcsetattr(), so it is safe late in
/// exit.
void LeaveRawMode();

/// How ReadTypedAhead reads, so a test can interrupt its reads.
using ReadCall = ssize_t (*)(int fd, void* buffer, std::size_t count);

/// Raw mode for as long as it lives: entered at its making, left at its
/// end (and at exit, whichever comes first).
class RawModeGuard {
 public:
  explicit RawModeGuard(bool keepSignalKeys) : entered_(EnterRawMode(keepSignalKeys)) {}
  /// EnterLinesWithBreakKey instead.
  struct LinesWithBreakKey {};
  explicit RawModeGuard(LinesWithBreakKey) : entered_(EnterLinesWithBreakKey()) {}
  ~RawModeGuard() { LeaveRawMode(); }
  RawModeGuard(const RawModeGuard&) = delete;
  RawModeGuard& operator=(const RawModeGuard&) = delete;
  /// False when the terminal's modes could not be read or set.
  bool entered() const { return entered_; }

 private:
  bool entered_;
};

/// Reads, without waiting, the bytes waiting on terminal `fd` right after
/// EnterRawMode; a read or poll interrupted by a signal is made again, so no
/// byte waiting is left behind. They were typed while the saved modes were
/// on, so the line discipline turned each CR into LF when those modes asked
/// for it; such an LF is given back as the CR it was.
std::string ReadTypedAhead(int fd, ReadCall readCall = ::read);

/// A descriptor of its own on terminal `fd` for output, non-blocking, so a
/// write that waits for the terminal can be given up; `fd` itself when no
/// such descriptor can be opened.
int OpenOutputDescriptor(int fd);

/// How WriteFully ended: every byte written, or the rest given up.
struct WriteResult {
  /// A termination is recorded and the device would have had to be waited
  /// for.
  bool cutShort = false;
  /// The device refused (errno: ENOSPC, EPIPE, EIO of a hung-up terminal,
  /// ...); 0 when it did not.
  int error = 0;
};

/// Writes every byte to `fd` in pieces the device takes without blocking,
/// each waited for beside the signals (WaitBesideSignals): a blocking pipe
/// or terminal that stops reading holds up no more than its reader does.
/// Once a termination is recorded it writes only what goes without waiting
/// and gives up the rest, so a device that stops reading never holds up the
/// end. The termination stays recorded: the run ends at its next wait or
/// check, never in the middle of the write's caller (a change to the screen
/// or the transcript).
WriteResult WriteFully(int fd, std::string_view bytes);

/// Columns and rows of TerminalFd(); false when they cannot be read.
bool TerminalSize(int& columns, int& rows);

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_TTY_H_
