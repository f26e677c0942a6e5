// Tests of the screen model against the in-memory terminal.
#include "console/screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "console/detached_terminal.h"
#include "kit/console/fake_terminal.h"
#include "kit/failure_number.h"

namespace tolvan {
namespace {

// Drives a Screen through text, cursor moves, colours and control bytes, then compares what the
// screen reports (cursor, colours, scroll count, cells) with what the in-memory terminal received.
// Tests whose steps build on each other share the fixture's pair, while several tables construct a
// new terminal and screen per entry so that no cell, cursor or count carries over. Rows and
// columns count from 1. Column 81 means that a row has been written to its end and the move to the
// next row is still to come. The final test runs on a DetachedTerminal and reads the model alone.
class ScreenTest : public ::testing::Test {
 protected:
  void ExpectCursor(int row, int column) {
    EXPECT_EQ(screen.row(), row);
    EXPECT_EQ(screen.column(), column);
  }
  // Terminal and model agree on every cell.
  void ExpectModelShown() {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        // ASSERT leaves this helper at the first differing cell, so a shifted screen gives one
        // message instead of up to 2000. The calling test still runs on.
        ASSERT_EQ(screen.CellAt(row, column), terminal.At(row, column))
            << "row " << row << " column " << column;
      }
    }
  }
  // Matches log entries by how they begin, so whatever follows the operation's name in an entry
  // does not matter.
  int Count(const std::string& prefix) {
    return static_cast<int>(
        std::count_if(terminal.log.begin(), terminal.log.end(),
                      [&](const std::string& e) { return e.starts_with(prefix); }));
  }

  // Must stay above `screen`, which is constructed from it: members are built in this order and
  // destroyed in reverse, so the terminal outlives the screen.
  FakeTerminal terminal;
  Screen screen{terminal};
};

TEST_F(ScreenTest, StartsAtTerminalCursorWithoutOutput) {
  // Row and column differ, so mixing up the two would show.
  FakeTerminal other(10, 5);
  Screen fresh(other);
  EXPECT_EQ(fresh.row(), 10);
  EXPECT_EQ(fresh.column(), 5);
  EXPECT_EQ(fresh.foreground(), 7);
  EXPECT_EQ(fresh.background(), 0);
  // Constructing a screen must send nothing, so what the terminal already shows stays until the
  // first real output.
  EXPECT_TRUE(other.log.empty());
}

// A text stays on its row when column + length - 1 is at most 80: at 75, six bytes end at 80 and
// stay, seven would end at 81 and move down whole. A text too long for a full row also moves down
// first, unless it starts in column 1. From column 2, 100 bytes put 80 on row 6 and 20 on row 7,
// which leaves the cursor at column 21.
TEST_F(ScreenTest, FitRule) {
  struct Row {
    const char* name;
    int startColumn;  // 81: the row before was written to its end
    int length;
    int firstRow, firstColumn;  // where the first byte lands
    int endRow, endColumn;
  };
  const Row rows[] = {
      {"six at 75 fit", 75, 6, 5, 75, 5, 81},
      {"seven at 75 move down", 75, 7, 6, 1, 6, 8},
      {"one at 80 fits", 80, 1, 5, 80, 5, 81},
      {"one at 81 moves down", 81, 1, 6, 1, 6, 2},
      {"long text at 1 wraps", 1, 100, 5, 1, 6, 21},
      {"long text at 2 moves first", 2, 100, 6, 1, 7, 21},
      {"empty at 81 stays", 81, 0, 0, 0, 5, 81},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeTerminal fake;
    // These dots do not pass through the screen, so a cell that still shows one was left alone by
    // the write under test.
    fake.Scribble('.');
    Screen s(fake);
    s.MoveCursor(5, 1);
    // MoveCursor rejects column 81, so that state can be reached here by filling the row with 80
    // bytes.
    if (row.startColumn == 81) {
      s.PutText(std::string(80, '.'));
    } else {
      s.MoveCursor(5, row.startColumn);
    }
    s.PutText(std::string(static_cast<size_t>(row.length), 'x'));
    EXPECT_EQ(s.row(), row.endRow);
    EXPECT_EQ(s.column(), row.endColumn);
    if (row.length > 0) {
      EXPECT_EQ(fake.At(row.firstRow, row.firstColumn).glyph, 'x');
      if (row.firstColumn > 1) {
        EXPECT_EQ(fake.At(row.firstRow, row.firstColumn - 1).glyph, '.');
      }
    }
    // A text that moves down must not blank the cells it skipped. From column 75, the six cells 75
    // to 80 keep their dots. For column 81 both sides are empty strings, since substr accepts a
    // position equal to the length.
    if (row.firstRow == 6 && row.startColumn != 1) {
      EXPECT_EQ(fake.RowText(5).substr(static_cast<size_t>(row.startColumn - 1)),
                std::string(static_cast<size_t>(81 - row.startColumn), '.'));
    }
  }
}

TEST_F(ScreenTest, ShadedBlockFillsSixRowsWithOneRunEach) {
  screen.ClearScreen();
  // Drops the entries of the clear, so the counts below cover the write alone.
  terminal.log.clear();
  screen.PutLine(std::string(480, '\xB1'));
  for (int row = 1; row <= 6; ++row) EXPECT_EQ(terminal.RowText(row), std::string(80, '\xB1'));
  EXPECT_EQ(terminal.RowTrimmed(7), "");
  // 480 bytes fill rows 1 to 6 exactly. The line end then uses up the waiting wrap and moves one
  // row, to 7 and not 8.
  ExpectCursor(7, 1);
  EXPECT_EQ(screen.scrollCount(), 0u);
  EXPECT_EQ(Count("run"), 6);
  EXPECT_EQ(Count("scroll"), 0);
}

// Where writes that reach the end of a row, or of row 24, leave the cursor,
// and what they scroll; each case starts on a fresh screen.
TEST_F(ScreenTest, LineEndsAndWrapsAtTheEdges) {
  struct Shown {
    int row, column;
    std::string text;  // the row from `column`, trailing blanks removed
  };
  struct Case {
    const char* name;
    int row, column;
    std::function<void(Screen&)> write;
    int endRow, endColumn;
    int scrolls;
    std::vector<Shown> shown = {};
  };
  // The lambdas below capture this by reference, so it has to outlive the loop that calls them.
  const std::string full(80, ' ');
  const Case cases[] = {
      {"a full line on row 23 ends on row 24", 23, 1, [&](Screen& s) { s.PutLine(full); }, 24, 1,
       0},
      {"a full row 24 waits in column 81", 24, 1, [&](Screen& s) { s.PutText(full); }, 24, 81, 0},
      {"a move from column 81 of row 24 does not scroll", 24, 1,
       [&](Screen& s) {
         s.PutText(full);
         s.MoveCursor(8, 1);
       },
       8, 1, 0},
      {"text that ends row 24 waits in column 81", 24, 71,
       [](Screen& s) { s.PutText("0123456789"); }, 24, 81, 0},
      {"the next byte after row 24 is full scrolls once",
       24,
       71,
       [](Screen& s) {
         s.PutText("0123456789");
         // The ten digits end at column 80 without scrolling. The "a" then forces the scroll that
         // lifts them to row 23, and "ab" leaves the cursor in column 3 of the blanked row 24.
         s.WriteText("ab");
       },
       24,
       3,
       1,
       {{23, 71, "0123456789"}, {24, 1, "ab"}}},
      {"an empty line end from a full row moves one row", 3, 1,
       [](Screen& s) {
         s.PutText(std::string(80, 'a'));
         s.PutLine("");
       },
       4, 1, 0},
      {"an empty line end inside a row moves one row", 4, 7, [](Screen& s) { s.PutLine(""); }, 5, 1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal fake;
    Screen s(fake);
    s.MoveCursor(c.row, c.column);
    c.write(s);
    EXPECT_EQ(s.row(), c.endRow);
    EXPECT_EQ(s.column(), c.endColumn);
    EXPECT_EQ(s.scrollCount(), static_cast<std::uint64_t>(c.scrolls));
    // Checks the terminal's log as well as the screen's own counter, so a scroll that is counted
    // but not sent, or sent but not counted, fails.
    EXPECT_EQ(std::count_if(fake.log.begin(), fake.log.end(),
                            [](const std::string& e) { return e.starts_with("scroll"); }),
              c.scrolls);
    for (const Shown& shown : c.shown) {
      std::string text = fake.RowText(shown.row).substr(shown.column - 1);
      // For an all-blank text the search returns npos, and npos + 1 wraps to 0, so the whole
      // string is erased.
      text.erase(text.find_last_not_of(' ') + 1);
      EXPECT_EQ(text, shown.text) << "row " << shown.row;
    }
  }
}

// After a clear every row begins a line of its own, also one written from
// a column past 1, and also one that a wrapped line had continued onto:
// the transcript would join it to the row above otherwise.
TEST_F(ScreenTest, ClearLeavesNoRowContinuingAnother) {
  screen.MoveCursor(9, 1);
  screen.PutText(std::string(90, 'a'));  // row 10 continues row 9
  // Without this link in place the later checks for 0 would prove nothing, so the test stops here
  // if it is absent.
  ASSERT_NE(screen.ContinuesFrom(10), 0);
  // Text written from column 1 begins a line of its own; from another
  // column it goes on from the row above.
  screen.MoveCursor(10, 3);
  EXPECT_NE(screen.ContinuesFrom(10), 0);
  screen.MoveCursor(10, 1);
  EXPECT_EQ(screen.ContinuesFrom(10), 0);
  // Links the rows again: the move to column 1 has just ended the link, and the clear would
  // otherwise have none to remove.
  screen.MoveCursor(9, 1);
  screen.PutText(std::string(90, 'a'));
  screen.ClearScreen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.ContinuesFrom(row), 0) << row;
  // A write from a column past 1 keeps the link its row already has, so one left over from before
  // the clear would show here.
  screen.MoveCursor(10, 5);
  screen.PutText("x");
  EXPECT_EQ(screen.ContinuesFrom(10), 0);
}

// A line end on row 24 moves rows 2 to 24 up by one (row 1 leaves the
// screen) and blanks row 24 in the colours being written; row 25 stays.
TEST_F(ScreenTest, LineEndOnRow24ScrollsRowsOneTo24Only) {
  screen.ClearScreen();
  screen.PutText("title");
  screen.MoveCursor(2, 1);
  screen.PutText("second");
  screen.MoveCursor(23, 1);
  screen.PutText("row 23");
  screen.MoveCursor(25, 1);
  screen.PutText("status");
  screen.MoveCursor(24, 1);
  screen.SetColour(0, 3);
  screen.PutLine("bottom");
  EXPECT_EQ(terminal.RowTrimmed(1), "second");
  EXPECT_EQ(terminal.RowTrimmed(22), "row 23");
  EXPECT_EQ(terminal.RowTrimmed(23), "bottom");
  EXPECT_EQ(terminal.RowTrimmed(24), "");
  EXPECT_EQ(terminal.At(24, 1).background, 3);
  EXPECT_EQ(terminal.RowTrimmed(25), "status");
  // Column 10 lies past the six bytes of "status". Background 3 here would mean that the scroll's
  // fill had reached row 25.
  EXPECT_EQ(terminal.At(25, 10).background, 0);
  ExpectCursor(24, 1);
  EXPECT_EQ(screen.scrollCount(), 1u);
  // A line end on row 25 scrolls the same block and lands on row 24.
  screen.MoveCursor(25, 1);
  screen.PutLine("");
  ExpectCursor(24, 1);
  EXPECT_EQ(terminal.RowTrimmed(22), "bottom");
  EXPECT_EQ(terminal.RowTrimmed(25), "status");
  EXPECT_EQ(screen.scrollCount(), 2u);
  ExpectModelShown();
}

TEST_F(ScreenTest, BadArgumentsRaiseFiveAndChangeNothing) {
  struct Row {
    const char* name;
    bool colour;
    int first, second;
  };
  const Row rows[] = {
      {"foreground 32", true, 32, 0}, {"background 16", true, 7, 16},
      {"foreground -1", true, -1, 0}, {"background -1", true, 0, -1},
      {"row 0", false, 0, 1},         {"row 26", false, 26, 1},
      {"column 0", false, 1, 0},      {"column 81", false, 1, 81},
      {"negative row", false, -3, 5},
  };
  // Values unlike those of the bad calls make a partial change visible. With (7, 16), storing the
  // foreground before checking the background would leave 7 here instead of 14.
  screen.SetColour(14, 1);
  screen.MoveCursor(12, 34);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FailureNumber([&] {
                if (row.colour) {
                  screen.SetColour(row.first, row.second);
                } else {
                  screen.MoveCursor(row.first, row.second);
                }
              }),
              5);
    EXPECT_EQ(screen.foreground(), 14);
    EXPECT_EQ(screen.background(), 1);
    ExpectCursor(12, 34);
  }
  // The upper limits themselves are accepted: row 25, foreground 31 and background 15.
  screen.MoveCursor(25, 1);
  ExpectCursor(25, 1);
  screen.SetColour(31, 15);
  EXPECT_EQ(screen.foreground(), 31);
}

// A number is written as a blank or a minus sign, its digits and one trailing blank. INT64_MIN is
// the edge case, because its magnitude does not fit in an int64_t and plain negation would
// overflow.
TEST_F(ScreenTest, NumberFormat) {
  struct Row {
    std::int64_t value;
    std::string text;
  };
  const Row rows[] = {
      {0, " 0 "},
      {1234, " 1234 "},
      {-32768, "-32768 "},
      {INT64_MAX, " 9223372036854775807 "},
      {INT64_MIN, "-9223372036854775808 "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    screen.MoveCursor(3, 1);
    screen.PutText(std::string(30, '.'));
    screen.MoveCursor(3, 1);
    screen.PutNumber(row.value);
    // Reads one character beyond the expected text: the dot there shows that the write ended with
    // its trailing blank.
    EXPECT_EQ(terminal.RowText(3).substr(0, row.text.size() + 1), row.text + ".");
    ExpectCursor(3, static_cast<int>(row.text.size()) + 1);
  }
}

// A number written after a label: its sign position and trailing blank, and
// the fit rule counting that blank.
TEST_F(ScreenTest, NumbersAfterLabels) {
  struct Case {
    const char* name;
    int row, column;
    const char* label;
    std::int64_t value;
    bool lineEnd;  // PutNumberLine rather than PutNumber
    int shownRow, shownColumn;
    std::string shown;
    int endRow, endColumn;
  };
  const Case cases[] = {
      {"after a label", 9, 1, "     Lines read:", 1234, false, 9, 17, " 1234 ", 9, 23},
      {"with a line end", 11, 1, "Error", 5, true, 11, 1, "Error 5 ", 12, 1},
      // Six characters need column 75.
      {"the trailing blank counts for the fit rule", 13, 76, "", 1234, false, 14, 1, " 1234 ", 14,
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal fake;
    Screen s(fake);
    s.MoveCursor(c.row, c.column);
    // An empty label leaves the cursor where it is, so in the last case the number itself meets
    // column 76, where its six characters would end at 81.
    s.PutText(c.label);
    if (c.lineEnd) {
      s.PutNumberLine(c.value);
    } else {
      s.PutNumber(c.value);
    }
    EXPECT_EQ(fake.RowText(c.shownRow).substr(c.shownColumn - 1, c.shown.size()), c.shown);
    EXPECT_EQ(s.row(), c.endRow);
    EXPECT_EQ(s.column(), c.endColumn);
  }
}

TEST_F(ScreenTest, ControlBytes) {
  struct Row {
    const char* name;
    int row, column;
    std::string text;
    int endRow, endColumn;
  };
  // Tab stops are columns 1, 9, 17 and so on up to 73. In the first entry "a" leaves column 2, the
  // tab goes on to 9 and "b" ends at 10. A tab from 73 or 80 stops at 81 and waits like any full
  // row, whereas cursor-right from 80 goes straight to the next row.
  const Row rows[] = {
      {"tab from 1", 5, 1, "a\tb", 5, 10},
      {"tab at a stop writes eight", 5, 9, "\t", 5, 17},
      {"tab at 80", 5, 80, "\t", 5, 81},
      {"tab at 73", 5, 73, "\t", 5, 81},
      {"carriage return", 5, 40, "\r", 6, 1},
      {"line feed", 5, 40, "\n", 6, 1},
      {"home", 5, 40, "\x0B", 1, 1},
      {"right", 5, 40, "\x1C", 5, 41},
      {"right from 80", 5, 80, "\x1C", 6, 1},
      {"left", 5, 40, "\x1D", 5, 39},
      {"left from 1", 5, 1, "\x1D", 4, 80},
      {"left from the top left stays", 1, 1, "\x1D", 1, 1},
      {"up", 5, 40, "\x1E", 4, 40},
      {"up from 1 stays", 1, 40, "\x1E", 1, 40},
      {"down", 5, 40, "\x1F", 6, 40},
      {"down stays within 24", 24, 40, "\x1F", 24, 40},
      {"bell writes nothing", 5, 40, "\a", 5, 40},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeTerminal fake;
    Screen s(fake);
    s.MoveCursor(row.row, row.column);
    s.WriteText(row.text);
    EXPECT_EQ(s.row(), row.endRow);
    EXPECT_EQ(s.column(), row.endColumn);
    EXPECT_EQ(s.scrollCount(), 0u);
  }
}

TEST_F(ScreenTest, ControlBytesEffects) {
  screen.MoveCursor(5, 1);
  // Byte 1 is not among the control bytes acted on, so it takes a cell as a glyph, while the bell
  // sounds and takes none.
  screen.PutText("a\tb\x01\a");
  EXPECT_EQ(terminal.RowTrimmed(5), std::string("a       b\x01"));
  EXPECT_EQ(terminal.beeps, 1);

  screen.SetColour(0, 3);
  // The form feed takes effect in the middle of the text: "x" goes with the old contents, and "y"
  // lands at the top left. The clear uses the current colours and includes row 25.
  screen.PutText("x\x0Cy");
  EXPECT_EQ(terminal.RowTrimmed(1), "y");
  EXPECT_EQ(terminal.RowTrimmed(5), "");
  EXPECT_EQ(terminal.At(25, 80).background, 3);
  ExpectCursor(1, 2);
}

TEST_F(ScreenTest, ColoursOfWritingAndClearing) {
  screen.SetColour(0, 3);
  screen.MoveCursor(4, 1);
  screen.PutLine(std::string(70, ' '));
  EXPECT_EQ(terminal.At(4, 70).background, 3);
  // The line end does not colour the rest of the row, so column 71 keeps its earlier background.
  EXPECT_EQ(terminal.At(4, 71).background, 0);
  screen.SetColour(14, 1);
  screen.ClearScreen();
  for (int row : {1, 24, 25}) {
    EXPECT_EQ(terminal.At(row, 80), (Cell{' ', 14, 1})) << "row " << row;
  }
  ExpectCursor(1, 1);
  ExpectModelShown();
}

TEST_F(ScreenTest, CursorHiddenWhileWriting) {
  screen.ShowCursor(CursorShape::kBlock);
  EXPECT_TRUE(terminal.cursorVisible);
  EXPECT_EQ(terminal.cursorShape, CursorShape::kBlock);
  screen.PutText("abc");
  EXPECT_FALSE(terminal.cursorVisible);
  // The terminal's cursor must follow the model even while hidden.
  EXPECT_EQ(terminal.cursorRow, screen.row());
  EXPECT_EQ(terminal.cursorColumn, screen.column());
}

TEST_F(ScreenTest, RepaintRestoresEveryCell) {
  screen.ClearScreen();
  screen.SetColour(11, 3);
  screen.PutLine("cyan line");
  screen.SetColour(7, 0);
  screen.MoveCursor(25, 70);
  screen.PutText("corner");
  // Puts the cursor away from the last text written, so the checks below show that the repaint
  // returns it to the model's position.
  screen.MoveCursor(12, 4);
  screen.Repaint();
  ExpectModelShown();
  EXPECT_EQ(terminal.cursorRow, 12);
  EXPECT_EQ(terminal.cursorColumn, 4);
}

// Without any terminal the screen lives in its model only.
TEST(ScreenDetachedTest, OperationsWorkInMemory) {
  DetachedTerminal terminal;
  Screen screen(terminal);
  screen.ClearScreen();
  screen.SetColour(14, 1);
  screen.MoveCursor(3, 5);
  screen.PutText("ab");
  screen.PutNumberLine(7);
  screen.ShowCursor(CursorShape::kBlock);
  screen.Flush();
  EXPECT_EQ(screen.row(), 4);
  EXPECT_EQ(screen.CellAt(3, 5).glyph, 'a');
  // "ab" takes columns 5 and 6, and the number's sign blank takes 7, which puts the digit in 8.
  EXPECT_EQ(screen.CellAt(3, 8).glyph, '7');
  EXPECT_EQ(screen.foreground(), 14);
  // The line end moved the cursor to row 4, but nothing was written there, so row 3 remains the
  // lowest. The earlier clear of the screen does not count as writing either.
  EXPECT_EQ(screen.LowestWrittenRow(), 3);
}

}  // namespace
}  // namespace tolvan
