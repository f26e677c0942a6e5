// The text screen: 25 rows of 80 cells, one cursor and one current colour,
// with the fit, wrap and scroll rules every screen of the program relies on.
// The model is plain code; a Terminal backend shows its changes.
#ifndef TOLVAN_CONSOLE_SCREEN_H_
#define TOLVAN_CONSOLE_SCREEN_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/screen_codes.h"
#include "console/terminal.h"
#include "console/transcript.h"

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

class Screen {
 public:
  /// `terminal` must outlive the screen. Nothing is written or cleared; the
  /// cursor starts where the terminal's cursor is, the colour is 7 on 0.
  explicit Screen(Terminal& terminal);

  /// From now on the writing operations, the clears and the cursor moves go
  /// to `transcript` too (it must outlive the screen), and the answer input
  /// gives it prompts and answers. `textOnlyThere`: the writing operations
  /// go to the transcript instead of the screen (standard output is not the
  /// terminal), which keeps ClearScreen, SetColour, MoveCursor and the
  /// editing.
  void AttachTranscript(Transcript& transcript, bool textOnlyThere);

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

  // What the answer input needs besides the seven operations.
  /// The writing step alone: the bytes from the cursor with the control-byte
  /// rules, wrapping at column 81 and scrolling on row 24, no fit rule.
  void WriteText(std::string_view text);
  /// One line end (column 1; next row, or scroll rows 1 to 24 on row 24/25).
  void LineEnd();
  /// The writing step and the line end of text the answer input shows as
  /// part of the run (its prompts, "Redo from start"): on the screen and in
  /// the transcript. The editor's own redraws use WriteText and LineEnd.
  void EchoText(std::string_view text);
  void EchoLineEnd();
  /// An answer is awaited at the cursor (the transcript opens its line).
  void BeginAnswer();
  /// The answer's text as it ends (after a break: with "*Break*", and no
  /// line end): for the transcript, which shows no editing.
  void EndAnswer(std::string_view text, bool lineEnd);

  /// A failure the run has just shown, for a script that reads standard
  /// error: the transcript passes it on as one line.
  void NoteFailure(std::string_view text);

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
  /// Everything written so far reaches the terminal and the transcript
  /// (before a key wait and on every way out).
  void Flush();
  /// Repaints every cell from the model (after a resize).
  void Repaint();
  /// The lowest row that shows anything other than blanks in 7 on 0, or
  /// that the cursor has written into; 0 for none.
  int LowestWrittenRow() const;

 private:
  void Clear();
  void NewLine();
  void Write(std::string_view text);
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
  Transcript* transcript_ = nullptr;
  bool textOnlyInTranscript_ = false;
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_SCREEN_H_
