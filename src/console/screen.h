// The text screen: 25 rows of 80 cells, one cursor and one current colour,
// with the fit, wrap and scroll rules every screen of the program relies on.
// The model is plain code; a Terminal backend shows its changes.
#ifndef TOLVAN_CONSOLE_SCREEN_H_
#define TOLVAN_CONSOLE_SCREEN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen_codes.h"
#include "console/terminal.h"

namespace tolvan {

/// A colour pair of the PC text palette: foreground 0..31, background 0..15.
struct ColourPair {
  int foreground;
  int background;
};

/// The colours of the PC text palette the screens use.
enum PcColour {
  kBlack = 0,
  kCyan = 3,
  kLightGrey = 7,
  kLightCyan = 11,
  kYellow = 14,
};

/// The colour of every run's start: light grey on black.
inline constexpr ColourPair kNormalColours{kLightGrey, kBlack};

/// An output that follows what the screen model did, as lines of text (the
/// transcript), where the terminal backend draws its cells. It reads the
/// rows from the model itself; the model tells it when they change.
class ScreenFollower {
 public:
  virtual ~ScreenFollower() = default;
  /// Text that the run shows (the seven operations, the answer input's
  /// prompts and messages; not the editor's redraws) put a byte other than
  /// a blank into `row`.
  virtual void Written(int row) = 0;
  /// Rows `first` to `last` are about to be blanked (ClearScreen, ClearRows).
  virtual void Clearing(int first, int last) = 0;
  /// Rows 1 to 24 are about to scroll up by one line.
  virtual void Scrolling() = 0;
  /// An answer is awaited at the cursor.
  virtual void AnswerBegins() = 0;
  /// The answer's text as it ends (after a break: with "*Break*", and no
  /// line end).
  virtual void AnswerEnds(std::string_view text, bool lineEnd) = 0;
  /// Everything so far out (before a key wait and on every way out).
  virtual void Flush() = 0;
};

class Screen {
 public:
  /// `terminal` must outlive the screen. Nothing is written or cleared; the
  /// cursor starts where the terminal's cursor is, the colour is 7 on 0.
  explicit Screen(Terminal& terminal);

  /// From now on `follower` (which must outlive the screen) follows what the
  /// model does.
  void Follow(ScreenFollower& follower) { follower_ = &follower; }

  // The seven operations. Without any terminal they work on the model alone.
  /// Blanks rows 1 to 25 in the current colour; cursor to (1, 1).
  void ClearScreen();
  /// Foreground 0..31, background 0..15; raises 5 otherwise, nothing changed.
  void SetColour(int foreground, int background);
  void SetColour(ColourPair colours) { SetColour(colours.foreground, colours.background); }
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

  /// Blanks rows `first` to `last` (1..24) in the current colour without
  /// scrolling (the last row is written without a line end) and puts the
  /// cursor at (first, 1): the working area's clear.
  void ClearRows(int first, int last);

  // What the answer input needs besides the seven operations.
  /// The writing step alone: the bytes from the cursor with the control-byte
  /// rules, wrapping at column 81 and scrolling on row 24, no fit rule.
  void WriteText(std::string_view text);
  /// One line end (column 1; next row, or scroll rows 1 to 24 on row 24/25),
  /// the same for every family of text.
  void LineEnd();
  /// The writing step of text the run shows (the seven operations' text,
  /// the answer input's prompts, "Redo from start"): the follower is told of
  /// it. The editor's own redraws use WriteText, which it is not.
  void WriteShown(std::string_view text);
  /// An answer is awaited at the cursor (the follower opens its line).
  void BeginAnswer();
  /// The answer's text as it ends (after a break: with "*Break*", and no
  /// line end): for the follower, which shows no editing.
  void EndAnswer(std::string_view text, bool lineEnd);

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
  /// The glyphs of cells 1 to `columns` of a row, 1-based.
  std::string RowBytes(int row, int columns = kScreenColumns) const;
  /// 0 when `row` (1..25) begins a line of its own; otherwise the column of
  /// the row above at which its text went on to this row, because it ran
  /// past column 80 (81) or did not fit the rest of the row (the fit rule).
  int ContinuesFrom(int row) const;

  /// Shows the terminal cursor at the model's cursor, with a shape; or hides
  /// it. The cursor is hidden while text is written.
  void ShowCursor(CursorShape shape);
  void HideCursor();
  /// The tone: the terminal bell.
  void Beep();
  /// Everything written so far reaches the terminal and the follower
  /// (before a key wait and on every way out).
  void Flush();
  /// Repaints every cell from the model (after a resize).
  void Repaint();
  /// The lowest row that shows anything other than blanks in 7 on 0, or
  /// that the cursor has written into; 0 for none.
  int LowestWrittenRow() const;

 private:
  /// Why the cursor goes on to the next row.
  enum class Break { kLineEnd, kWrap, kFit };

  void Clear();
  void NewLine(Break reason = Break::kLineEnd);
  /// The writing step; `shown`: text the run shows, told to the follower.
  void Write(std::string_view text, bool shown);
  // One of the four cursor moves: it stops at the screen's edges, and Right
  // from the last column goes on at the next row's first.
  void MoveCursor(unsigned char code);
  void Fit(std::size_t length);
  void HideForWriting();

  Terminal& terminal_;
  Cell cells_[kScreenRows][kScreenColumns];
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  std::uint64_t scrollCount_ = 0;
  bool cursorShown_ = false;
  int continuesFrom_[kScreenRows] = {};
  ScreenFollower* follower_;  // a follower that does nothing until Follow
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_SCREEN_H_
