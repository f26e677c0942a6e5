// The screen's backend on a real terminal: xterm/ANSI control sequences,
// code page 437 glyphs in the terminal's character set, buffered output.
#ifndef TOLVAN_CONSOLE_ANSI_TERMINAL_H_
#define TOLVAN_CONSOLE_ANSI_TERMINAL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "console/glyphs.h"
#include "console/terminal.h"

namespace tolvan {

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
  int startShape = -1;        // cursor style at start, -1 when unknown
};

class AnsiTerminal : public Terminal {
 public:
  /// Asks for the application keypad and hides the cursor (in the buffer);
  /// nothing is cleared.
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

  /// What puts the terminal's own state back: scroll region and colours
  /// reset, the cursor shape at start, the cursor shown, the normal keypad.
  std::string RestoreSequence() const;
  /// Flushes, then sends RestoreSequence(); from then on output is dropped
  /// until Reopen.
  void Close();
  /// Output flows again, and the keypad mode, the cursor's visibility and
  /// its shape are sent anew (after the process was stopped and continued).
  void Reopen();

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
  bool closed_ = false;
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_ANSI_TERMINAL_H_
