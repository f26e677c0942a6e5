// End-to-end tests of the tolvan program: its screens in a pseudo-terminal,
// the import file it writes, and how each run ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace tolvan {
namespace {

// Each run gets a fresh working directory as drive C: and the sample CD-ROM
// root as drive F:.
class TolvanE2eTest : public E2eTest {
 protected:
  // The program with "NAME=value" entries `env` added to its environment.
  bool StartWithEnv(const std::vector<std::string>& env) {
    SessionOptions options = Options();
    options.env.insert(options.env.end(), env.begin(), env.end());
    return Start(options);
  }

  void ExpectBlankRows(int first, int last) {
    for (int row = first; row <= last; ++row) {
      EXPECT_EQ(session_->RowText(row), "") << "row " << row << "\n" << session_->ScreenText();
    }
  }

  // Return at the final pause: the run ends normally and the import file is
  // the sample's.
  void EndWithTheSampleOutput() {
    session_->Send("\r");
    ExpectCleanEnd(0);
    EXPECT_EQ(RunFile(), FileBytes(kExpectedSample));
  }
};

// --- Title screen -----------------------------------------------------------

class TolvanTitleScreenTest : public TolvanE2eTest {};

// The title screen on a real terminal: each code page 437 glyph it uses as
// its character, the PC colours, the texts on their rows, and the top kept
// after the pause. The picture cell by cell is the unit tests' to pin.
TEST_F(TolvanTitleScreenTest, ShowsOnTheTerminalAndItsTopStaysAfterThePause) {
  ASSERT_TRUE(StartProgram());
  ASSERT_TRUE(WaitForPause()) << session_->ScreenText();

  struct Glyph {
    const char* name;
    int row, column;
    char32_t glyph;
  } glyphs[] = {
      {"band", 1, 1, U'\u2592'},
      {"band beside the box", 3, 4, U'\u2592'},
      {"top left", 2, 5, U'\u2554'},
      {"top edge", 2, 40, U'\u2550'},
      {"top right", 2, 76, U'\u2557'},
      {"left edge", 3, 5, U'\u2551'},
      {"bottom left", 4, 5, U'\u255A'},
      {"bottom right", 4, 76, U'\u255D'},
      {"right shadow", 3, 77, U'\u2591'},
      {"bottom shadow", 5, 7, U'\u2591'},
      {"band below the box", 6, 80, U'\u2592'},
  };
  for (const Glyph& g : glyphs) {
    EXPECT_EQ(session_->CellGlyph(g.row, g.column), g.glyph) << g.name << "\n"
                                                             << session_->ScreenText();
  }
  const std::string title = "TOLVAN V1.0b -- Trevanic Software's \"00_Index\" Converter";
  EXPECT_EQ(Cells(3, 6, 75), std::string(7, ' ') + title + std::string(7, ' '))
      << "the title from column 13, blanks around it";
  EXPECT_EQ(session_->RowText(8),
            "This program reads the '00_Index.txt' file found in the root "
            "directory of");
  EXPECT_EQ(session_->RowText(14),
            "     Note:  Press <Return> on queries to accept the bracketed "
            "[defaults].");
  struct Colour {
    const char* name;
    int row, column, foreground, background;
  } colours[] = {
      {"box", 3, 40, 0, 3},      {"description", 8, 1, 7, 0}, {"note", 14, 6, 14, 0},
      {"contact", 16, 9, 11, 0}, {"pause", 19, 1, 7, 0},
  };
  for (const Colour& colour : colours) {
    SCOPED_TRACE(colour.name);
    EXPECT_EQ(session_->CellForeground(colour.row, colour.column), colour.foreground);
    EXPECT_EQ(session_->CellBackground(colour.row, colour.column), colour.background);
  }

  std::vector<std::string> top;
  for (int row = 1; row <= 7; ++row) top.push_back(session_->RowText(row));
  session_->Send("\r");
  ASSERT_TRUE(WaitForQuestion(1)) << session_->ScreenText();
  for (int row = 1; row <= 7; ++row) {
    EXPECT_EQ(session_->RowText(row), top[row - 1]) << "row " << row;
  }
  EXPECT_EQ(session_->CellBackground(3, 40), 3);
  ExpectBlankRows(9, 24);
}

// --- Setup dialogue ---------------------------------------------------------

class TolvanDialogueTest : public TolvanE2eTest {};

TEST_F(TolvanDialogueTest, DefaultsOfIndexAndOutputFollowTheDriveLetter) {
  ASSERT_TRUE(StartWithEnv({std::string("TOLVAN_DRIVE_G=") + kSampleDir}));
  PassTitle();
  Answer(1, " g ");
  for (int question = 2; question <= kQuestions; ++question) {
    Answer(question, "", 'G');
  }
  ASSERT_TRUE(WaitForPause(kReportPauseRow)) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(10), "     Lines read: 113   [G:\\00_Index.txt]");
  EXPECT_EQ(session_->RowText(11), "  Lines written: 75   [G.DIR]");
  session_->Send("\r");
  ExpectCleanEnd(0);
  std::string output = RunFile("G.DIR");
  EXPECT_NE(output.find("\r\n#CDROM: G\r\n"), std::string::npos) << output;
  EXPECT_NE(output.find("\r\nPATH[0]: G:\\\r\n"), std::string::npos);
  EXPECT_NE(output.find("PATH[12]: G:\\OS2\\DOCS\r\n"), std::string::npos);
}

// A rejected answer shows its message two rows below the question, which is
// then asked again on its own row; a good answer moves on. Every check and
// its message are the unit tests'; here the one whose message holds an
// earlier answer.
TEST_F(TolvanDialogueTest, RejectedAnswerShowsMessageAndAsksAgain) {
  constexpr int kQuestion = 7;
  ASSERT_TRUE(StartProgram());
  PassTitle();
  for (int question = 1; question < kQuestion; ++question) Answer(question, "");
  Answer(kQuestion, "22");
  const int row = QuestionRow(kQuestion);
  ASSERT_TRUE(session_->WaitForText(row + 2, "Must be greater than 22.")) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(row + 2), "Must be greater than 22.");
  ASSERT_TRUE(WaitForQuestion(kQuestion)) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(row), Prompt(kQuestion) + "22")
      << "the rejected answer stays until typed over";
  session_->Send("\r");
  ASSERT_TRUE(WaitForQuestion(kQuestion + 1)) << session_->ScreenText();
  session_->Kill(SIGTERM);
  session_->WaitExit();
}

// --- Progress and completion report ----------------------------------------

class TolvanReportTest : public TolvanE2eTest {};

TEST_F(TolvanReportTest, SampleRunReportsCountersAndWritesTheImportFile) {
  ASSERT_TRUE(StartProgram());
  PassTitle();
  AcceptDefaults();
  ASSERT_TRUE(WaitForPause(kReportPauseRow)) << session_->ScreenText();
  const char* const rows[] = {
      "",
      "Finished writing file 'F.DIR'",
      "     Lines read: 113   [F:\\00_Index.txt]",
      "  Lines written: 75   [F.DIR]",
      "     Path count: 13",
      "   File entries: 28",
      "",
      "The newly created file 'F.DIR', can now be used with Gilmore",
      "Systems' Magnum BBS MAGFILE utility.  You should edit this new file and",
      "sprinkle it with '#AREA: a' statements, where 'a' is a file area, should",
      "you want to spread the files around from area to area.  The file desc-",
      "riptions precede their names, so area descriptors should be placed just",
      "before the '#DESC:' keyword.",
      "",
      kPause,
  };
  for (int row = 8; row <= 22; ++row) {
    EXPECT_EQ(session_->RowText(row), rows[row - 8]) << "row " << row;
  }
  ExpectBlankRows(23, 24);
  EXPECT_EQ(session_->CellGlyph(1, 1), U'\u2592') << "the title band stays";
  EXPECT_EQ(session_->CellForeground(10, 1), 7);
  for (int row = 15; row <= 20; ++row) {
    EXPECT_EQ(session_->CellForeground(row, 1), 3) << "advice row " << row;
  }
  EXPECT_EQ(session_->CellForeground(22, 1), 7);
  EndWithTheSampleOutput();
}

// --- Failure dispatch: back to the first question ---------------------------

// A failed open shows its message below the progress rows; after the pause
// the dialogue starts again, and a second pass with the defaults completes.
TEST_F(TolvanE2eTest, FailedOpenLeadsBackToTheFirstQuestion) {
  struct Case {
    const char* name;
    int question;
    const char* answer;
    const char* indexPath;
    const char* message;
  } cases[] = {
      {"missing index", 2, "F:\\NOPE.TXT", "F:\\NOPE.TXT", "File not found."},
      {"unmapped index drive", 1, "Q", "Q:\\00_Index.txt", "Device unavailable."},
      // The index is open when the output open fails; the restart must not
      // find it still open.
      {"unmapped output drive", 11, "Q:\\OUT.DIR", "F:\\00_Index.txt", "Device unavailable."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(run() / "F.DIR");
    ASSERT_TRUE(StartProgram());
    PassTitle();
    for (int question = 1; question <= kQuestions; ++question) {
      char drive = c.question == 1 && question > 1 ? c.answer[0] : 'F';
      Answer(question, question == c.question ? c.answer : "", drive);
    }
    ASSERT_TRUE(WaitForPause(12)) << session_->ScreenText();
    EXPECT_EQ(session_->RowText(8), std::string("Processing file: ") + c.indexPath);
    EXPECT_EQ(session_->RowText(9), "           Line: 0");
    EXPECT_EQ(session_->RowText(10), "");
    EXPECT_EQ(session_->RowText(11), c.message);

    session_->Send("\r");
    ASSERT_TRUE(WaitForQuestion(1)) << session_->ScreenText();
    EXPECT_EQ(session_->RowText(8), PromptShown(1));
    ExpectBlankRows(9, 24);
    AcceptDefaults(1);
    ASSERT_TRUE(WaitForPause(kReportPauseRow)) << session_->ScreenText();
    EXPECT_EQ(session_->RowText(9), "Finished writing file 'F.DIR'");
    EndWithTheSampleOutput();
  }
}

// --- Failure dispatch: "Error" and the number, then the end ----------------

TEST_F(TolvanE2eTest, OtherFailuresShowErrorAndNumberThenEnd) {
  struct Case {
    const char* name;
    std::vector<std::string> env;
    const char* output;
    const char* error;
    int status;  // the number shown
  } cases[] = {
      {"missing output folder", {}, "C:\\NODIR\\OUT.DIR", "Error 76 ", 76},
      // The sample's import file is far bigger than one 512-byte buffer.
      {"disk full", {"TOLVAN_DRIVE_D=/dev"}, "D:\\FULL", "Error 61 ", 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(StartWithEnv(c.env));
    PassTitle();
    for (int question = 1; question < kQuestions; ++question) Answer(question, "");
    Answer(kQuestions, c.output);
    ASSERT_TRUE(WaitForPause(13)) << session_->ScreenText();
    EXPECT_EQ(session_->RowText(8), "Processing file: F:\\00_Index.txt");
    EXPECT_EQ(session_->RowText(10), "");
    EXPECT_EQ(Cells(11, 1, 9), c.error) << session_->ScreenText();
    EXPECT_EQ(session_->RowText(12), "");
    session_->Send("\r");
    ExpectCleanEnd(c.status);
  }
  EXPECT_FALSE(std::filesystem::exists(run() / "NODIR"));
}

// --- Break, signals and piped answers --------------------------------------

// Ctrl-C in the middle of an answer breaks the run: "*Break*" after what
// was typed, the pause for a key on the row below, and, once a key ends it,
// status 0 with that row left for the shell to find.
TEST_F(TolvanE2eTest, CtrlCAtAQuestionBreaksAndWaitsForAKey) {
  ASSERT_TRUE(StartProgram());
  PassTitle();
  Answer(1, "");
  ASSERT_TRUE(WaitForQuestion(2)) << session_->ScreenText();
  session_->Send("ab\x03");
  ASSERT_TRUE(session_->WaitForText(10, kBreakPause)) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(9), Prompt(2) + "ab*Break*");
  // Keys typed during the break's pause are dropped: the key comes once
  // the run waits for it.
  ASSERT_TRUE(session_->WaitForInputWait()) << session_->ScreenText();
  EXPECT_TRUE(session_->Running()) << "the break waits for a key";
  session_->Send("x");
  ExpectCleanEnd(0);
  EXPECT_EQ(session_->RowText(10), kBreakPause) << session_->ScreenText();
  EXPECT_FALSE(std::filesystem::exists(run() / "F.DIR"));
}

// A signal that wakes the wait for a key (a resize here) is taken once:
// the run then waits without using the processor.
TEST_F(TolvanE2eTest, WaitAfterASignalUsesNoProcessor) {
  ASSERT_TRUE(StartProgram());
  PassTitle();
  ASSERT_TRUE(WaitForQuestion(1)) << session_->ScreenText();
  // The resize is taken (the screen drawn anew) and the run waits again.
  session_->WipeScreen();
  session_->Resize(25, 100);
  ASSERT_TRUE(session_->WaitForScreen([&] { return session_->CellGlyph(1, 1) == U'\u2592'; }))
      << session_->ScreenText();
  ASSERT_TRUE(session_->WaitForInputWait()) << session_->ScreenText();
  const long before = session_->ProcessorTimeMs();
  session_->Pump(1500);
  const long used = session_->ProcessorTimeMs() - before;
  ASSERT_GE(before, 0);
  EXPECT_LT(used, 200) << "ms of processor time used while waiting for a key";
  session_->Kill(SIGTERM);
  ExpectCleanEnd(ExitResult::Signal(SIGTERM));
}

// A termination signal ends the run at once, by that signal; a file still
// open keeps every line written.
TEST_F(TolvanE2eTest, TerminationSignalEndsTheRunAndKeepsTheOutput) {
  struct Case {
    const char* name;
    int signal;
    bool atFinalPause;
  } cases[] = {
      {"SIGTERM at the first question", SIGTERM, false},
      {"SIGHUP at the first question", SIGHUP, false},
      {"SIGTERM at the final pause", SIGTERM, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(run() / "F.DIR");
    ASSERT_TRUE(StartProgram());
    PassTitle();
    if (c.atFinalPause) {
      AcceptDefaults();
      ASSERT_TRUE(WaitForPause(kReportPauseRow)) << session_->ScreenText();
    } else {
      ASSERT_TRUE(WaitForQuestion(1)) << session_->ScreenText();
    }
    session_->Kill(c.signal);
    ExpectCleanEnd(ExitResult::Signal(c.signal));
    if (c.atFinalPause) {
      EXPECT_EQ(RunFile(), FileBytes(kExpectedSample));
    }
  }
}

TEST_F(TolvanE2eTest, PipedAnswersThatRunOutEndAsAnUnhandledFailure) {
  // The title pause and three answers; the fourth question meets the end.
  ASSERT_TRUE(StartProgram(std::string("\r\n\r\n\r\n\r\n")));
  EXPECT_EQ(session_->WaitExit(), ExitResult::Exited(255)) << session_->ScreenText();
  ExpectModesBack();

  std::string cells;
  for (int row = 1; row <= 24; ++row) cells += Cells(row, 1, 80);
  static const std::regex report(
      "Input past end of file in line No line number in module TOLVAN   at "
      "address [0-9A-F]{4}:[0-9A-F]{4}");
  EXPECT_TRUE(std::regex_search(cells, report)) << session_->ScreenText();
  EXPECT_EQ(session_->ScreenText().find("Hit any key"), std::string::npos)
      << "standard input is not the terminal";
  EXPECT_EQ(session_->RowText(11).rfind(PromptShown(4), 0), 0u) << "three answers taken\n"
                                                                << session_->ScreenText();
}

// With the answers piped in on a terminal, the pauses take their Return at
// once and blank what the screen showed; each failure is told on standard
// error (the terminal here) in one line a script can read, once the
// terminal is put back, below what the run left. A normal end says nothing.
TEST_F(TolvanE2eTest, PipedAnswersOnATerminalTellTheirFailureAfterTheScreen) {
  const std::string title = "\n";
  const std::string defaults(kQuestions - 1, '\n');
  struct Case {
    const char* name;
    std::string answers;
    int status;
    std::vector<std::string> told;  // the lines on standard error, in order
  };
  const Case cases[] = {
      {"missing output folder",
       title + defaults + "C:\\NODIR\\X.DIR\n\n",
       76,
       {"tolvan: Error 76: Path not found (C:\\NODIR\\X.DIR)"}},
      {"answers that end at a question",
       title + "\n\n",
       255,
       {"tolvan: the answers ended at question 3 (Input past end of file)"}},
      {"answers that end at the title",
       "",
       255,
       {"tolvan: the answers ended at the title's pause (Input past end of file)"}},
      {"answers that end at the final pause",
       title + defaults + "\n",
       255,
       {"tolvan: the answers ended at the final pause (Input past end of file)"}},
      {"missing index, then the end",
       title + "\nF:\\NONE.TXT\n" + defaults.substr(1),
       53,
       {"tolvan: Error 53: File not found (F:\\NONE.TXT)",
        "tolvan: the answers ended at the failure's pause (Input past end of file)"}},
      {"normal end", title + defaults + "\n\n", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(StartProgram(c.answers));
    ExpectCleanEnd(c.status);
    std::vector<std::string> told;
    for (int row = 1; row <= 25; ++row) {
      if (session_->RowText(row).rfind("tolvan:", 0) == 0) told.push_back(session_->RowText(row));
    }
    EXPECT_EQ(told, c.told) << session_->ScreenText();
    if (!told.empty()) {
      EXPECT_EQ(session_->RowText(session_->Cursor().row - 1), told.back())
          << "the last thing written\n"
          << session_->ScreenText();
    }
  }
}

// Ctrl-Z where the run's process group cannot stop (here it leads its own
// session, as under a terminal that runs it without a shell): the screen is
// drawn anew and the answer goes on where it was, keys typed before it kept.
TEST_F(TolvanE2eTest, CtrlZWhereTheRunCannotStopOnlyRepaints) {
  ASSERT_TRUE(StartProgram());
  PassTitle();
  ASSERT_TRUE(WaitForQuestion(1)) << session_->ScreenText();
  session_->Send("ab");
  ASSERT_TRUE(session_->WaitForText(8, Prompt(1) + "ab")) << session_->ScreenText();
  session_->WipeScreen();
  session_->Send("\x1a");
  ASSERT_TRUE(session_->WaitForText(8, Prompt(1) + "ab")) << "repainted\n"
                                                          << session_->ScreenText();
  EXPECT_EQ(session_->CellGlyph(1, 1), U'\u2592') << session_->ScreenText();
  EXPECT_TRUE(session_->Running());
  session_->Send("c\r");
  ASSERT_TRUE(WaitForQuestion(2, 'A')) << "the answer was abc\n" << session_->ScreenText();
  EXPECT_EQ(session_->RowText(8), Prompt(1) + "abc");
  session_->Kill(SIGTERM);
  ExpectCleanEnd(ExitResult::Signal(SIGTERM));
}

// A 26 in piped answers is ignored, silently: the INIT path that holds one
// reaches the import file whole, without the end-of-file mark that would end
// the file for its reader.
TEST_F(TolvanE2eTest, EndOfFileMarkInPipedAnswersIsIgnored) {
  std::string answers = "\n";
  for (int question = 1; question < 8; ++question) answers += "\n";
  answers += "D:\\BBS\x1a\\INIT.1\n";
  for (int question = 9; question <= kQuestions + 1; ++question) answers += "\n";
  ASSERT_TRUE(StartProgram(answers));
  ExpectCleanEnd(0);
  const std::string output = RunFile();
  EXPECT_NE(output.find("\r\n#INIT: D:\\BBS\\INIT.1\r\n#BASE: 2\r\n"), std::string::npos) << output;
  EXPECT_EQ(output.find('\x1a'), std::string::npos);
  EXPECT_EQ(session_->BellCount(), 0);
}

TEST_F(TolvanE2eTest, WholeRunWithPipedAnswersWritesTheImportFile) {
  // Answer files come with CR LF or with LF alone; both end each answer.
  for (const char* lineEnd : {"\r\n", "\n"}) {
    SCOPED_TRACE(lineEnd[0] == '\r' ? "CR LF" : "LF");
    ASSERT_TRUE(StartProgram(Returns(kWholeRun, lineEnd)));
    ExpectCleanEnd(0);
    EXPECT_EQ(RunFile(), FileBytes(kExpectedSample));
  }
}

}  // namespace
}  // namespace tolvan
