// The screen model: cells, cursor and colour, with the fit, wrap, line-end
// and scroll rules; every change is passed on to the terminal backend.
#include "console/screen.h"

#include <algorithm>
#include <string>

#include "base/failure.h"
#include "console/screen_codes.h"
#include "text/text.h"

namespace tolvan {
namespace {

// Keeps cells, cursor and colour in memory and passes what is drawn on to a Terminal, while a
// ScreenFollower hears of shown text, clears and scrolls. The Put operations apply Fit first and
// then Write, which stores cells, gathers them into runs and calls NewLine, Clear or MoveCursor
// for wraps and control bytes. Column 81 is where the cursor rests once cell 80 is filled. The
// writing operations hide the cursor beforehand and set the terminal's cursor from row_ and
// column_ at the end.
constexpr int kPastLastColumn = kScreenColumns + 1;

// The stops are columns 1, 9, 17 and so on to 73, and also 81, so a tab from column 73 ends at the
// row's edge without wrapping.
bool IsTabStop(int column) { return (column - 1) % 8 == 0; }

// The follower of a screen that has none.
class NoFollower final : public ScreenFollower {
 public:
  void Written(int) override {}
  void Clearing(int, int) override {}
  void Scrolling() override {}
  void AnswerBegins() override {}
  void AnswerEnds(std::string_view, bool) override {}
  void Flush() override {}
};
NoFollower noFollower;

// The console number format: the sign position, the digits, one blank.
std::string NumberText(std::int64_t value) { return IntegerText(value) + ' '; }

}  // namespace

// Starting with the follower that does nothing lets later calls go through follower_ without a
// null check.
Screen::Screen(Terminal& terminal) : terminal_(terminal), follower_(&noFollower) {
  row_ = std::clamp(terminal.StartRow(), 1, kScreenRows);
  column_ = std::clamp(terminal.StartColumn(), 1, kScreenColumns);
}

void Screen::ClearScreen() {
  HideForWriting();
  Clear();
  terminal_.SetCursor(row_, column_);
}

void Screen::SetColour(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    Raise(FailureCode::kIllegalFunctionCall);
  }
  foreground_ = foreground;
  background_ = background;
}

void Screen::MoveCursor(int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) {
    Raise(FailureCode::kIllegalFunctionCall);
  }
  row_ = row;
  column_ = column;
  // Text written from column 1 begins a line of its own.
  if (column == 1) continuesFrom_[row - 1] = 0;
  terminal_.SetCursor(row_, column_);
}

void Screen::PutText(std::string_view text) {
  Fit(text.size());
  WriteShown(text);
}

// 80 plain bytes from column 1 leave the cursor at 81, so LineEnd moves down once and no blank row
// follows. An empty text still gets its line end.
void Screen::PutLine(std::string_view text) {
  Fit(text.size());
  WriteShown(text);
  LineEnd();
}

void Screen::PutNumber(std::int64_t value) { PutText(NumberText(value)); }

void Screen::PutNumberLine(std::int64_t value) { PutLine(NumberText(value)); }

void Screen::ClearRows(int first, int last) {
  MoveCursor(first, 1);
  follower_->Clearing(first, last);
  const std::string blanks(kScreenColumns, ' ');
  for (int row = first; row < last; ++row) {
    WriteText(blanks);
    // The blanks leave the cursor at column 81. An explicit line end records 0 for the next row,
    // where a wrap would mark it as continued from 81.
    LineEnd();
  }
  // The last row gets no line end, so row 24 never scrolls the screen.
  WriteText(blanks);
  MoveCursor(first, 1);
}

void Screen::WriteText(std::string_view text) {
  if (text.empty()) return;
  HideForWriting();
  Write(text, false);
  terminal_.SetCursor(row_, column_);
}

void Screen::WriteShown(std::string_view text) {
  if (text.empty()) return;
  HideForWriting();
  Write(text, true);
  terminal_.SetCursor(row_, column_);
}

void Screen::LineEnd() {
  HideForWriting();
  NewLine();
  terminal_.SetCursor(row_, column_);
}

void Screen::BeginAnswer() { follower_->AnswerBegins(); }

void Screen::EndAnswer(std::string_view text, bool lineEnd) {
  follower_->AnswerEnds(text, lineEnd);
}

void Screen::PlaceCursor(int row, int column) {
  row_ = row;
  column_ = column;
  terminal_.SetCursor(row_, column_);
}

const Cell& Screen::CellAt(int row, int column) const {
  return cells_[std::clamp(row, 1, kScreenRows) - 1][std::clamp(column, 1, kScreenColumns) - 1];
}

std::string Screen::RowBytes(int row, int columns) const {
  const Cell* cells = cells_[std::clamp(row, 1, kScreenRows) - 1];
  std::string bytes;
  for (int column = 0; column < std::clamp(columns, 0, kScreenColumns); ++column) {
    bytes += static_cast<char>(cells[column].glyph);
  }
  return bytes;
}

int Screen::ContinuesFrom(int row) const {
  return continuesFrom_[std::clamp(row, 1, kScreenRows) - 1];
}

void Screen::ShowCursor(CursorShape shape) {
  terminal_.SetCursor(row_, column_);
  terminal_.ShowCursor(shape);
  cursorShown_ = true;
}

void Screen::HideCursor() {
  terminal_.HideCursor();
  cursorShown_ = false;
}

void Screen::Beep() { terminal_.Beep(); }

void Screen::Flush() {
  terminal_.Flush();
  follower_->Flush();
}

int Screen::LowestWrittenRow() const {
  const Cell blank{};
  for (int row = kScreenRows; row >= 1; --row) {
    // Blanks written in 7 on 0 look like untouched cells, so the cursor's own row counts once the
    // cursor is past column 1.
    if (row == row_ && column_ > 1) return row;
    for (const Cell& cell : cells_[row - 1]) {
      if (!(cell == blank)) return row;
    }
  }
  return 0;
}

void Screen::Repaint() {
  terminal_.BeginRepaint();
  for (int row = 1; row <= kScreenRows; ++row) {
    const Cell* cells = cells_[row - 1];
    int start = 0;
    while (start < kScreenColumns) {
      int end = start;
      std::string bytes;
      // Neighbouring cells of one colour pair go out as one run: if cells 1 to 10 differ in colour
      // from the rest, the runs start at columns 1 and 11. The cell at `start` matches itself, so
      // `end` advances and the outer loop finishes.
      while (end < kScreenColumns && cells[end].foreground == cells[start].foreground &&
             cells[end].background == cells[start].background) {
        bytes += static_cast<char>(cells[end].glyph);
        ++end;
      }
      terminal_.WriteRun(row, start + 1, bytes, cells[start].foreground, cells[start].background);
      start = end;
    }
  }
  terminal_.SetCursor(row_, column_);
}

void Screen::Clear() {
  follower_->Clearing(1, kScreenRows);
  std::fill(std::begin(continuesFrom_), std::end(continuesFrom_), 0);
  Cell fill{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
  for (auto& row : cells_) std::fill(std::begin(row), std::end(row), fill);
  // Scrolling rows 1 to 24 by their full height blanks them; row 25 lies outside that area and is
  // filled separately.
  terminal_.ScrollUp(1, kScrollRows, kScrollRows, fill);
  terminal_.FillCells(kScreenRows, 1, kScreenColumns, fill);
  row_ = 1;
  column_ = 1;
}

void Screen::NewLine(Break reason) {
  const int from = column_;
  column_ = 1;
  // Row 25 takes the scrolling branch too and ends on row 24, so a line end there brings the
  // cursor back into the scrolling area.
  if (row_ < kScrollRows) {
    ++row_;
  } else {
    // Told before the copy below overwrites row 1, while the follower can still read it.
    follower_->Scrolling();
    Cell fill{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
    for (int row = 1; row < kScrollRows; ++row) {
      std::copy(std::begin(cells_[row]), std::end(cells_[row]), std::begin(cells_[row - 1]));
      continuesFrom_[row - 1] = continuesFrom_[row];
    }
    std::fill(std::begin(cells_[kScrollRows - 1]), std::end(cells_[kScrollRows - 1]), fill);
    terminal_.ScrollUp(1, kScrollRows, 1, fill);
    ++scrollCount_;
    row_ = kScrollRows;
  }
  // A fit at column 78 records 78, a wrap records 81 and a line end records 0. After a scroll this
  // replaces the mark of row 24, whose old one has moved up with its text.
  continuesFrom_[row_ - 1] = reason == Break::kLineEnd ? 0 : from;
}

void Screen::Fit(std::size_t length) {
  // At column 78 three cells are left, so 3 bytes stay and 4 go to a new row. From column 1 a new
  // row would give no more room, so a longer text stays and wraps. Control bytes count towards the
  // length.
  if (length > static_cast<std::size_t>(kPastLastColumn - column_) && column_ != 1) {
    NewLine(Break::kFit);
  }
}

void Screen::MoveCursor(unsigned char code) {
  switch (code) {
    case kCursorRight:
      // Columns 80 and 81 both go on to the next row's first column; on row 24 or 25 the cursor
      // stays where it is.
      if (column_ < kScreenColumns) {
        ++column_;
      } else if (row_ < kScrollRows) {
        ++row_;
        column_ = 1;
      }
      break;
    case kCursorLeft:
      if (column_ > kScreenColumns) {
        column_ = kScreenColumns;
      } else if (column_ > 1) {
        --column_;
      } else if (row_ > 1) {
        row_ = std::min(row_ - 1, kScrollRows);
        column_ = kScreenColumns;
      }
      break;
    case kCursorUp:
      if (row_ > 1) row_ = std::min(row_ - 1, kScrollRows);
      break;
    case kCursorDown:
      if (row_ < kScrollRows) ++row_;
      break;
    default: break;
  }
}

// The writing step: printable bytes of one row collect into one run, sent
// to the terminal when the row, the cursor or the screen changes otherwise.
void Screen::Write(std::string_view text, bool shown) {
  std::string run;
  int runRow = row_;
  int runColumn = column_;
  auto send = [&] {
    if (run.empty()) return;
    terminal_.WriteRun(runRow, runColumn, run, static_cast<std::uint8_t>(foreground_),
                       static_cast<std::uint8_t>(background_));
    run.clear();
  };
  auto put = [&](unsigned char byte) {
    // The wrap waits until another byte needs a cell, so filling row 24 to column 80 does not
    // scroll. The run goes out before NewLine, because a scroll would leave its stored row number
    // one too low on the screen.
    if (column_ == kPastLastColumn) {
      send();
      NewLine(Break::kWrap);
    }
    if (run.empty()) {
      runRow = row_;
      runColumn = column_;
    }
    run += static_cast<char>(byte);
    cells_[row_ - 1][column_ - 1] = {byte, static_cast<std::uint8_t>(foreground_),
                                     static_cast<std::uint8_t>(background_)};
    // The cell is already stored here, so a follower that reads the row finds this byte in it.
    if (shown && byte != ' ') follower_->Written(row_);
    ++column_;
  };
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case kBell:
        send();
        terminal_.Beep();
        break;
      // Writes at least one blank even from a stop: column 1 goes to 9 with eight blanks, column 2
      // with seven.
      case kTab: do { put(' ');
        } while (!IsTabStop(column_));
        break;
      case kLineFeed:
      case kCarriageReturn:
        send();
        NewLine();
        break;
      case kHomeCursor:
        send();
        row_ = 1;
        column_ = 1;
        break;
      case kClearScreen:
        send();
        Clear();
        break;
      case kCursorRight:
      case kCursorLeft:
      case kCursorUp:
      case kCursorDown:
        send();
        MoveCursor(byte);
        break;
      default: put(byte);
    }
  }
  send();
}

void Screen::HideForWriting() {
  // A cursor already hidden is not hidden again, so a series of writes sends this to the terminal
  // once.
  if (!cursorShown_) return;
  terminal_.HideCursor();
  cursorShown_ = false;
}

}  // namespace tolvan
