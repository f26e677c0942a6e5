// The in-memory terminal of the tests.
#include "kit/console/fake_terminal.h"

#include <algorithm>

namespace tolvan {

// Each drawing call appends a line to `log` and then changes the cells, cursor or counters, so a
// test can check either the calls made or the screen they left. Positions are 1-based in every
// call and lose the 1 only where `cells_` is indexed. The start position is held apart from the
// cursor, so `StartRow` and `StartColumn` keep their first values however the cursor moves.
FakeTerminal::FakeTerminal(int startRow, int startColumn)
    : cursorRow(startRow),
      cursorColumn(startColumn),
      startRow_(startRow),
      startColumn_(startColumn) {}

void FakeTerminal::WriteRun(int row, int column, std::string_view bytes, std::uint8_t foreground,
                            std::uint8_t background) {
  log.push_back("run " + std::to_string(row) + "," + std::to_string(column) + " " +
                std::string(bytes));
  for (char c : bytes) {
    // Text past the right edge is dropped, not wrapped: "abcd" written at column 79 leaves only
    // "ab" in the cells, while the log keeps all four characters.
    if (column <= kScreenColumns) {
      cells_[row - 1][column - 1] = {static_cast<unsigned char>(c), foreground, background};
    }
    ++column;
  }
}

void FakeTerminal::ScrollUp(int first, int last, int lines, Cell fill) {
  log.push_back("scroll " + std::to_string(first) + "-" + std::to_string(last) + " " +
                std::to_string(lines));
  int count = last - first + 1;
  // Moving a block by its full height or more only blanks it: rows 1-24 by 24 lines is not
  // counted, by 1 line it is.
  if (lines < count) ++scrolls;
  // Going from the top down, each source row is read before it is overwritten. For rows 1-24 by 1
  // line, row 23 takes row 24, and row 24 gets `fill` because `from` is 25.
  for (int row = first; row <= last; ++row) {
    int from = row + lines;
    for (int column = 1; column <= kScreenColumns; ++column) {
      cells_[row - 1][column - 1] = from <= last ? cells_[from - 1][column - 1] : fill;
    }
  }
}

void FakeTerminal::FillCells(int row, int column, int count, Cell fill) {
  log.push_back("fill " + std::to_string(row) + "," + std::to_string(column) + " " +
                std::to_string(count));
  for (int i = 0; i < count && column + i <= kScreenColumns; ++i) {
    cells_[row - 1][column + i - 1] = fill;
  }
}

void FakeTerminal::SetCursor(int row, int column) {
  log.push_back("cursor " + std::to_string(row) + "," + std::to_string(column));
  cursorRow = row;
  cursorColumn = column;
}

void FakeTerminal::HideCursor() {
  log.emplace_back("hide");
  cursorVisible = false;
}

void FakeTerminal::ShowCursor(CursorShape shape) {
  log.emplace_back("show");
  cursorVisible = true;
  cursorShape = shape;
}

void FakeTerminal::Beep() {
  log.emplace_back("beep");
  ++beeps;
}

void FakeTerminal::Flush() {
  log.emplace_back("flush");
  ++flushes;
}

void FakeTerminal::BeginRepaint() {
  log.emplace_back("repaint");
  // Spoils all the cells, so whatever the repaint does not draw again shows as question marks in
  // the rows.
  Scribble('?');
}

std::string FakeTerminal::RowText(int row) const {
  std::string text;
  for (const Cell& cell : cells_[row - 1]) text += static_cast<char>(cell.glyph);
  return text;
}

std::string FakeTerminal::RowTrimmed(int row) const {
  std::string text = RowText(row);
  // For an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void FakeTerminal::Scribble(char glyph) {
  for (auto& row : cells_) {
    std::fill(std::begin(row), std::end(row), Cell{static_cast<unsigned char>(glyph), 7, 0});
  }
}

}  // namespace tolvan
