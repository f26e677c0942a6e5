// The screen's backend on a real terminal: xterm/ANSI control sequences,
// code page 437 glyphs in the terminal's character set, buffered output.
#ifndef TOLVAN_CONSOLE_ANSI_TERMINAL_H_
#define TOLVAN_CONSOLE_ANSI_TERMINAL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "console/glyphs.h"
#include "console/terminal.h"
#include "console/tty.h"

namespace tolvan {

/// The SGR sequence of a colour pair: foreground mod 16 (8-15 bright),
/// blinking for 16-31, on background mod 8.
std::string ColourSequence(int foreground, int background);

/// What a window too small for the screen shows on its last row.
inline constexpr char kWindowTooSmall[] = "tolvan needs a window of at least 80x24";

struct AnsiOptions {
  int terminalFd = -1;  // where control sequences and glyphs go
  GlyphMode glyphs = GlyphMode::kUtf8;
  int rows = 25;  // the window's size
  int columns = 80;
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
  /// Re-reads the window's size and blanks it.
  void BeginRepaint() override;

  /// True once after the screen has changed in a way a window smaller than
  /// 80x24 cannot show by itself (rows scrolled): the owner repaints.
  bool RepaintWantedSinceAsked();
  /// The terminal row below the lowest of `modelRows` rows that it shows
  /// (the window's last row when that lies below it).
  int RowBelow(int modelRows) const;
  /// Where the cursor goes once the terminal is put back (at Close).
  void SetFinalCursor(int row, int column);

  /// What puts the terminal's own state back: scroll region and colours
  /// reset, the cursor shape at start, the cursor shown, the normal keypad.
  std::string RestoreSequence() const;
  /// Flushes, then sends RestoreSequence(); from then on output is dropped
  /// until Reopen. Closed already, it sends nothing.
  void Close();
  /// Output is dropped from now on until Reopen, and Close sends nothing:
  /// the terminal is another program's now.
  void Abandon();
  /// Output flows again, and the keypad mode, the cursor's visibility and
  /// its shape are sent anew (after the process was stopped and continued).
  void Reopen();

 private:
  /// The buffer out to the terminal (dropped while closed); what a
  /// termination cut short is given up.
  WriteResult WriteOut();
  // Called before output is added: a buffer past its limit goes out first.
  void FlushIfFull();
  void MoveTo(int row, int column);
  void Colour(int foreground, int background);
  void Blanks(int row, int column, int count, Cell fill);
  void SetWindow(int rows, int columns);
  /// The columns from `column` on that a row of the window shows, of `count`.
  int Visible(int column, int count) const;

  AnsiOptions options_;
  std::string glyphs_[256];
  std::string out_;
  int shownRows_ = 25;     // rows of the screen the window shows, 1..25
  int shownColumns_ = 80;  // columns likewise, 1..80
  bool small_ = false;     // the window is smaller than 80x24
  bool repaintWanted_ = false;
  int finalRow_ = 0;  // 0: the cursor stays where it is at Close
  int finalColumn_ = 1;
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
