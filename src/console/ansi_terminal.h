// The screen's backend on a real terminal: xterm/ANSI control sequences,
// code page 437 glyphs in the terminal's character set, buffered output.
#ifndef TOLVAN_CONSOLE_ANSI_TERMINAL_H_
#define TOLVAN_CONSOLE_ANSI_TERMINAL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/terminal.h"

namespace tolvan {

/// How the glyph of a byte is sent to the terminal.
enum class GlyphMode {
  kUtf8,   // the locale's character set is UTF-8: every glyph as UTF-8
  kCp437,  // the terminal takes code page 437 itself: bytes 32-126 and
           // 128-255 as they are, the rest as in kAscii
  kAscii,  // any other character set: ASCII 32-126 as they are; accented
           // letters as their base letter, shades and blocks '#', box lines
           // '|' '-' '=' and '+', arrows '>' '<' '^' 'v', byte 0 and 255
           // blank, everything else '?'
};

/// The bytes that show the glyph of `byte` in `mode`.
std::string GlyphBytes(unsigned char byte, GlyphMode mode);

/// The glyph mode of the locale's character set (LC_CTYPE from the
/// environment; the program's own locale is left as it was).
GlyphMode GlyphModeFromLocale();

/// The SGR sequence of a colour pair: foreground mod 16 (8-15 bright),
/// blinking for 16-31, on background mod 8.
std::string ColourSequence(int foreground, int background);

struct AnsiOptions {
  int terminalFd = -1;  // where control sequences and glyphs go
  int streamFd = -1;    // standard output when it is not the terminal, else -1
  GlyphMode glyphs = GlyphMode::kUtf8;
  int rows = 25;        // terminal rows shown (24 or 25)
  int startRow = 1;
  int startColumn = 1;
  bool linuxConsole = false;  // cursor shapes by the console's own sequence
};

class AnsiTerminal : public Terminal {
 public:
  /// Hides the cursor (in the buffer); nothing is cleared.
  explicit AnsiTerminal(const AnsiOptions& options);
  ~AnsiTerminal() override;

  int StartRow() const override { return options_.startRow; }
  int StartColumn() const override { return options_.startColumn; }
  void WriteRun(int row, int column, std::string_view bytes, std::uint8_t foreground,
                std::uint8_t background) override;
  void ScrollUp(int first, int last, int lines, Cell fill) override;
  void FillCells(int row, int column, int count, Cell fill) override;
  void SetCursor(int row, int column) override;
  void HideCursor() override;
  void ShowCursor(CursorShape shape) override;
  void Beep() override;
  void Flush() override;
  void BeginRepaint() override;
  bool OutputIsStream() const override { return options_.streamFd >= 0; }
  void WriteStream(std::string_view bytes) override;

 private:
  // Called before output is added: a buffer past its limit goes out first.
  void Pending();
  void MoveTo(int row, int column);
  void Colour(int foreground, int background);
  void Blanks(int row, int column, int count, Cell fill);

  AnsiOptions options_;
  std::string glyphs_[256];
  std::string out_;
  std::string stream_;
  int shownForeground_ = -1;
  int shownBackground_ = -1;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorMoved_ = false;
  bool cursorVisible_ = false;
  int shapeShown_ = -1;
};

/// What the terminal answered to the start-up queries.
struct StartReplies {
  int row = 1;
  int column = 1;
  int shape = -1;  // cursor style number at start, -1 when not reported
};

/// Takes the replies to the cursor-style query (DCS ... $r <n> q ST) and the
/// position query (CSI row ; column R) out of `bytes`; every other byte is
/// typed input and goes to `typed`, in order. Returns true once the
/// position reply is complete.
bool ParseStartReplies(std::string_view bytes, StartReplies& replies, std::string& typed);

/// The message for a terminal smaller than 80 columns by 24 rows, or "" when
/// the size is fine or cannot be read (no terminal: the screen raises 68).
std::string TerminalSizeProblem();

/// Checks the size before anything else is done: when the terminal is too
/// small, prints one line on standard error and returns false (the entry then
/// exits with status 1, the terminal untouched).
bool CheckConsoleSize();

/// The backend for the run. With a terminal: raw mode entered, the cursor
/// position and shape at start queried, the restore sequence for the end
/// registered and output flushed at exit. Without one: a backend whose every
/// screen operation raises 68 (standard output still takes the writing
/// operations' bytes).
std::unique_ptr<Terminal> OpenConsoleTerminal();

/// The backend of a process without a terminal: EnsureDevice raises 68;
/// stream bytes go to `streamFd` when it is not -1.
std::unique_ptr<Terminal> MakeAbsentTerminal(int streamFd);

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_ANSI_TERMINAL_H_
