// A terminal kept in memory for tests: the cells, the cursor and a log of
// every call the screen made.
#ifndef TOLVAN_KIT_CONSOLE_FAKE_TERMINAL_H_
#define TOLVAN_KIT_CONSOLE_FAKE_TERMINAL_H_

#include <string>
#include <vector>

#include "console/screen.h"
#include "console/terminal.h"

namespace tolvan {

class FakeTerminal : public Terminal {
 public:
  /// Starts with blanks in 7 on 0 and the cursor at (startRow, startColumn).
  explicit FakeTerminal(int startRow = 1, int startColumn = 1);

  int StartRow() const override { return startRow_; }
  int StartColumn() const override { return startColumn_; }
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

  /// The 80 glyphs of a row, 1-based.
  std::string RowText(int row) const;
  /// The glyphs of a row with trailing blanks removed.
  std::string RowTrimmed(int row) const;
  const Cell& At(int row, int column) const { return cells_[row - 1][column - 1]; }
  /// Fills every cell with `glyph` (a screen that showed something before
  /// the run started).
  void Scribble(char glyph);

  int cursorRow = 1;
  int cursorColumn = 1;
  bool cursorVisible = false;
  CursorShape cursorShape = CursorShape::kUnderline;
  int beeps = 0;
  int flushes = 0;
  int scrolls = 0;  // ScrollUp calls by fewer lines than the block has
  /// One entry per call, e.g. "run 3,1 abc", "scroll 1-24 1", "fill 25,1 80",
  /// "cursor 4,1", "hide", "show", "beep", "flush", "repaint".
  std::vector<std::string> log;

 private:
  int startRow_;
  int startColumn_;
  Cell cells_[kScreenRows][kScreenColumns];
};

}  // namespace tolvan

#endif  // TOLVAN_KIT_CONSOLE_FAKE_TERMINAL_H_
