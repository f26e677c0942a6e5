// The text screen: 25 rows of 80 cells, one cursor and one current colour,
// with the fit, wrap and scroll rules every screen of the program relies on.
// The model is plain code; a Terminal backend shows its changes.
#ifndef TOLVAN_CONSOLE_SCREEN_H_
#define TOLVAN_CONSOLE_SCREEN_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "console/terminal.h"

namespace tolvan {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
/// Rows 1 to 24 scroll; row 25 never does.
inline constexpr int kScrollRows = 24;

class Screen {
 public:
  /// `terminal` must outlive the screen. Nothing is written or cleared; the
  /// cursor starts where the terminal's cursor is, the colour is 7 on 0.
  explicit Screen(Terminal& terminal);

  // The seven operations. Without any terminal they work on the model alone.
  // When standard output is not the terminal, PutText, PutLine, PutNumber and
  // PutNumberLine send their bytes to standard output
  // (line ends as 13 10, the fit rule and wrap counting that stream's own
  // column) and leave the screen and its cursor as they are.
  /// Blanks rows 1 to 25 in the current colour; cursor to (1, 1).
  void ClearScreen();
  /// Foreground 0..31, background 0..15; raises 5 otherwise, nothing changed.
  void SetColour(int foreground, int background);
  /// Row 1..25, column 1..80; raises 5 otherwise, nothing changed.
  void MoveCursor(int row, int column);
  /// Writes the text at the cursor with the fit rule; no line end.
  void PutText(std::string_view text);
  /// PutText, then one line end.
  void PutLine(std::string_view text);
  /// The console number format (sign position, digits, one blank), with the
  /// fit rule applied to the whole of it.
  void PutNumber(std::int64_t value);
  void PutNumberLine(std::int64_t value);

  // What the answer input needs besides the seven operations.
  /// The writing step alone: the bytes from the cursor with the control-byte
  /// rules, wrapping at column 81 and scrolling on row 24, no fit rule.
  void WriteText(std::string_view text);
  /// One line end (column 1; next row, or scroll rows 1 to 24 on row 24/25).
  void LineEnd();
  /// Puts the cursor anywhere in 1..25 x 1..81 without any check or output
  /// of its own (the editor's cursor placement).
  void PlaceCursor(int row, int column);
  int row() const { return row_; }
  /// 1..81; 81 means the row is written up to its last cell.
  int column() const { return column_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  /// How many times rows 1 to 24 have scrolled by one line since the start:
  /// lets the editor follow its line when the screen moves up.
  std::uint64_t scrollCount() const { return scrollCount_; }
  /// The cell at (row, column), 1-based.
  const Cell& CellAt(int row, int column) const;

  /// Shows the terminal cursor at the model's cursor, with a shape; or hides
  /// it. The cursor is hidden while text is written.
  void ShowCursor(CursorShape shape);
  void HideCursor();
  /// The tone: the terminal bell.
  void Beep();
  /// Everything written so far reaches the terminal (before a key wait and on
  /// every way out). The flush hook runs first.
  void Flush();
  /// What runs at the start of every Flush: the console acts there on what
  /// happened to the terminal meanwhile (a resize, a stop), and may Repaint.
  void SetFlushHook(std::function<void()> hook) { flushHook_ = std::move(hook); }
  /// Repaints every cell from the model (after a resize).
  void Repaint();

 private:
  void Clear();
  void NewLine();
  void Write(std::string_view text);
  void Fit(std::size_t length);
  void StreamText(std::string_view text);
  void StreamLineEnd();
  void HideForWriting();

  Terminal& terminal_;
  Cell cells_[kScreenRows][kScreenColumns];
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  std::uint64_t scrollCount_ = 0;
  bool cursorShown_ = false;
  // Column of standard output when it is not the terminal, 1..81.
  int streamColumn_ = 1;
  std::function<void()> flushHook_;
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_SCREEN_H_
