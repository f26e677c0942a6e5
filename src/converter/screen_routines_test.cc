// Tests of the routines of the run's ends: the final wait of a break, at
// the terminal and elsewhere.
#include "converter/screen_routines.h"

#include <gtest/gtest.h>

#include <string>

#include "console/answer_input.h"
#include "console/screen.h"
#include "kit/console/fake_keys.h"
#include "kit/console/fake_terminal.h"

namespace tolvan {
namespace {

class ScreenRoutinesTest : public ::testing::Test {
 protected:
  FakeTerminal terminal_;
  Screen screen_{terminal_};
  FakeKeys keys_;
  AnswerModes hooks_;
};

TEST_F(ScreenRoutinesTest, BreakAtTheTerminal) {
  hooks_.bothTerminals = true;
  // The message reaches the terminal before the half-second pause.
  int pauses = 0;
  hooks_.pause = [&] {
    ++pauses;
    EXPECT_EQ(keys_.screensSent(), 1);
    EXPECT_EQ(terminal_.RowTrimmed(9), "Hit any key to return to system");
  };
  screen_.MoveCursor(8, 1);
  keys_.Type("ab").Press(SpecialKey(KeyCode::kHome)).Press(CharKey(3)).Type("zz");
  keys_.Pause().Type("k");
  AnswerInput input(screen_, keys_, hooks_);
  EXPECT_THROW(input.AskAnswer("Enter CD-ROM drive letter? [F]"), BreakRequested);
  EXPECT_EQ(terminal_.RowTrimmed(8), "Enter CD-ROM drive letter? [F]? ab*Break*");
  // The caller closes its files before the break's last wait.
  EXPECT_EQ(terminal_.RowTrimmed(9), "");
  EXPECT_EQ(keys_.keysLeft(), 1u);

  FinishBreak(screen_, input);
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(terminal_.RowTrimmed(9), "Hit any key to return to system");
  EXPECT_EQ(screen_.row(), 10);
  EXPECT_EQ(keys_.discards(), 2);
  EXPECT_EQ(keys_.keysLeft(), 0u);  // "zz" dropped, "k" was the key awaited
}

TEST_F(ScreenRoutinesTest, BreakEndsTheRunWhenTheKeyboardGoesDuringItsWait) {
  hooks_.bothTerminals = true;
  hooks_.pause = [] {};
  // The keys end (failure 62) once the script has none left, as a terminal
  // that has gone away.
  FakeKeys keys(ScriptEnd::kEndOfInput);
  keys.Type("ab").Press(CharKey(3));
  AnswerInput input(screen_, keys, hooks_);
  EXPECT_THROW(input.AskAnswerPlain(""), BreakRequested);
  EXPECT_NO_THROW(FinishBreak(screen_, input));
  EXPECT_EQ(terminal_.RowTrimmed(2), "Hit any key to return to system");
}

TEST_F(ScreenRoutinesTest, BreakWithoutTerminalsEndsAfterTheText) {
  for (Key breakKey : {CharKey(3), SpecialKey(KeyCode::kBreak)}) {
    SCOPED_TRACE(KeyCodeName(breakKey.code));
    FakeTerminal terminal;
    Screen screen(terminal);
    FakeKeys keys;
    keys.Type("abc").Press(breakKey).Type("zz").Pause().Type("k");
    AnswerInput input(screen, keys, hooks_);
    EXPECT_THROW(input.AskAnswerPlain(""), BreakRequested);
    FinishBreak(screen_, input);
    EXPECT_EQ(terminal.RowTrimmed(1), "abc*Break*");
    EXPECT_EQ(terminal.RowTrimmed(2), "");
    EXPECT_EQ(keys.keysLeft(), 1u);
    EXPECT_FALSE(terminal.cursorVisible);
  }
}

}  // namespace
}  // namespace tolvan
