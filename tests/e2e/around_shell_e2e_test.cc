// End-to-end tests of the run among the shell's ways: the terminal's signal
// keys while the answers are piped, the shell's prompt on its own row after
// every way out but the normal end, a window that shrinks below 80x24, and
// the end of piped answers arriving with a signal.
#include <signal.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clean_end.h"
#include "kit/temp_folder.h"
#include "program_paths.h"
#include "pty_session.h"

namespace tolvan {
namespace {

constexpr char kPause[] = "Press <Return> when ready...";
constexpr char kFirstQuestion[] = "Enter CD-ROM drive letter? [F]?";

class AroundShellE2eTest : public ::testing::Test {
 protected:
  bool Start(std::optional<std::string> piped = std::nullopt, bool keepOpen = false) {
    SessionOptions options;
    options.argv = {kProgram};
    options.env = {std::string("TOLVAN_DRIVE_F=") + kSampleDir};
    options.cwd = folder_;
    options.pipedInput = std::move(piped);
    options.keepInputOpen = keepOpen;
    return session_->Start(options);
  }

  // The first question waits for its answer on row 8.
  bool WaitForFirstQuestion() {
    return session_->WaitForScreen([&] {
      CursorInfo cursor = session_->Cursor();
      return session_->RowText(8) == kFirstQuestion && cursor.visible && cursor.row == 8;
    });
  }

  bool WaitForTitlePause() { return session_->WaitForText(19, kPause); }

  void ExpectEnd(const ExitResult& result) { ExpectCleanEnd(*session_, result); }

  void ExpectCursorAt(int row, int column) {
    CursorInfo cursor = session_->Cursor();
    EXPECT_EQ(cursor.row, row) << session_->ScreenText();
    EXPECT_EQ(cursor.column, column);
  }

  const TempFolder scratch_{"tolvan-shell"};
  const std::string folder_ = scratch_.str();
  std::unique_ptr<PtySession> session_ = std::make_unique<PtySession>();
};

// With the answers on a pipe that never ends, Ctrl-\ typed at the terminal
// still quits the run; the screen stays a full screen meanwhile.
TEST_F(AroundShellE2eTest, PipedAnswersKeepTheQuitKey) {
  ASSERT_TRUE(Start(std::string(), true));
  ASSERT_TRUE(WaitForTitlePause()) << session_->ScreenText();
  session_->Send("\x1c");
  ExpectEnd(ExitResult::Signal(SIGQUIT));
  ExpectCursorAt(20, 1);
}

// Ctrl-C typed at the terminal while the answers come from a pipe is the
// terminal's interrupt, which ends the run as a termination: by SIGINT.
TEST_F(AroundShellE2eTest, PipedAnswersKeepTheInterruptKey) {
  ASSERT_TRUE(Start(std::string(), true));
  ASSERT_TRUE(WaitForTitlePause()) << session_->ScreenText();
  session_->Send("\x03");
  ExpectEnd(ExitResult::Signal(SIGINT));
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
      {"SIGTERM at the first question", std::nullopt, SIGTERM, "\rG",
       ExitResult::Signal(SIGTERM), 9},
      {"a break with piped keys", std::string("\rab\x03"), 0, "", ExitResult::Exited(0), 9},
      // Row 12 holds the line that tells the failure on standard error.
      {"piped answers that run out", std::string("\r\r"), 0, "", ExitResult::Exited(255), 13},
      {"the normal end", std::nullopt, 0, std::string(13, '\r'), ExitResult::Exited(0), 8},
      {"the end sequence after an error", std::nullopt, 0,
       std::string(11, '\r') + "NODIR\\F.DIR\r\r", ExitResult::Exited(76), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session_ = std::make_unique<PtySession>();
    ASSERT_TRUE(Start(c.piped));
    if (!c.keys.empty()) {
      ASSERT_TRUE(WaitForTitlePause()) << session_->ScreenText();
      for (char key : c.keys) {
        session_->Send(std::string(1, key));
        session_->Pump(30);
      }
    }
    if (c.signal != 0) {
      ASSERT_TRUE(session_->WaitForText(8, std::string(kFirstQuestion) + " G"));
      session_->Kill(c.signal);
    }
    ExpectEnd(c.result);
    ExpectCursorAt(c.row, 1);
  }
}

// A window narrowed below 80x24 at a question shows the top-left part of
// the screen, unscrolled and unwrapped, with the notice on its last row;
// keys keep working; widened again, the screen is whole again.
TEST_F(AroundShellE2eTest, NarrowWindowShowsWhatFitsAndTheNotice) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForTitlePause()) << session_->ScreenText();
  session_->Send("\r");
  ASSERT_TRUE(WaitForFirstQuestion()) << session_->ScreenText();
  session_->Resize(20, 60);
  ASSERT_TRUE(session_->WaitForText(20, "tolvan needs a window of at least 80x24"))
      << session_->ScreenText();
  std::string band;
  for (int i = 0; i < 60; ++i) band += "\u2592";
  EXPECT_EQ(session_->RowText(1), band) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(2).rfind("\u2592\u2592\u2592\u2592\u2554", 0), 0u);
  EXPECT_EQ(session_->RowText(8), kFirstQuestion);
  session_->Send("G");
  ASSERT_TRUE(session_->WaitForText(8, std::string(kFirstQuestion) + " G"))
      << session_->ScreenText();
  EXPECT_EQ(session_->RowText(20), "tolvan needs a window of at least 80x24");

  session_->Resize(25, 80);
  ASSERT_TRUE(session_->WaitForScreen([&] {
    return session_->RowText(20).empty() && session_->CellGlyph(2, 77) == U'\u2592';
  })) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(8), std::string(kFirstQuestion) + " G");
  EXPECT_EQ(session_->CellGlyph(2, 76), U'\u2557');
  session_->Send("\r");
  ASSERT_TRUE(session_->WaitForText(9, "Input file? [G:\\00_Index.txt]?")) << session_->ScreenText();
  session_->Kill(SIGTERM);
  ExpectEnd(ExitResult::Signal(SIGTERM));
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
    session_ = std::make_unique<PtySession>();
    ASSERT_TRUE(Start(std::string("\r"), true));
    ASSERT_TRUE(WaitForFirstQuestion()) << session_->ScreenText();
    // Stopped, the run sees both at once when it goes on.
    // A continue sent while the stop is still pending would cancel it.
    session_->Kill(SIGSTOP);
    ASSERT_TRUE(session_->WaitForScreen([&] { return session_->child().State() == 'T'; }));
    session_->Kill(c.signal);
    session_->CloseInput();
    session_->Kill(SIGCONT);
    ExpectEnd(c.result);
  }
}

}  // namespace
}  // namespace tolvan
