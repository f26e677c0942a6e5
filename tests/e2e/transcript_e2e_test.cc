// End-to-end tests of the transcript: the run written as lines of text where
// no full screen can be drawn (no terminal at all, a terminal whose TERM is
// dumb) and where standard output is redirected beside a capable terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace tolvan {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What every transcript holds to: LF line ends, no control sequence, no
// trailing blank, no run of blank lines, a last line that is ended.
void ExpectPlainText(const std::string& text) {
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find(" \n"), std::string::npos);
  EXPECT_EQ(text.find("\n\n\n"), std::string::npos);
  if (!text.empty()) {
    EXPECT_EQ(text.back(), '\n');
  }
}

class TranscriptE2eTest : public E2eTest {
 protected:
  // A run in a pseudo-terminal whose TERM is `term`; `command` is run by the
  // shell in the working directory (to redirect standard output), with the
  // program's path in $TOLVAN.
  bool StartInTerminal(const std::string& command, const std::string& term, int rows = 25,
                       int columns = 80) {
    SessionOptions options = Options({"/bin/sh", "-c", command});
    options.env.push_back("TERM=" + term);
    options.env.push_back(std::string("TOLVAN=") + kProgram);
    options.rows = rows;
    options.columns = columns;
    return Start(options);
  }

  // Every row the terminal shows, trimmed, in order.
  std::vector<std::string> Rows(int rows) const {
    std::vector<std::string> shown;
    for (int row = 1; row <= rows; ++row) shown.push_back(session_->RowText(row));
    return shown;
  }
};

// `setsid tolvan < answers.txt > log.txt`: the sample's whole run, pinned
// line by line (title rows, one line per question, the count once with its
// last value, the report), in UTF-8.
TEST_F(TranscriptE2eTest, WithoutAnyTerminalTheLogReadsLikeTheScreen) {
  Detached ended = RunDetached(run().string(), {Returns(kWholeRun, "\n")});
  ASSERT_EQ(ended.status, 0) << ended.out << ended.err;
  EXPECT_EQ(RunFile(), FileBytes(kExpectedSample));
  EXPECT_EQ(ended.out, FileBytes(kExpectedTranscript));
  ExpectPlainText(ended.out);
  EXPECT_EQ(ended.err, "");

  std::vector<std::string> lines = Lines(ended.out);
  ASSERT_GT(lines.size(), 30u);
  std::string shade;
  for (int i = 0; i < 80; ++i) shade += "\u2592";
  EXPECT_EQ(lines[0], shade);
  EXPECT_EQ(lines[1].rfind("\u2592\u2592\u2592\u2592\u2554\u2550", 0), 0u) << lines[1];
  // The eleven questions follow one another, each on a line of its own.
  auto first = std::find(lines.begin(), lines.end(), PromptShown(1));
  ASSERT_NE(first, lines.end()) << ended.out;
  for (int question = 1; question <= kQuestions; ++question) {
    ASSERT_LT(first + (question - 1), lines.end());
    EXPECT_EQ(*(first + (question - 1)), PromptShown(question));
  }
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "           Line: 106"), 1) << ended.out;
}

// The glyphs follow the locale's character set, as on the screen: outside
// UTF-8 the band and the box are ASCII stand-ins.
TEST_F(TranscriptE2eTest, WithoutUtf8TheTitleIsAscii) {
  Detached ended = RunDetached(run().string(), {Returns(kWholeRun, "\n"), "C"});
  ASSERT_EQ(ended.status, 0) << ended.out << ended.err;
  for (char c : ended.out) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << ended.out;
  std::vector<std::string> lines = Lines(ended.out);
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(80, '#'));
  EXPECT_EQ(lines[1], "####+" + std::string(70, '=') + "+####");
  ExpectPlainText(ended.out);
}

// A rejected answer's message and the question asked again follow in order
// (after "Redo from start" only what the answer input writes, "? ", as on
// the screen); the report of an unhandled failure is one line, and a script
// reads on standard error where the answers ended.
TEST_F(TranscriptE2eTest, RejectionsRedoAndFailuresInOrder) {
  Detached ended = RunDetached(run().string(), {"\n1\n\na,b\n"});
  ASSERT_EQ(ended.status, 255) << ended.out << ended.err;
  ExpectPlainText(ended.out);
  const std::string report =
      "Input past end of file in line No line number in module TOLVAN   at address 0001:0134";
  const std::string expected = PromptShown(1) + " 1\n" +
                               "\n"
                               "Not valid input.\n" +
                               PromptShown(1) + "\n" + PromptShown(2) + " a,b\n" +
                               "\n"
                               "Redo from start\n"
                               "?\n" +
                               report + "\n";
  ASSERT_GE(ended.out.size(), expected.size());
  EXPECT_EQ(ended.out.substr(ended.out.size() - expected.size()), expected) << ended.out;
  EXPECT_EQ(ended.err, "tolvan: the answers ended at question 2 (Input past end of file)\n");
}

// Standard input that is a folder holds no answers: the run says so, and
// why, once the terminal is put back, and ends as a fault does.
TEST_F(TranscriptE2eTest, AnswersFromAFolderCannotBeRead) {
  ASSERT_TRUE(StartInTerminal("exec \"$TOLVAN\" < /", "xterm-256color"));
  EXPECT_EQ(session_->WaitExit(), ExitResult::Exited(255)) << session_->ScreenText();
  // Below the title's pause, on a row of its own, as on every way out but
  // the end sequence.
  EXPECT_EQ(session_->RowText(20), "tolvan: cannot read the answers: Is a directory")
      << session_->ScreenText();
  EXPECT_FALSE(session_->AnyRowHas("Input past end of file")) << session_->ScreenText();
  ExpectModesBack();
}

// Standard error on the same file as standard output gets no second copy.
TEST_F(TranscriptE2eTest, FailuresAreNotRepeatedOnTheSameFile) {
  Detached ended = RunDetached(run().string(), {"\n", "C.UTF-8", true});
  ASSERT_EQ(ended.status, 255) << ended.out;
  EXPECT_EQ(ended.out.find("tolvan: "), std::string::npos) << ended.out;
}

// TERM=dumb in a window smaller than 80x24: no query, no control sequence;
// the terminal's own line editing reads each answer, which it has echoed
// once; the run ends as on a full screen.
TEST_F(TranscriptE2eTest, DumbTerminalGetsTheTranscriptAndItsLines) {
  ASSERT_TRUE(StartInTerminal("exec \"$TOLVAN\"", "dumb", 20, 70));
  ASSERT_TRUE(WaitForAnyRow(kPause)) << session_->ScreenText();
  session_->Send("\r");
  ASSERT_TRUE(WaitForAnyRow(PromptShown(1))) << session_->ScreenText();
  session_->Send("F\r");
  ASSERT_TRUE(WaitForAnyRow(PromptShown(2))) << session_->ScreenText();
  auto rows = Rows(20);
  EXPECT_NE(std::find(rows.begin(), rows.end(), PromptShown(1) + " F"), rows.end())
      << "the answer shows once\n"
      << session_->ScreenText();
  session_->Send(Returns(kQuestions, "\r"));
  EXPECT_EQ(session_->WaitExit(), ExitResult::Exited(0)) << session_->ScreenText();
  EXPECT_EQ(RunFile(), FileBytes(kExpectedSample));
  EXPECT_EQ(session_->RawOutput().find('\x1b'), std::string::npos);
  ExpectModesBack();
}

// Ctrl-C typed at a question of a dumb terminal is the break, as on the full
// screen: "*Break*" on a line of its own below what the terminal shows of
// the typed line, the pause for a key, status 0.
// A dumb terminal, the answers from a file and standard output another:
// the terminal did not echo the answers, so each prompt it shows is
// followed by its answer and a line end. A failure's line for standard
// error stands on a row of its own, and so does the shell's prompt after
// the run.
TEST_F(TranscriptE2eTest, PromptsOfAnswersFromAFileStandOnRowsOfTheirOwn) {
  std::ofstream(run() / "answers") << Returns(kQuestions, "\n") << "C:\\NODIR\\OUT.DIR\n\n";
  ASSERT_TRUE(StartInTerminal("\"$TOLVAN\" < answers > log.txt; printf 'shell>'", "dumb"));
  EXPECT_EQ(session_->WaitExit(), ExitResult::Exited(0)) << session_->ScreenText();
  std::vector<std::string> expected = {kPause};
  for (int question = 1; question <= kQuestions; ++question) {
    expected.push_back(PromptShown(question));
  }
  expected.back() += " C:\\NODIR\\OUT.DIR";
  expected.emplace_back("tolvan: Error 76: Path not found (C:\\NODIR\\OUT.DIR)");
  expected.emplace_back(kPause);
  expected.emplace_back("shell>");
  expected.resize(25);
  EXPECT_EQ(Rows(25), expected) << session_->ScreenText();
  EXPECT_EQ(session_->Cursor().column, 7);
}

TEST_F(TranscriptE2eTest, CtrlCOnADumbTerminalIsTheBreak) {
  ASSERT_TRUE(StartInTerminal("exec \"$TOLVAN\"", "dumb"));
  ASSERT_TRUE(WaitForAnyRow(kPause)) << session_->ScreenText();
  session_->Send("\r");
  ASSERT_TRUE(WaitForAnyRow(PromptShown(1))) << session_->ScreenText();
  session_->Send("ab");
  ASSERT_TRUE(WaitForAnyRow(PromptShown(1) + " ab")) << session_->ScreenText();
  session_->Send("\x03");
  ASSERT_TRUE(WaitForAnyRow("Hit any key to return to system")) << session_->ScreenText();
  const std::vector<std::string> rows = Rows(25);
  const auto broken = std::find(rows.begin(), rows.end(), PromptShown(1) + " ab^C");
  ASSERT_NE(broken, rows.end()) << session_->ScreenText();
  ASSERT_LT(broken + 2, rows.end());
  EXPECT_EQ(*(broken + 1), "*Break*") << session_->ScreenText();
  EXPECT_EQ(*(broken + 2), "Hit any key to return to system") << session_->ScreenText();
  ASSERT_TRUE(session_->WaitForInputWait()) << session_->ScreenText();
  EXPECT_TRUE(session_->Running()) << "the break waits for a key";
  session_->Send("\r");
  EXPECT_EQ(session_->WaitExit(), ExitResult::Exited(0)) << session_->ScreenText();
  ExpectModesBack();
}

// A SIGINT that a process sends stays a termination on a dumb terminal, and
// so does the one the terminal sends while the answers come from a pipe.
TEST_F(TranscriptE2eTest, InterruptSentOrWithPipedAnswersStaysATermination) {
  for (bool piped : {false, true}) {
    SCOPED_TRACE(piped ? "Ctrl-C with piped answers" : "kill -INT");
    SessionOptions options = Options();
    options.env.emplace_back("TERM=dumb");
    if (piped) {
      options.pipedInput = "\n";
      options.keepInputOpen = true;
    }
    ASSERT_TRUE(Start(options));
    if (!piped) session_->Send("\r");
    ASSERT_TRUE(WaitForAnyRow(PromptShown(1))) << session_->ScreenText();
    if (piped) {
      session_->Send("\x03");
    } else {
      session_->Kill(SIGINT);
    }
    EXPECT_EQ(session_->WaitExit(), ExitResult::Signal(SIGINT)) << session_->ScreenText();
    EXPECT_FALSE(session_->AnyRowHas("*Break*")) << session_->ScreenText();
  }
}

// TERM=dumb with standard output redirected: the log gets the transcript
// with the answers, the terminal the prompts.
TEST_F(TranscriptE2eTest, DumbTerminalWithRedirectedOutputStillShowsThePrompts) {
  ASSERT_TRUE(StartInTerminal("exec \"$TOLVAN\" > log.txt", "dumb"));
  ASSERT_TRUE(WaitForAnyRow(kPause)) << session_->ScreenText();
  session_->Send("\r");
  ASSERT_TRUE(WaitForAnyRow(PromptShown(1))) << session_->ScreenText();
  session_->Send("G\r");
  ASSERT_TRUE(WaitForAnyRow("Input file? [G:\\00_Index.txt]?")) << session_->ScreenText();
  session_->Kill(SIGTERM);
  EXPECT_EQ(session_->WaitExit(), ExitResult::Signal(SIGTERM));
  std::string log = RunFile("log.txt");
  ExpectPlainText(log);
  EXPECT_NE(log.find(std::string("\n") + PromptShown(1) + " G\nInput file? [G:\\00_Index.txt]?\n"),
            std::string::npos)
      << log;
  ExpectModesBack();
}

// A capable terminal with standard output redirected: the screen shows the
// whole run as it would without the redirection (the title at its pause,
// every question, "File not found." and its restart, the failure, the
// report), and standard output gets the transcript, the same bytes as a run
// without any terminal. The failures' lines reach standard error, the
// terminal here, only once the terminal is put back.
class RedirectedOutputE2eTest : public TranscriptE2eTest {
 protected:
  // Answers the questions ("" the default); `restart`: Q2's file is
  // missing the first time. Ends with the final pause's Return.
  void Run(const std::vector<std::string>& answers, bool restart, int status) {
    ASSERT_TRUE(StartInTerminal("exec \"$TOLVAN\" > log.txt", "xterm-256color"));
    ASSERT_TRUE(session_->WaitForText(kTitlePauseRow, kPause)) << session_->ScreenText();
    EXPECT_EQ(session_->CellGlyph(1, 1), U'\u2592') << session_->ScreenText();
    session_->Send("\r");
    if (restart) {
      Answer(1, "");
      Answer(2, "F:\\MISSING.TXT");
      AcceptDefaults(3);
      ASSERT_TRUE(session_->WaitForScreen([&] {
        return session_->RowText(11) == "File not found." && session_->RowText(12) == kPause &&
               session_->Cursor().visible;
      })) << session_->ScreenText();
      session_->Send("\r");
    }
    for (int q = 1; q <= kQuestions; ++q) Answer(q, answers[q - 1]);
    ASSERT_TRUE(WaitForAnyRow(status == 0 ? "Finished writing file 'F.DIR'" : "Error 76"))
        << session_->ScreenText();
    ASSERT_TRUE(session_->WaitForScreen([&] {
      return session_->Cursor().visible && session_->RowText(session_->Cursor().row) == kPause;
    })) << session_->ScreenText();
    session_->Send("\r");
    EXPECT_EQ(session_->WaitExit(), ExitResult::Exited(status));
    ExpectModesBack();
    log_ = RunFile("log.txt");
    ExpectPlainText(log_);
  }

  std::string log_;
};

TEST_F(RedirectedOutputE2eTest, NormalRun) {
  Run(std::vector<std::string>(kQuestions, ""), false, 0);
  EXPECT_EQ(log_, FileBytes(kExpectedTranscript));
  EXPECT_EQ(RunFile(), FileBytes(kExpectedSample));
  // The last pause blanks the working area; the shell's prompt comes at its
  // top, not among the run's old rows.
  EXPECT_EQ(session_->RowText(8), "") << session_->ScreenText();
  EXPECT_EQ(session_->Cursor().row, 8);
}

TEST_F(RedirectedOutputE2eTest, RestartThenAFailure) {
  std::vector<std::string> answers(kQuestions, "");
  answers[kQuestions - 1] = "C:\\NODIR\\X.DIR";
  Run(answers, true, 76);
  EXPECT_NE(log_.find("\nFile not found.\nPress <Return> when ready...\n"), std::string::npos)
      << log_;
  EXPECT_NE(log_.find("\nError 76\n"), std::string::npos) << log_;
  // Where the run left the cursor, once the terminal is back.
  EXPECT_EQ(session_->RowText(8), "tolvan: Error 53: File not found (F:\\MISSING.TXT)")
      << session_->ScreenText();
  EXPECT_EQ(session_->RowText(9), "tolvan: Error 76: Path not found (C:\\NODIR\\X.DIR)")
      << session_->ScreenText();
}

}  // namespace
}  // namespace tolvan
