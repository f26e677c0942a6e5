// End-to-end tests of the console: the driver's scenarios in a pseudo-terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <utility>

#include "e2e_fixture.h"

namespace tolvan {
namespace {

class ConsoleE2eTest : public E2eTest {
 protected:
  // The console driver's `scenario` on a terminal of `rows` x `columns`.
  bool StartScenario(const std::string& scenario, int rows = 25, int columns = 80) {
    SessionOptions options = Options({kDriver, scenario});
    options.rows = rows;
    options.columns = columns;
    return Start(options);
  }

  // The shade scenario has drawn its rows and waits for Return.
  bool WaitForReturnPause() {
    return session_->WaitForScreen(
        [&] { return session_->CellGlyph(6, 80) == U'\u2592' && session_->Cursor().visible; });
  }
};

// Each scenario ends by itself; the screen it leaves is checked.
class ScreenLayoutTest : public ConsoleE2eTest {};

TEST_F(ScreenLayoutTest, ShadeLineFillsSixRowsAndLeavesCursorOnRowSeven) {
  ASSERT_TRUE(StartScenario("shade480"));
  ASSERT_TRUE(WaitForReturnPause()) << session_->ScreenText();
  for (int row = 1; row <= 7; ++row) {
    for (int column = 1; column <= 80; ++column) {
      char32_t expected = row <= 6 ? U'\u2592' : U' ';
      if (session_->CellGlyph(row, column) != expected) {
        ADD_FAILURE() << "cell " << row << "," << column << "\n" << session_->ScreenText();
        return;
      }
    }
  }
  EXPECT_EQ(session_->Cursor().row, 7);
  EXPECT_EQ(session_->Cursor().column, 1);
  session_->Send("\r");
  ExpectCleanEnd(0);
}

TEST_F(ScreenLayoutTest, TextThatDoesNotFitTheRowStartsTheNextRow) {
  ASSERT_TRUE(StartScenario("column75"));
  ExpectCleanEnd(0);
  // Row 3: six bytes at column 75 fill it to column 80.
  EXPECT_EQ(Cells(3, 75, 80), "ABCDEF") << session_->ScreenText();
  EXPECT_EQ(session_->RowText(4), "");
  // Row 5 held six dots at 75 to 80; seven bytes written there go to row 6.
  EXPECT_EQ(Cells(5, 75, 80), "......") << session_->ScreenText();
  EXPECT_EQ(session_->RowText(6), "1234567");
}

TEST_F(ScreenLayoutTest, ColoursShowInPcNumbers) {
  ASSERT_TRUE(StartScenario("colours"));
  ExpectCleanEnd(0);
  struct Row {
    const char* name;
    int row, column, foreground, background;
  } rows[] = {
      {"first of 70 cyan blanks", 1, 1, 0, 3},
      {"last of 70 cyan blanks", 1, 70, 0, 3},
      {"past the blanks", 1, 71, 7, 0},
      {"yellow", 2, 1, 14, 0},
      {"light cyan", 3, 1, 11, 0},
      {"grey again", 4, 1, 7, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(session_->CellForeground(row.row, row.column), row.foreground);
    EXPECT_EQ(session_->CellBackground(row.row, row.column), row.background);
  }
  EXPECT_EQ(session_->RowText(2), "Yellow");
  EXPECT_EQ(session_->RowText(3), "Light cyan");
  EXPECT_EQ(session_->RowText(4), "Grey");
}

// On terminals larger than 80x25 the screen is the top-left 80x25 cells.
TEST_F(ScreenLayoutTest, LargerTerminalUsesItsTopLeftCorner) {
  ASSERT_TRUE(StartScenario("scroll", 30, 100));
  ExpectCleanEnd(0);
  EXPECT_EQ(session_->RowText(23), "last") << session_->ScreenText();
  EXPECT_EQ(session_->RowText(25), "bottom");
  EXPECT_EQ(session_->RowText(26), "");
}

class ConsoleAnswerTest : public ConsoleE2eTest {
 protected:
  void AskAndType(const std::string& keys) {
    ASSERT_TRUE(StartScenario("ask"));
    ASSERT_TRUE(session_->WaitForText(8, PromptShown(1))) << session_->ScreenText();
    session_->Send(keys);
    ASSERT_TRUE(session_->WaitForScreen([&] {
      return session_->Cursor().column == 33 + static_cast<int>(keys.size());
    })) << session_->ScreenText();
  }
};

TEST_F(ConsoleAnswerTest, CursorShowsOnlyWhileAnAnswerIsTyped) {
  AskAndType("ab");
  EXPECT_EQ(session_->RowText(8), Prompt(1) + "ab");
  EXPECT_EQ(session_->Cursor().row, 8);
  EXPECT_TRUE(session_->Cursor().visible);
  EXPECT_EQ(session_->Cursor().shape, CursorInfo::Shape::kUnderline);

  session_->Send("\x1b[2~");  // Ins
  ASSERT_TRUE(session_->WaitForScreen([&] {
    return session_->Cursor().shape == CursorInfo::Shape::kBlock;
  })) << "insert mode shows a block";
  EXPECT_TRUE(session_->Cursor().visible);

  session_->Send("\r");
  ASSERT_TRUE(session_->WaitForText(9, "answer=[ab]")) << session_->ScreenText();
  ASSERT_TRUE(session_->WaitForScreen([&] { return !session_->Cursor().visible; }))
      << "the cursor is hidden again after the answer";
  session_->Send("x");
  ExpectCleanEnd(0);
}

// Keys as a terminal sends them: Left steps back so X overwrites b, Up
// beeps, F5 does nothing at all.
TEST_F(ConsoleAnswerTest, TerminalKeySequencesEditTheLine) {
  AskAndType("ab");
  session_->Send("\x1b[DX\x1b[A\x1b[15~");
  ASSERT_TRUE(session_->WaitForText(8, "? aX")) << session_->ScreenText();
  session_->WaitForQuiet();
  EXPECT_EQ(session_->BellCount(), 1);
  session_->Send("\r");
  ASSERT_TRUE(session_->WaitForText(9, "answer=[aX]")) << session_->ScreenText();
  session_->Send("x");
  ExpectCleanEnd(0);
}

// The terminal is raw while the program runs and put back on every way out.
class TerminalModesTest : public ConsoleE2eTest, public ::testing::WithParamInterface<int> {};

TEST_P(TerminalModesTest, TerminationSignalRestoresTheTerminal) {
  int signal = GetParam();
  ASSERT_TRUE(StartScenario("sleep"));
  ASSERT_TRUE(session_->WaitForText(1, "waiting")) << session_->ScreenText();
  EXPECT_FALSE(session_->TermiosRestored()) << "raw mode while running";
  EXPECT_FALSE(session_->Cursor().visible) << "hidden while output shows";
  session_->Kill(signal);
  ExpectCleanEnd(128 + signal);
  EXPECT_EQ(session_->RowText(1), "waiting");
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalModesTest, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::string(sigabbrev_np(param.param));
                         });

// Ctrl-C and Ctrl-\ outside an answer are keys, not signals; Ctrl-Z, where
// the process cannot stop (it leads its session here), only repaints.
TEST_F(ConsoleE2eTest, BreakKeysOutsideAnAnswerSignalNothing) {
  ASSERT_TRUE(StartScenario("sleep"));
  ASSERT_TRUE(session_->WaitForText(1, "waiting"));
  session_->Send("\x1c\x1a\x03");
  ExpectCleanEnd(0);
}

TEST_F(ConsoleE2eTest, ResizeRepaintsTheScreen) {
  ASSERT_TRUE(StartScenario("shade480"));
  ASSERT_TRUE(WaitForReturnPause()) << session_->ScreenText();
  session_->WipeScreen();
  session_->Resize(30, 100);
  ASSERT_TRUE(session_->WaitForScreen([&] { return session_->CellGlyph(6, 80) == U'\u2592'; }))
      << session_->ScreenText();
  EXPECT_EQ(session_->CellGlyph(1, 1), U'\u2592');
  EXPECT_EQ(session_->CellGlyph(1, 81), U' ');
  session_->Send("\r");
  ExpectCleanEnd(0);
}

// Too small a terminal gets one line on standard error and nothing else.
class SmallTerminalTest : public ConsoleE2eTest,
                          public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(SmallTerminalTest, RefusesWithOneLineAndTouchesNothing) {
  auto [rows, columns] = GetParam();
  ASSERT_TRUE(StartScenario("shade480", rows, columns));
  EXPECT_EQ(session_->WaitExit(), ExitResult::Exited(1));
  ExpectModesBack();
  const std::string& output = session_->RawOutput();
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
  ASSERT_GE(output.size(), 2u);
  EXPECT_EQ(output.find("\r\n"), output.size() - 2) << output;
  EXPECT_NE(output.find("80"), std::string::npos) << output;
  EXPECT_NE(output.find("24"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallTerminalTest,
                         ::testing::Values(std::pair{20, 60}, std::pair{25, 79}, std::pair{23, 80}),
                         [](const auto& param) {
                           return std::to_string(param.param.second) + "x" +
                                  std::to_string(param.param.first);
                         });

// A 24-row terminal is enough: row 25 lives only in the screen's memory.
TEST_F(ConsoleE2eTest, TwentyFourRowsAreEnough) {
  ASSERT_TRUE(StartScenario("scroll", 24, 80));
  ExpectCleanEnd(0);
  EXPECT_EQ(session_->RowText(1), "second") << session_->ScreenText();
  EXPECT_EQ(session_->RowText(23), "last");
}

}  // namespace
}  // namespace tolvan
