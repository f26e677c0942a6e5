// Tests of the title screen: the box, its shadow and band cell by cell, the
// texts below it, and what stays after the Return pause.
#include "converter/title_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/fake_run.h"

namespace tolvan {
namespace {

constexpr unsigned char kMedium = 177;
constexpr unsigned char kLight = 176;

// The cell the band, the shadow and the box leave at (row, column) of rows 1
// to 6, worked out from the picture rather than from the drawing steps.
Cell ExpectedBandCell(int row, int column) {
  // Columns 5 and 76 are the box's sides, so rows 2 and 4 have corners there and row 3 has the
  // vertical line.
  const bool inBox = row >= 2 && row <= 4 && column >= 5 && column <= 76;
  if (inBox) {
    unsigned char glyph = ' ';
    if (row == 2) glyph = column == 5 ? 201 : column == 76 ? 187 : 205;
    if (row == 4) glyph = column == 5 ? 200 : column == 76 ? 188 : 205;
    if (row == 3 && (column == 5 || column == 76)) glyph = 186;
    // A cell is glyph, foreground, background: 0 on 3 is the box's black on cyan, and 7 on 0 below
    // is the normal pair.
    return Cell{glyph, 0, 3};
  }
  // The box hides the rest of the shadow: row 4, for example, is box up to column 76, shadow at 77
  // and 78, then band again.
  const bool shadow = (row == 5 && column >= 7 && column <= 78) ||
                      ((row == 3 || row == 4) && (column == 77 || column == 78));
  return Cell{shadow ? kLight : kMedium, 7, 0};
}

// The constructor runs the whole title screen, pause included, so each test looks at a finished
// run. What the pause blanks afterwards can be checked only through the copies taken while it
// waited.
class TitleScreenTest : public ::testing::Test {
 protected:
  TitleScreenTest() {
    // Something on the screen from before the run.
    run_.terminal.Scribble('x');
    // The hook must be set before ShowTitleScreen is called, because rows 8 to 24 are blank again
    // by the time that call returns.
    run_.keys.onWait = [this] {
      atPause_ = run_.Rows();
      for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
          cellsAtPause_[row - 1][column - 1] = run_.terminal.At(row, column);
        }
      }
      cursorRow_ = run_.terminal.cursorRow;
      cursorColumn_ = run_.terminal.cursorColumn;
    };
    // The answer is scripted first, since ShowTitleScreen does not return until its pause has read
    // one.
    run_.Wait().Returns(1);
    ShowTitleScreen(run_.screen, run_.input);
  }

  FakeRun run_;
  // This copy is indexed by the screen row itself, so atPause_[7] is row 7, while cellsAtPause_
  // counts rows and columns from 0.
  ScreenRows atPause_;
  Cell cellsAtPause_[kScreenRows][kScreenColumns];
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
};

TEST_F(TitleScreenTest, BandShadowAndBoxCells) {
  for (int row = 1; row <= 6; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell expected = ExpectedBandCell(row, column);
      const Cell& got = run_.terminal.At(row, column);
      // Columns 13 to 68 hold the title's 56 characters, which the next test checks together with
      // their colours.
      if (row == 3 && column >= 13 && column <= 68) continue;  // the title
      EXPECT_EQ(got, expected) << "row " << row << " column " << column << ": glyph "
                               << int(got.glyph) << " colours " << int(got.foreground) << ","
                               << int(got.background);
    }
  }
}

TEST_F(TitleScreenTest, TitleCentredOnRowThree) {
  const std::string title = "TOLVAN V1.0b -- Trevanic Software's \"00_Index\" Converter";
  // The columns used below rest on this length, so a different one ends the test here.
  ASSERT_EQ(title.size(), 56u);
  // The offset 12 counts from 0 and is therefore column 13, where 41 - 56 / 2 puts the title.
  EXPECT_EQ(run_.terminal.RowText(3).substr(12, 56), title);
  for (int column = 13; column <= 68; ++column) {
    const Cell& cell = run_.terminal.At(3, column);
    EXPECT_EQ(cell.foreground, 0) << "column " << column;
    EXPECT_EQ(cell.background, 3) << "column " << column;
  }
  // The cells on either side of the title must still be box blanks, which shows that it neither
  // starts early nor runs over.
  EXPECT_EQ(run_.terminal.At(3, 12), (Cell{' ', 0, 3}));
  EXPECT_EQ(run_.terminal.At(3, 69), (Cell{' ', 0, 3}));
}

TEST_F(TitleScreenTest, TextsBelowTheBoxWhileThePauseWaits) {
  const std::string blank8(8, ' ');
  const std::vector<std::string> expected = {
      "",  // row 7
      "This program reads the '00_Index.txt' file found in the root directory of",
      "Walnut Creek's Hobbes OS/2 CD-ROM, and creates a file that is ready for use",
      "by Gilmore Systems' Magnum BBS MAGFILE utility.  TOLVAN will convert the",
      "data so that the file descriptions are moved with the file and incorporated",
      "into the new filebase.",
      "",
      "     Note:  Press <Return> on queries to accept the bracketed [defaults].",
      "",
  };
  // The nine entries stand for rows 7 to 15, so i = 1 is row 8, the first line of the description.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(atPause_[7 + i], expected[i]) << "row " << 7 + i;
  }
  // The contact lines are checked by their frame alone: eight blanks, a bracket in column 9, and
  // the closing bracket as the last character of the trimmed row.
  for (int row : {16, 17}) {
    const std::string& line = atPause_[row];
    EXPECT_EQ(line.substr(0, 9), blank8 + "[") << "row " << row;
    EXPECT_EQ(line.back(), ']') << "row " << row;
  }
  EXPECT_EQ(atPause_[18], "");
  EXPECT_EQ(atPause_[19], "Press <Return> when ready...");
  EXPECT_EQ(cursorRow_, 19);
  // The prompt is 28 characters long, so the cursor waits in column 29.
  EXPECT_EQ(cursorColumn_, 29);
  for (int row = 20; row <= 25; ++row) EXPECT_EQ(atPause_[row], "") << "row " << row;
}

TEST_F(TitleScreenTest, TextColours) {
  struct Row {
    int row;
    int column;  // the text's first cell
    std::uint8_t foreground;
  };
  // One cell stands for each text, its first that is not blank: the note's five leading blanks put
  // that in column 6. The colours are 7 for normal, 14 for yellow and 11 for light cyan.
  for (const Row& r : {Row{8, 1, 7}, Row{12, 1, 7}, Row{14, 6, 14}, Row{16, 9, 11}, Row{17, 9, 11},
                       Row{19, 1, 7}}) {
    const Cell& cell = cellsAtPause_[r.row - 1][r.column - 1];
    EXPECT_NE(cell.glyph, ' ') << "row " << r.row;
    EXPECT_EQ(cell.foreground, r.foreground) << "row " << r.row;
    EXPECT_EQ(cell.background, 0) << "row " << r.row;
  }
  // The screen must also be left set to the normal colours for whatever is written next.
  EXPECT_EQ(run_.screen.foreground(), 7);
  EXPECT_EQ(run_.screen.background(), 0);
}

TEST_F(TitleScreenTest, AfterReturnTopKeptAndWorkingAreaBlank) {
  for (int row = 1; row <= 7; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // ASSERT stops at the first differing cell, so one misplaced row does not report every cell
      // after it.
      ASSERT_EQ(run_.terminal.At(row, column), cellsAtPause_[row - 1][column - 1])
          << "row " << row << " column " << column;
    }
  }
  for (int row = 8; row <= 24; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // The colours count as well as the blanks: clearing in the contact lines' colour would leave
      // 11 here instead of 7.
      ASSERT_EQ(run_.terminal.At(row, column), (Cell{' ', 7, 0}))
          << "row " << row << " column " << column;
    }
  }
  // The cursor ends at the start of the working area, where the next text goes.
  EXPECT_EQ(run_.screen.row(), 8);
  EXPECT_EQ(run_.screen.column(), 1);
}

}  // namespace
}  // namespace tolvan
