// End-to-end tests of the run among the shell's ways: the terminal's signal
// keys while the answers are piped, the shell's prompt on its own row after
// every way out but the normal end, a window that shrinks below 80x24, and
// the end of piped answers arriving with a signal.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>

#include "e2e_fixture.h"

namespace tolvan {
namespace {

class AroundShellE2eTest : public E2eTest {
 protected:
  // The run with its answers on a pipe that holds `piped` and stays open.
  bool StartWithAnswersKeptOpen(const std::string& piped) {
    SessionOptions options = Options();
    options.pipedInput = piped;
    options.keepInputOpen = true;
    return Start(options);
  }
};

// With the answers on a pipe that never ends, Ctrl-\ typed at the terminal
// still quits the run; the screen stays a full screen meanwhile.
TEST_F(AroundShellE2eTest, PipedAnswersKeepTheQuitKey) {
  ASSERT_TRUE(StartWithAnswersKeptOpen(""));
  ASSERT_TRUE(session_->WaitForText(kTitlePauseRow, kPause)) << session_->ScreenText();
  session_->Send("\x1c");
  ExpectCleanEnd(ExitResult::Signal(SIGQUIT));
  ExpectCursorAt(20, 1);
}

// Ctrl-C typed at the terminal while the answers come from a pipe is the
// terminal's interrupt, which ends the run as a termination: by SIGINT.
TEST_F(AroundShellE2eTest, PipedAnswersKeepTheInterruptKey) {
  ASSERT_TRUE(StartWithAnswersKeptOpen(""));
  ASSERT_TRUE(session_->WaitForText(kTitlePauseRow, kPause)) << session_->ScreenText();
  session_->Send("\x03");
  ExpectCleanEnd(ExitResult::Signal(SIGINT));
}

// Every way out but the end sequence leaves the terminal's cursor at column
// 1 of the row below the last row written (or the failure told below it on
// standard error, with piped answers), for the shell's prompt; the end
// sequence (the normal end, or the end after "Error" and its number) leaves
// it where the run put it (row 8).
TEST_F(AroundShellE2eTest, ThePromptGetsARowOfItsOwn) {
  struct Case {
    const char* name;
    std::optional<std::string> piped;
    int signal;  // sent at the first question, 0 for none
    std::string keys;
    ExitResult result;
    int row;
  } cases[] = {
      {"SIGTERM at the first question", std::nullopt, SIGTERM, "\rG", ExitResult::Signal(SIGTERM),
       9},
      {"a break with piped keys", std::string("\rab\x03"), 0, "", ExitResult::Exited(0), 9},
      // Row 12 holds the line that tells the failure on standard error.
      {"piped answers that run out", std::string("\r\r"), 0, "", ExitResult::Exited(255), 13},
      {"the normal end", std::nullopt, 0, Returns(kWholeRun, "\r"), ExitResult::Exited(0), 8},
      {"the end sequence after an error", std::nullopt, 0,
       Returns(kQuestions, "\r") + "NODIR\\F.DIR\r\r", ExitResult::Exited(76), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(StartProgram(c.piped));
    if (!c.keys.empty()) {
      ASSERT_TRUE(WaitForPause()) << session_->ScreenText();
      for (char key : c.keys) {
        session_->Send(std::string(1, key));
        session_->Pump(30);
      }
    }
    if (c.signal != 0) {
      ASSERT_TRUE(session_->WaitForText(8, PromptShown(1) + " G"));
      session_->Kill(c.signal);
    }
    ExpectCleanEnd(c.result);
    ExpectCursorAt(c.row, 1);
  }
}

// A window narrowed below 80x24 at a question shows the top-left part of
// the screen, unscrolled and unwrapped, with the notice on its last row;
// keys keep working; widened again, the screen is whole again.
TEST_F(AroundShellE2eTest, NarrowWindowShowsWhatFitsAndTheNotice) {
  ASSERT_TRUE(StartProgram());
  ASSERT_TRUE(WaitForPause()) << session_->ScreenText();
  session_->Send("\r");
  ASSERT_TRUE(WaitForQuestion(1)) << session_->ScreenText();
  session_->Resize(20, 60);
  ASSERT_TRUE(session_->WaitForText(20, kSmallWindowNotice)) << session_->ScreenText();
  std::string band;
  for (int i = 0; i < 60; ++i) band += "\u2592";
  EXPECT_EQ(session_->RowText(1), band) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(2).rfind("\u2592\u2592\u2592\u2592\u2554", 0), 0u);
  EXPECT_EQ(session_->RowText(8), PromptShown(1));
  session_->Send("G");
  ASSERT_TRUE(session_->WaitForText(8, PromptShown(1) + " G")) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(20), kSmallWindowNotice);

  session_->Resize(25, 80);
  ASSERT_TRUE(session_->WaitForScreen([&] {
    return session_->RowText(20).empty() && session_->CellGlyph(2, 77) == U'\u2592';
  })) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(8), PromptShown(1) + " G");
  EXPECT_EQ(session_->CellGlyph(2, 76), U'\u2557');
  session_->Send("\r");
  ASSERT_TRUE(WaitForQuestion(2, 'G')) << session_->ScreenText();
  session_->Kill(SIGTERM);
  ExpectCleanEnd(ExitResult::Signal(SIGTERM));
}

// The end of the piped answers and a signal woken up together: the end is
// 62 (the unhandled report, 255) and not a wait that never ends; when the
// signal is a termination, the termination decides (the run ends by it).
TEST_F(AroundShellE2eTest, EndOfPipedAnswersWithASignal) {
  struct Case {
    const char* name;
    int signal;
    ExitResult result;
  } cases[] = {
      {"a resize", SIGWINCH, ExitResult::Exited(255)},
      {"a termination", SIGTERM, ExitResult::Signal(SIGTERM)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(StartWithAnswersKeptOpen("\r"));
    ASSERT_TRUE(WaitForQuestion(1)) << session_->ScreenText();
    // Stopped, the run sees both at once when it goes on.
    // A continue sent while the stop is still pending would cancel it.
    session_->Kill(SIGSTOP);
    ASSERT_TRUE(session_->WaitForScreen([&] { return session_->child().State() == 'T'; }));
    session_->Kill(c.signal);
    session_->CloseInput();
    session_->Kill(SIGCONT);
    ExpectCleanEnd(c.result);
  }
}

}  // namespace
}  // namespace tolvan
