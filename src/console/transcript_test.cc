// Tests of the transcript: the screen's writing as lines of text.
#include "console/transcript.h"

#include <gtest/gtest.h>

#include <string>

#include "console/answer_input.h"
#include "console/screen.h"
#include "kit/console/fake_keys.h"
#include "kit/console/fake_terminal.h"

namespace tolvan {
namespace {

// A screen in memory with its transcript, and the answer input on it.
struct Logged {
  explicit Logged(bool answersEchoed = false)
      : transcript(
            screen, [this](std::string_view bytes) { out.append(bytes); }, GlyphMode::kAscii,
            answersEchoed, [this](std::string_view bytes) { prompts.append(bytes); }) {
    screen.Follow(transcript);
  }
  std::string Close() {
    transcript.Close();
    return out;
  }

  std::string out;
  std::string prompts;
  FakeTerminal terminal;
  Screen screen{terminal};
  Transcript transcript;
  FakeKeys keys;
  AnswerInput input{screen, keys, AnswerModes{}};
};

// The title rows, drawn over one another with cursor moves, go out as the
// screen shows them when the first answer is awaited; a line longer than
// 80 is drawn over two rows there, as the screen draws it.
TEST(TranscriptTest, TitleGoesOutAsItsRowsAtTheFirstWait) {
  Logged run;
  run.screen.ClearScreen();
  run.screen.PutLine(std::string(100, '\xB1'));
  run.screen.MoveCursor(2, 5);
  run.screen.PutText("box");
  run.screen.MoveCursor(5, 1);
  run.screen.PutText("Press <Return> when ready...");
  run.keys.Type("\r");
  run.input.AskAnswerPlain("");
  EXPECT_EQ(run.Close(), std::string(80, '#') + "\n" + std::string(4, '#') + "box" +
                             std::string(13, '#') + "\n\nPress <Return> when ready...\n");
}

// After the title: a count rewritten in place goes out once, with its last
// value; clearing rows that hold text sends them first, and a blank line
// parts them from what follows; text that runs past column 80, or that the
// fit rule moves to the next row, stays one line.
TEST(TranscriptTest, CountInPlaceClearedRowsAndLongLines) {
  Logged run;
  run.keys.Type("\r");
  run.input.AskAnswerPlain("");  // the title's wait, on row 1
  run.screen.MoveCursor(8, 1);
  run.screen.PutLine("Processing file: F:\\00_Index.txt");
  run.screen.PutText("           Line:");
  run.screen.PutNumberLine(0);
  for (int count : {12, 345}) {
    run.screen.MoveCursor(9, 17);
    run.screen.PutNumberLine(count);
  }
  run.screen.ClearRows(8, 24);
  run.screen.PutLine("Finished");
  run.screen.PutLine(std::string(100, 'x'));
  run.screen.PutText(std::string(70, 'y') + " than ");
  run.screen.PutLine("12345");
  EXPECT_EQ(run.Close(), "\nProcessing file: F:\\00_Index.txt\n           Line: 345\n\nFinished\n" +
                             std::string(100, 'x') + "\n" + std::string(70, 'y') + " than 12345\n");
  EXPECT_EQ(run.terminal.RowTrimmed(11), std::string(70, 'y') + " than");
  EXPECT_EQ(run.terminal.RowTrimmed(12), "12345");
}

// Rows that are blank already are cleared without a blank line; blanks
// written over text are text like any other, and clear nothing.
TEST(TranscriptTest, OnlyAClearOfTextPartsTheLines) {
  Logged run;
  run.keys.Type("\r").Type("a\r");
  run.input.AskAnswerPlain("");
  run.screen.MoveCursor(8, 1);
  run.screen.PutLine("one");
  run.screen.ClearRows(12, 24);
  run.screen.MoveCursor(9, 1);
  run.input.AskAnswer("Q");
  run.screen.MoveCursor(8, 1);
  run.screen.PutLine(std::string(10, ' ') + "two");
  EXPECT_EQ(run.Close(), "\none\nQ? a\n          two\n");
}

// A question asked again at its place after a message below it: the lines
// go out in the order written, each question with the answer as typed.
TEST(TranscriptTest, QuestionAskedAgainFollowsItsMessage) {
  Logged run;
  run.keys.Type("\r").Type("12\r").Type("G\r");
  run.input.AskAnswerPlain("");
  run.screen.MoveCursor(8, 1);
  run.input.AskAnswer("Q [F]");
  run.screen.PutLine("");
  run.screen.PutLine("Not valid input.");
  run.screen.MoveCursor(8, 1);
  run.input.AskAnswer("Q [F]");
  EXPECT_EQ(run.Close(), "\nQ [F]? 12\n\nNot valid input.\nQ [F]? G\n");
}

// On a terminal that echoed the line, the answer is not written again; the
// prompt goes out at once, blank and all, for the typist to see; the
// prompts' own sink gets each prompt.
TEST(TranscriptTest, EchoedAnswersAreNotWrittenAgain) {
  Logged run(true);
  run.keys.Type("\r").Type("abc\r");
  run.input.AskAnswerPlain("");
  run.screen.MoveCursor(8, 1);
  run.input.AskAnswer("Q");
  run.transcript.Flush();
  // The empty line before it is the terminal's echo of the first Return.
  EXPECT_EQ(run.out, "Q? ");
  EXPECT_EQ(run.prompts, "Q? ");
}

// After a continue, where the terminal dropped the line being typed, the
// prompt awaited goes to the terminal again on a line of its own (the
// prompts' sink, when the lines go elsewhere), not into the transcript;
// with no answer awaited, nothing.
TEST(TranscriptTest, PromptAgainGoesToTheTerminalOnly) {
  Logged run;
  run.screen.MoveCursor(8, 1);
  run.screen.PutText("Q? ");
  run.screen.BeginAnswer();
  run.transcript.PromptAgain();
  EXPECT_EQ(run.prompts, "Q? \nQ? ");
  run.screen.EndAnswer("a", true);
  run.transcript.PromptAgain();
  EXPECT_EQ(run.prompts, "Q? \nQ? ");
  EXPECT_EQ(run.Close(), "Q? a\n");
}

// Standard output redirected beside a terminal: the screen shows the whole
// run, the editing and the writing, and the transcript gets the writing and
// the answer.
TEST(TranscriptTest, ScreenAndTranscriptBothGetTheWriting) {
  Logged run;
  run.screen.MoveCursor(3, 1);
  run.screen.PutText("label ");
  run.keys.Type("ab\r");
  EXPECT_EQ(run.input.AskAnswer("Q"), "ab");
  EXPECT_EQ(run.terminal.RowTrimmed(3), "label Q? ab");
  EXPECT_EQ(run.screen.row(), 4);
  EXPECT_EQ(run.Close(), "label Q? ab\n");
}

// A break's line ends with "*Break*", and the last line is ended.
TEST(TranscriptTest, BreakEndsTheLastLine) {
  Logged run;
  run.keys.Type("ab").Press(CharKey(3));
  EXPECT_THROW(run.input.AskAnswer("Q"), BreakRequested);
  EXPECT_EQ(run.Close(), "Q? ab*Break*\n");
}

}  // namespace
}  // namespace tolvan
