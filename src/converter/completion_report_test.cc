// Tests of the completion report: its rows for given counters, its colours,
// and how long file names push the later rows down.
#include "converter/completion_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/fake_run.h"

namespace tolvan {
namespace {

const std::vector<std::string> kAdvice = {
    "Systems' Magnum BBS MAGFILE utility.  You should edit this new file and",
    "sprinkle it with '#AREA: a' statements, where 'a' is a file area, should",
    "you want to spread the files around from area to area.  The file desc-",
    "riptions precede their names, so area descriptors should be placed just",
    "before the '#DESC:' keyword.",
};

// Leaves something on every row, as the progress lines and messages do.
void FillScreen(FakeRun& run) {
  for (int row = 1; row <= 24; ++row) {
    run.screen.MoveCursor(row, 1);
    run.screen.PutText("left over " + std::to_string(row));
  }
}

TEST(CompletionReportTest, RowsForCounters) {
  struct Case {
    const char* name;
    Counters counters;
    const char* linesRead;  // rows 10 to 13 without their brackets
    const char* linesWritten;
    const char* pathCount;
    const char* fileEntries;
  };
  const Case cases[] = {
      {"four-digit counts",
       {1234, 2345, 12, 345},
       "     Lines read: 1234 ",
       "  Lines written: 2345 ",
       "     Path count: 12",
       "   File entries: 345"},
      {"an index without a path line",
       {3, 9, 1, 1},
       "     Lines read: 3 ",
       "  Lines written: 9 ",
       "     Path count: 1",
       "   File entries: 1"},
      {"counts past 16 bits",
       {70000, 140003, 40000, 50000},
       "     Lines read: 70000 ",
       "  Lines written: 140003 ",
       "     Path count: 40000",
       "   File entries: 50000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRun run;
    FillScreen(run);
    ShowCompletionReport(run.screen, Settings(), c.counters);
    std::vector<std::string> expected = {
        "",
        "Finished writing file 'F.DIR'",
        std::string(c.linesRead) + "  [F:\\00_Index.txt]",
        std::string(c.linesWritten) + "  [F.DIR]",
        c.pathCount,
        c.fileEntries,
        "",
        "The newly created file 'F.DIR', can now be used with Gilmore",
    };
    expected.insert(expected.end(), kAdvice.begin(), kAdvice.end());
    for (int row = 21; row <= 24; ++row) expected.emplace_back("");
    ExpectRows(run.Rows(), 8, expected);
    ExpectRows(run.Rows(), 7, {"left over 7"});
    EXPECT_EQ(run.screen.row(), 21);
    EXPECT_EQ(run.screen.column(), 1);
  }
}

TEST(CompletionReportTest, AdviceInCyanTheRestInTheUsualColours) {
  FakeRun run;
  ShowCompletionReport(run.screen, Settings(), Counters{1, 9, 1, 1});
  for (int row = 8; row <= 24; ++row) {
    const std::uint8_t foreground = row >= 15 && row <= 20 ? 3 : 7;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = run.terminal.At(row, column);
      if (cell.glyph == ' ') continue;
      ASSERT_EQ(cell.foreground, foreground) << "row " << row << " column " << column;
      ASSERT_EQ(cell.background, 0) << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(run.screen.foreground(), 7);
  EXPECT_EQ(run.screen.background(), 0);
}

TEST(CompletionReportTest, LongOutputPathMovesLaterRowsDown) {
  struct Case {
    const char* name;
    std::size_t length;
    std::vector<std::string> rows;  // from row 9, before the report scrolls
  };
  const std::string path57 = "C:\\" + std::string(48, 'A') + "\\X.DIR";
  const std::string path58 = "C:\\" + std::string(49, 'A') + "\\X.DIR";
  ASSERT_EQ(path57.size(), 57u);
  ASSERT_EQ(path58.size(), 58u);
  const std::string counts = "     Lines read: 1234   [F:\\00_Index.txt]";
  const Case cases[] = {
      // The path fits after the quote; the closing quote does not.
      {"57 characters",
       57,
       {"Finished writing file '" + path57, "'", counts, "  Lines written: 2345   [", path57 + "]",
        "     Path count: 12", "   File entries: 345", "", "The newly created file '", path57,
        "', can now be used with Gilmore"}},
      {"58 characters",
       58,
       {"Finished writing file '", path58 + "'", counts, "  Lines written: 2345   [", path58 + "]",
        "     Path count: 12", "   File entries: 345", "", "The newly created file '", path58,
        "', can now be used with Gilmore"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRun run;
    Settings settings;
    settings.outputPath = c.length == 57 ? path57 : path58;
    ShowCompletionReport(run.screen, settings, Counters{1234, 2345, 12, 345});
    // Four more rows than usual: the last advice line ends on row 24, and
    // its line end scrolls the screen up by one.
    std::vector<std::string> expected = {""};
    expected.insert(expected.end(), c.rows.begin(), c.rows.end());
    expected.insert(expected.end(), kAdvice.begin(), kAdvice.end());
    expected.emplace_back("");
    ExpectRows(run.Rows(), 7, expected);
    EXPECT_EQ(run.screen.row(), 24);
  }
}

TEST(CompletionReportTest, OutputPathOverEightyCharactersWraps) {
  FakeRun run;
  Settings settings;
  settings.outputPath = "C:\\" + std::string(85, 'B') + ".DIR";  // 92 characters
  ShowCompletionReport(run.screen, settings, Counters{1, 9, 1, 1});
  // Both long pieces wrap onto a second row, so the advice ends three rows
  // past the working area and the screen has scrolled by three.
  EXPECT_EQ(run.terminal.scrolls, 3);
  ExpectRows(run.Rows(), 9 - 3,
             {"Finished writing file '", settings.outputPath.substr(0, 80),
              settings.outputPath.substr(80) + "'", "     Lines read: 1   [F:\\00_Index.txt]"});
}

}  // namespace
}  // namespace tolvan
