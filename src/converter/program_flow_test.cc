// Tests of whole runs in memory: the screens between the phases, the output
// file, the exit status, the failure dispatch with its restart, and the
// ways a run ends on a failure nobody handles or a break.
#include "converter/program_flow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/signals.h"
#include "files/refusal.h"
#include "kit/fake_run.h"
#include "kit/file_lines.h"

namespace tolvan {
namespace {

// Two files in one section; the first with a continuation line, the second
// with a description that starts with a digit.
const std::string kIndex = Crlf({
    "Hobbes OS/2 archive",
    R"(PATH: \OS2\UTIL\)",
    "Name         Size     Date      Description",
    "------------ -------- --------  -----------",
    "",
    "ZIP.ZIP          12345 01-01-95 Zips files",
    "  and unzips them",
    "TAR.ZIP            987 02-02-95 9 tapes",
    "--",
});

std::string ExpectedOutput(char drive) {
  const std::string d(1, drive);
  return ImportHeader(drive) +
         Crlf({"PATH[1]: " + d + ":\\OS2\\UTIL", "#DESC: Zips files and unzips them",
               "ZIP.ZIP          12345", "#DESC: _9 tapes", "TAR.ZIP            987"});
}

const std::vector<std::string> kReportAdvice = {
    "Systems' Magnum BBS MAGFILE utility.  You should edit this new file and",
    "sprinkle it with '#AREA: a' statements, where 'a' is a file area, should",
    "you want to spread the files around from area to area.  The file desc-",
    "riptions precede their names, so area descriptors should be placed just",
    "before the '#DESC:' keyword.",
};

const char kPause[] = "Press <Return> when ready...";
const char kQuestionOne[] = "Enter CD-ROM drive letter? [F]?";

// The report's rows 8 to 22 for the fixture index converted from `drive`.
std::vector<std::string> ReportRows(char drive) {
  const std::string d(1, drive);
  std::vector<std::string> rows = {
      "",
      "Finished writing file '" + d + ".DIR'",
      "     Lines read: 9   [" + d + ":\\00_Index.txt]",
      "  Lines written: 12   [" + d + ".DIR]",
      "     Path count: 2",
      "   File entries: 2",
      "",
      "The newly created file '" + d + ".DIR', can now be used with Gilmore",
  };
  rows.insert(rows.end(), kReportAdvice.begin(), kReportAdvice.end());
  rows.emplace_back("");
  rows.emplace_back(kPause);
  return rows;
}

void ExpectWorkingAreaBlank(const ScreenRows& shown) {
  for (int row = 8; row <= 24; ++row) EXPECT_EQ(shown[row], "") << "row " << row;
}

// The unhandled-failure report of `code`, as the screen shows it.
std::regex UnhandledReport(FailureCode code) {
  return std::regex(std::string(FailureText(code)) +
                    " in line No line number in module TOLVAN   at address "
                    "[0-9A-F]{4}:[0-9A-F]{4}");
}

// A run with drives F: and G: mapped and nothing on them yet.
struct Flow : FakeRun {
  explicit Flow(bool atTerminal = false) : FakeRun(atTerminal) {
    host.AddDrive('F');
    host.AddDrive('G');
  }
  // Return to the title screen and to each of the eleven questions.
  Flow& DefaultAnswers() {
    Returns(12);
    return *this;
  }
};

TEST(ProgramFlowTest, CompletedRun) {
  Flow run;
  run.host.PutFile("F:\\00_INDEX.TXT", kIndex);
  run.DefaultAnswers().Wait().Returns(1);
  EXPECT_EQ(run.Go(), kExitNormal);

  ASSERT_EQ(run.waits.size(), 1u);
  ExpectRows(run.waits[0], 8, ReportRows('F'));
  EXPECT_EQ(run.waits[0][3].substr(12, 12), "TOLVAN V1.0b");  // the title box stays

  ExpectWorkingAreaBlank(run.Rows());
  EXPECT_EQ(run.host.FileBytes("C:\\F.DIR"), ExpectedOutput('F'));
  EXPECT_FALSE(run.channels.IsOpen(2));
  EXPECT_FALSE(run.channels.IsOpen(3));
  EXPECT_EQ(run.host.openFiles(), 0);
  EXPECT_EQ(run.keys.keysLeft(), 0u);
}

TEST(ProgramFlowTest, ProgressRowsShowTheLinesReadAtTheLastPathLine) {
  // A description column that does not round into 16 bits stops the
  // conversion at the first file line of the third section, with the count
  // of that section's path line on row 9.
  std::vector<std::string> lines(7, "preamble");
  for (const char* path : {"PATH: \\S1\\", "PATH: \\S2\\"}) {
    lines.insert(lines.end(), {path, "", "", "", "--"});
  }
  lines.insert(lines.end(), {"PATH: \\S3\\", "", "", "", FileLine("A.ZIP", "1", "a")});
  Flow run;
  run.host.PutFile("F:\\00_INDEX.TXT", Crlf(lines));
  run.Returns(7).Answer("40000").Returns(4).Wait().Returns(1);
  EXPECT_EQ(run.Go(), 6);  // the number shown

  ASSERT_EQ(run.waits.size(), 1u);
  ExpectRows(
      run.waits[0], 8,
      {"Processing file: F:\\00_Index.txt", "           Line: 18", "", "Error 6", "", kPause});
  // What was written before the failure reaches the file at the end.
  EXPECT_EQ(run.host.FileBytes("C:\\F.DIR"),
            kDefaultImportHeader + Crlf({"PATH[1]: F:\\S1", "PATH[2]: F:\\S2", "PATH[3]: F:\\S3"}));
  EXPECT_EQ(run.host.openFiles(), 0);
}

TEST(ProgramFlowTest, ProgressIsSentInFramesAndEndsOnTheLastCount) {
  // Tens of thousands of sections: the count goes to the terminal once per
  // 50 ms frame, not once per section, and the count of the last path line
  // is on the screen when the index ends.
  constexpr int kSections = 40000;
  std::string index;
  for (int i = 0; i < kSections; ++i) index += Crlf({"PATH: \\S\\", "", "", "", "--"});
  Flow run;
  run.host.PutFile("F:\\00_INDEX.TXT", index);
  run.Returns(12).Returns(1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run.Go(), kExitNormal);
  const auto frames = (std::chrono::steady_clock::now() - start) / std::chrono::milliseconds(50);

  std::vector<std::string> counts;
  for (const std::string& call : run.terminal.log) {
    if (call.rfind("run 9,17 ", 0) == 0) counts.push_back(call.substr(9));
  }
  ASSERT_FALSE(counts.empty());
  EXPECT_LE(counts.size(), static_cast<std::size_t>(frames) + 3);
  EXPECT_EQ(counts.front(), " 0 ") << "the progress rows";
  EXPECT_EQ(counts.back(), " " + std::to_string(5 * (kSections - 1) + 1) + " ");
  // Each frame serves the console once (a stop or a resize is acted on
  // there), also without a key awaited.
  EXPECT_GE(run.keys.screensSent(), static_cast<int>(counts.size()) - 1);
  EXPECT_LE(run.keys.screensSent(), static_cast<int>(frames) + 3);
}

// A termination the console's service notices during the conversion ends
// it there, the output still open for the entry to close.
TEST(ProgramFlowTest, TerminationNoticedAtAFrameEndsTheConversion) {
  std::string index;
  for (int i = 0; i < 40000; ++i) index += Crlf({"PATH: \\S\\", "", "", "", "--"});
  Flow run;
  run.host.PutFile("F:\\00_INDEX.TXT", index);
  run.Returns(12).Returns(1);
  run.keys.onSendScreen = [&] {
    if (run.keys.screensSent() == 2) throw Terminated{SIGTERM};
  };
  ProgramParts parts = run.Parts();
  EXPECT_THROW(RunConverter(parts), Terminated);
  EXPECT_EQ(run.OpenChannels(), (std::vector<int>{2, 3}));
}

TEST(ProgramFlowTest, LongIndexPathWrapsAndTheCountStillGoesToRowNine) {
  const std::string path =
      R"(F:\LONGNAME\LONGNAME\LONGNAME\LONGNAME\LONGNAME\LONGNAME\00_INDEX.TXT)";
  ASSERT_GT(path.size(), 63u);
  Flow run;
  run.host.PutFile(path, Crlf({"PATH: \\A\\", "", "", "", FileLine("A.ZIP", "1", "a")}));
  run.Returns(2).Answer(path).Returns(4).Answer("40000").Returns(4).Wait().Returns(1);
  EXPECT_EQ(run.Go(), 6);

  ASSERT_EQ(run.waits.size(), 1u);
  ExpectRows(run.waits[0], 8,
             {"Processing file:", path.substr(0, 16) + " 1 " + path.substr(19),
              "           Line: 0", "Error 6", "", kPause});
}

TEST(ProgramFlowTest, OpenFailuresLeadBackToTheFirstQuestion) {
  struct Case {
    const char* name;
    std::vector<std::string> firstPass;  // the eleven answers
    const char* indexPath;
    const char* message;
  };
  std::vector<std::string> driveQ(11, "");
  driveQ[0] = "q";
  std::vector<std::string> outputOnQ(11, "");
  outputOnQ[0] = "g";
  outputOnQ[10] = "Q:\\G.DIR";
  const Case cases[] = {
      {"index missing", std::vector<std::string>(11, ""), "F:\\00_Index.txt", "File not found."},
      {"drive letter not mapped", driveQ, "Q:\\00_Index.txt", "Device unavailable."},
      // Channel 2 is open when the output fails: the restart must not meet
      // it again as "File already open".
      {"output drive not mapped", outputOnQ, "G:\\00_Index.txt", "Device unavailable."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow run;
    run.host.PutFile("G:\\00_INDEX.TXT", kIndex);
    run.Returns(1);
    for (const std::string& answer : c.firstPass) run.Answer(answer);
    run.Wait().Returns(1).Wait().Answer("g").Returns(10).Wait().Returns(1);
    EXPECT_EQ(run.Go(), kExitNormal);

    ASSERT_EQ(run.waits.size(), 3u);
    ExpectRows(run.waits[0], 8,
               {std::string("Processing file: ") + c.indexPath, "           Line: 0", "", c.message,
                kPause, ""});
    // After Return the working area is blank and question 1 is back on row 8
    // with its built-in default.
    ExpectRows(run.waits[1], 8, {kQuestionOne});
    for (int row = 9; row <= 24; ++row) EXPECT_EQ(run.waits[1][row], "") << "row " << row;

    ExpectRows(run.waits[2], 8, ReportRows('G'));
    EXPECT_EQ(run.host.FileBytes("C:\\G.DIR"), ExpectedOutput('G'));
    EXPECT_EQ(run.host.openFiles(), 0);
    EXPECT_EQ(run.keys.keysLeft(), 0u);
  }
}

TEST(ProgramFlowTest, MissingOutputFolderEndsTheRun) {
  Flow run;
  run.host.PutFile("F:\\00_INDEX.TXT", kIndex);
  run.host.RefuseOpen("C:\\NODIR\\OUT.DIR", Refusal::kNoDirectory);
  run.Returns(11).Answer("C:\\NODIR\\OUT.DIR").Wait().Returns(1);
  EXPECT_EQ(run.Go(), 76);

  ASSERT_EQ(run.waits.size(), 1u);
  ExpectRows(
      run.waits[0], 8,
      {"Processing file: F:\\00_Index.txt", "           Line: 0", "", "Error 76", "", kPause, ""});
  ExpectWorkingAreaBlank(run.Rows());
  EXPECT_FALSE(run.host.HasFile("C:\\NODIR\\OUT.DIR"));
  EXPECT_EQ(run.host.openFiles(), 0);
  EXPECT_EQ(run.keys.keysLeft(), 0u);
}

TEST(ProgramFlowTest, FullMediumDuringTheConversionKeepsTheBlocksWritten) {
  std::vector<std::string> lines;
  for (int section = 1; section <= 12; ++section) {
    const std::string s = std::to_string(section);
    lines.insert(lines.end(), {"PATH: \\DIR" + s + "\\", "", "", ""});
    for (int file = 1; file <= 4; ++file) {
      const std::string f = std::to_string(file);
      lines.push_back(FileLine("F" + s + "_" + f + ".ZIP", s + f, "file " + f + " of " + s));
    }
    lines.emplace_back("--");
  }
  const std::string index = Crlf(lines);

  Flow full;
  full.host.PutFile("F:\\00_INDEX.TXT", index);
  full.DefaultAnswers().Returns(1);
  ASSERT_EQ(full.Go(), kExitNormal);
  const std::string whole = full.host.FileBytes("C:\\F.DIR");
  ASSERT_GT(whole.size(), 3 * Channels::kBlockSize);

  // The third block does not fit. The line whose write fills it follows the
  // path line of section `sections`: its count is on row 9.
  std::size_t end = 0;
  int sections = 0;
  for (std::size_t start = 0;; start = end) {
    end = whole.find("\r\n", start) + 2;
    if (end >= 3 * Channels::kBlockSize) break;
    if (whole.compare(start, 5, "PATH[") == 0 && whole.compare(start, 7, "PATH[0]") != 0) {
      ++sections;
    }
  }
  ASSERT_GT(sections, 1);
  const int linesRead = 1 + 9 * (sections - 1);

  Flow run;
  run.host.PutFile("F:\\00_INDEX.TXT", index);
  run.host.SetFreeSpace(2 * Channels::kBlockSize);
  run.DefaultAnswers().Wait().Returns(1);
  EXPECT_EQ(run.Go(), 61);

  ASSERT_EQ(run.waits.size(), 1u);
  ExpectRows(run.waits[0], 8,
             {"Processing file: F:\\00_Index.txt", "           Line: " + std::to_string(linesRead),
              "", "Error 61", "", kPause});
  EXPECT_EQ(run.host.FileBytes("C:\\F.DIR"), whole.substr(0, 2 * Channels::kBlockSize));
  EXPECT_EQ(run.host.openFiles(), 0);
}

TEST(ProgramFlowTest, FailureAtTheFinalCloseRunsTheEndSequenceAgain) {
  Flow run;
  run.host.PutFile("F:\\00_INDEX.TXT", kIndex);
  run.host.SetFreeSpace(10);  // the whole output is still buffered at the close
  run.DefaultAnswers().Wait().Returns(1).Wait().Returns(1);
  EXPECT_EQ(run.Go(), 61);  // the number shown last

  ASSERT_EQ(run.waits.size(), 2u);
  ExpectRows(run.waits[0], 8, ReportRows('F'));
  ExpectRows(run.waits[1], 8, {"", "Error 61", "", kPause, ""});
  ExpectWorkingAreaBlank(run.Rows());
  EXPECT_EQ(run.host.FileBytes("C:\\F.DIR"), ExpectedOutput('F').substr(0, 10));
  EXPECT_EQ(run.host.openFiles(), 0);
  EXPECT_EQ(run.keys.keysLeft(), 0u);
}

// An index whose last entry, pending when the index ends, fills the first
// block of the output.
std::string IndexEndingAtTheFirstBlock() {
  const std::string description(100, 'd');
  return Crlf({"PATH: \\OS2\\", "", "", "", FileLine("A.ZIP", "1", description),
               FileLine("B.ZIP", "2", description), FileLine("C.ZIP", "3", description)});
}

TEST(ProgramFlowTest, FailureOfTheFinalWriteIsUnhandled) {
  const std::string index = IndexEndingAtTheFirstBlock();
  {
    Flow full;
    full.host.PutFile("F:\\00_INDEX.TXT", index);
    full.DefaultAnswers().Returns(1);
    ASSERT_EQ(full.Go(), kExitNormal);
    const std::string whole = full.host.FileBytes("C:\\F.DIR");
    const std::string lastEntry = "#DESC: " + std::string(100, 'd') + "\r\n" +
                                  FileLine("C.ZIP", "3", "").substr(0, 22) + "\r\n";
    ASSERT_EQ(whole.substr(whole.size() - lastEntry.size()), lastEntry);
    ASSERT_LT(whole.size() - lastEntry.size(), Channels::kBlockSize);
    ASSERT_GE(whole.size(), Channels::kBlockSize);
  }
  struct Case {
    const char* name;
    bool bothTerminals;
  };
  for (const Case& c : {Case{"output not the terminal", false}, Case{"both terminals", true}}) {
    SCOPED_TRACE(c.name);
    Flow run(c.bothTerminals);
    run.host.PutFile("F:\\00_INDEX.TXT", index);
    run.host.SetFreeSpace(0);
    run.DefaultAnswers();
    run.keys.Type("zz");  // typed ahead: dropped before the last key wait
    run.Wait().keys.Type("k");
    EXPECT_EQ(run.Go(), kExitUnhandled);

    const ScreenRows shown = run.Rows();
    EXPECT_TRUE(std::regex_match(shown[11], UnhandledReport(FailureCode::kDiskFull))) << shown[11];
    EXPECT_EQ(shown[12], "");
    EXPECT_EQ(run.host.openFiles(), 0);
    if (c.bothTerminals) {
      EXPECT_EQ(shown[13], "Hit any key to return to system");
      EXPECT_EQ(run.keys.discards(), 1);
      EXPECT_EQ(run.keys.keysLeft(), 0u);
      ASSERT_EQ(run.waits.size(), 1u);  // the key was awaited
      EXPECT_EQ(run.waits[0][13], "Hit any key to return to system");
    } else {
      EXPECT_EQ(shown[13], "");
      EXPECT_EQ(run.keys.keysLeft(), 3u);
    }
  }
}

// The end of an unhandled failure must not fail itself: the terminal that
// goes away at its last key wait, or a file whose closing fails, leave the
// report as it is, every file closed and the status 255.
TEST(ProgramFlowTest, FailureWhileAnUnhandledFailureEndsTheRun) {
  struct Case {
    const char* name;
    bool atTerminal;
    bool closeRefused;
    FailureCode reported;
    std::string output;
  };
  const Case cases[] = {
      // The final write meets a full disk; then the keys end at "Hit any key".
      {"keys end at the last wait", true, false, FailureCode::kDiskFull, ""},
      // The answers end at the final pause; then closing the output fails
      // after its lines are written.
      {"the closing fails", false, true, FailureCode::kInputPastEndOfFile, ExpectedOutput('F')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow run(c.atTerminal);
    run.keys.end = ScriptEnd::kEndOfInput;
    if (c.closeRefused) {
      run.host.PutFile("F:\\00_INDEX.TXT", kIndex);
      run.host.Refuse(FakeHost::Call::kCloseForWriting, Refusal::kOther);
    } else {
      run.host.PutFile("F:\\00_INDEX.TXT", IndexEndingAtTheFirstBlock());
      run.host.SetFreeSpace(0);
    }
    run.DefaultAnswers();
    EXPECT_EQ(run.Go(), kExitUnhandled);

    const std::string cells = run.AllCells();
    EXPECT_TRUE(std::regex_search(cells, UnhandledReport(c.reported))) << cells;
    EXPECT_EQ(cells.find(FailureText(FailureCode::kPathFileAccessError)), std::string::npos);
    EXPECT_EQ(cells.find("Error"), std::string::npos);
    EXPECT_EQ(cells.find("Hit any key") != std::string::npos, c.atTerminal);
    EXPECT_EQ(run.host.FileBytes("C:\\F.DIR"), c.output);
    EXPECT_EQ(run.host.openFiles(), 0);
  }
}

// An index that ends on a path line or within the three lines after it
// ends the conversion there: the path line is written, no entry after it,
// and every line is counted.
TEST(ProgramFlowTest, IndexThatEndsAfterAPathLine) {
  for (int after = 0; after <= 3; ++after) {
    SCOPED_TRACE(after);
    std::vector<std::string> lines = {
        "PATH: \\A\\", "", "", "", FileLine("A.ZIP", "1", "first"), "--", "PATH: \\B\\"};
    for (int i = 0; i < after; ++i) lines.push_back(FileLine("X.ZIP", "9", "never an entry"));
    Flow run;
    run.host.PutFile("F:\\00_INDEX.TXT", Crlf(lines));
    run.DefaultAnswers().Wait().Returns(1);
    EXPECT_EQ(run.Go(), kExitNormal);

    ASSERT_EQ(run.waits.size(), 1u);
    ExpectRows(run.waits[0], 10,
               {"     Lines read: " + std::to_string(7 + after) + "   [F:\\00_Index.txt]",
                "  Lines written: 11   [F.DIR]", "     Path count: 3", "   File entries: 1"});
    EXPECT_EQ(run.host.FileBytes("C:\\F.DIR"),
              kDefaultImportHeader + Crlf({"PATH[1]: F:\\A", "#DESC: first",
                                           "A.ZIP                1", "PATH[2]: F:\\B"}));
  }
}

TEST(ProgramFlowTest, PipedAnswersThatRunOutEndTheRunUnhandled) {
  struct Case {
    const char* name;
    bool index;
    int returns;  // keys piped in, all Return
    std::string output;
    int status;
  };
  const Case cases[] = {
      {"during the dialogue", true, 4, "", kExitUnhandled},
      // The answers did not suffice because the index was not there.
      {"at the pause after File not found", false, 12, "", 53},
      {"in the dialogue after File not found", false, 15, "", 53},
      // The output is still buffered: closing the channels writes it all.
      {"at the final pause", true, 12, ExpectedOutput('F'), kExitUnhandled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow run;
    if (c.index) run.host.PutFile("F:\\00_INDEX.TXT", kIndex);
    run.keys.end = ScriptEnd::kEndOfInput;
    run.Returns(c.returns);
    EXPECT_EQ(run.Go(), c.status);

    const std::string cells = run.AllCells();
    const std::regex report = UnhandledReport(FailureCode::kInputPastEndOfFile);
    EXPECT_EQ(std::distance(std::sregex_iterator(cells.begin(), cells.end(), report),
                            std::sregex_iterator()),
              1);
    EXPECT_EQ(cells.find("Hit any key"), std::string::npos);
    EXPECT_EQ(cells.find("Error"), std::string::npos);
    EXPECT_EQ(run.host.FileBytes("C:\\F.DIR"), c.output);
    EXPECT_EQ(run.host.openFiles(), 0);
  }
}

TEST(ProgramFlowTest, BreakAtAnAnswerEndsTheRun) {
  struct Case {
    const char* name;
    int returns;                       // before Ctrl-C
    std::vector<std::string> answers;  // then these, before Ctrl-C
    int row;
    std::string shown;
    std::string output;
    int status;
  };
  std::vector<std::string> outputOnQ(10, "");
  outputOnQ[0] = "g";
  outputOnQ.emplace_back("Q:\\G.DIR");
  const Case cases[] = {
      {"at question 1", 1, {}, 8, std::string(kQuestionOne) + " *Break*", "", kExitNormal},
      // The index is still open from the pass whose output failed.
      {"at the pause after Device unavailable", 1, outputOnQ, 12, std::string(kPause) + "*Break*",
       "", 68},
      {"at the pause after Error 76",
       11,
       {"C:\\NODIR\\OUT.DIR"},
       13,
       std::string(kPause) + "*Break*",
       "",
       76},
      {"at the final pause",
       12,
       {},
       22,
       std::string(kPause) + "*Break*",
       ExpectedOutput('F'),
       kExitNormal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow run;
    run.host.PutFile("F:\\00_INDEX.TXT", kIndex);
    run.host.PutFile("G:\\00_INDEX.TXT", kIndex);
    run.host.RefuseOpen("C:\\NODIR\\OUT.DIR", Refusal::kNoDirectory);
    run.Returns(c.returns);
    for (const std::string& answer : c.answers) run.Answer(answer);
    run.keys.Type("\x03");
    EXPECT_EQ(run.Go(), c.status);
    EXPECT_EQ(run.Rows()[c.row], c.shown);
    EXPECT_EQ(run.Rows()[c.row + 1], "");
    EXPECT_EQ(run.host.FileBytes("C:\\F.DIR"), c.output);
    EXPECT_EQ(run.host.openFiles(), 0);
    EXPECT_EQ(run.keys.keysLeft(), 0u);
  }
}

TEST(ProgramFlowTest, BreakAtTheTerminalClosesTheFilesBeforeItsLastWait) {
  Flow run(true);
  run.host.PutFile("F:\\00_INDEX.TXT", kIndex);
  run.DefaultAnswers().keys.Type("\x03zz");  // typed ahead: dropped at the break
  run.Wait().keys.Type("k");
  EXPECT_EQ(run.Go(), kExitNormal);

  ASSERT_EQ(run.waits.size(), 1u);  // the key of "Hit any key"
  EXPECT_EQ(run.waits[0][22], std::string(kPause) + "*Break*");
  EXPECT_EQ(run.waits[0][23], "Hit any key to return to system");
  EXPECT_EQ(run.openAtWaits[0], std::vector<int>{});
  EXPECT_EQ(run.host.FileBytes("C:\\F.DIR"), ExpectedOutput('F'));
  EXPECT_EQ(run.keys.keysLeft(), 0u);
}

}  // namespace
}  // namespace tolvan
