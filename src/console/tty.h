// The controlling terminal of the run: which standard streams are terminals,
// raw mode, and putting the terminal back as it was found.
#ifndef TOLVAN_CONSOLE_TTY_H_
#define TOLVAN_CONSOLE_TTY_H_

#include <string>
#include <string_view>

namespace tolvan {

bool StdinIsTerminal();
bool StdoutIsTerminal();

/// The terminal of the run: standard output when it is a terminal, else
/// standard input when it is one, else the controlling terminal opened once.
/// -1 when the process has none.
int TerminalFd();

/// Where terminal input is read: standard input when it is a terminal, else
/// TerminalFd(). -1 when there is no terminal.
int TerminalInputFd();

/// Raw mode on TerminalFd(), applied at once (typed-ahead keys are kept): no
/// echo, no canonical lines, no signals from keys, no flow control, no
/// literal-next, no CR/LF translation, 8-bit bytes, reads of at least one
/// byte. Idempotent. The first call saves the terminal's modes and arranges
/// for RestoreTerminal to run at exit.
void EnterRawMode();

/// Puts the terminal back as it was found: pending screen output flushed
/// (see SetOutputFlush), then the cursor shown with its shape
/// at start (see SetCursorRestore), colours and scroll region reset, the
/// saved modes back. Idempotent. Besides the flush it uses only write()
/// and tcsetattr(). Does nothing when raw mode was never entered and no
/// restore text was set.
void RestoreTerminal();

/// The function RestoreTerminal calls first to send output still buffered
/// (the terminal backend's). nullptr for none.
void SetOutputFlush(void (*flush)());

/// The bytes RestoreTerminal writes before the modes go back (set by the
/// terminal backend once it knows the cursor shape at start). At most 255
/// bytes are kept.
void SetRestoreSequence(std::string_view bytes);

/// Bytes already read from the terminal that are not keys yet (typed while
/// the cursor position was queried). The key reader takes these first.
std::string& PendingTerminalInput();

/// Writes every byte to `fd`, retrying after interruptions; gives up
/// silently when the device refuses (a hung-up terminal).
void WriteFully(int fd, std::string_view bytes);

/// Columns and rows of TerminalFd(); false when they cannot be read.
bool TerminalSize(int& columns, int& rows);

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_TTY_H_
