// Tests of the setup dialogue: answer scripts and the settings they give,
// the prompts on their rows, and every rejection with its message.
#include "converter/dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/fake_run.h"

namespace tolvan {
namespace {

std::vector<std::string> Fields(const Settings& s) {
  return {s.driveLetter,     s.indexPath,      s.nameFirstColumn,   s.nameLastColumn,
          s.sizeFirstColumn, s.sizeLastColumn, s.descriptionColumn, s.initPath,
          s.filebaseNumber,  s.areaLetter,     s.outputPath};
}

// The prompt of question `number` (1 to 11) with the default drive letter.
std::string Prompt(int number) {
  const char* const prompts[] = {
      "Enter CD-ROM drive letter? [F]",
      "Input file? [F:\\00_Index.txt]",
      "Enter column number which starts file name? [1]",
      "Enter ending column number for file name? [12]",
      "Enter starting column number of file size? [14]",
      "Enter ending column number for file size? [22]",
      "Enter starting column number for description? [33]",
      R"(Enter INIT path? [D:\MAGNUM\PGM_DIR\MBBSINIT.1])",
      "Enter filebase? [2]",
      "Enter starting filebase area letter? [A]",
      "Output file? [F.DIR]",
  };
  return prompts[number - 1];
}

// RunDialogue; a dialogue that asks for more answers than were scripted
// fails the test instead of ending it.
void RunScripted(FakeRun& run, Settings& settings) {
  // ADD_FAILURE does not stop the test, so the caller goes on with whatever fields were filled
  // before the script ran out.
  try {
    RunDialogue(run.screen, run.input, settings);
  } catch (const ScriptEnded&) {
    ADD_FAILURE() << "the dialogue asked for more answers than scripted";
  }
}

// Runs the dialogue with one answer per question (more where a question is
// asked again); fails when the answers do not end the dialogue exactly.
Settings Answered(FakeRun& run, const std::vector<std::string>& answers) {
  for (const std::string& answer : answers) run.Answer(answer);
  Settings settings;
  settings.driveLetter = "stale";  // a restart overwrites every field
  RunScripted(run, settings);
  // Too few answers show up in RunScripted, too many show up here; together they pin the number of
  // times the dialogue asks.
  EXPECT_EQ(run.keys.keysLeft(), 0u) << "answers left over";
  return settings;
}

TEST(DialogueTest, AnswerScriptsFillTheSettings) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"Return to every question",
       std::vector<std::string>(11, ""),
       {"F", "F:\\00_Index.txt", "1", "12", "14", "22", "33", R"(D:\MAGNUM\PGM_DIR\MBBSINIT.1)",
        "2", "A", "F.DIR"}},
      {"drive g: the index and output defaults follow it",
       {"g", "", "", "", "", "", "", "", "", "", ""},
       {"G", "G:\\00_Index.txt", "1", "12", "14", "22", "33", R"(D:\MAGNUM\PGM_DIR\MBBSINIT.1)",
        "2", "A", "G.DIR"}},
      {"every answer given; the column checks use the earlier answers",
       {"hello", "X:\\idx.txt", "5", "17", "20", "29", "40", "C:\\INIT.1", "7", "zebra", "out.dir"},
       {"H", "X:\\idx.txt", "5", "17", "20", "29", "40", "C:\\INIT.1", "7", "Z", "out.dir"}},
      {"quoted blanks kept as returned or trimmed, field by field",
       {R"(" k")", R"(" X:\A.TXT ")", R"(" 5")", R"("6 ")", R"(" 14")", R"(" 23 ")", R"(" 40 ")",
        R"(" C:\I ")", R"(" 3")", R"(" b ")", R"(" o.dir ")"},
       {"K", "X:\\A.TXT", " 5", "6 ", " 14", "23", "40", " C:\\I ", " 3", "B", "o.dir"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRun run;
    EXPECT_EQ(Fields(Answered(run, c.answers)), c.fields);
  }
}

TEST(DialogueTest, QuestionsOnRowsEightToEighteen) {
  FakeRun run;
  Answered(run, {"g", "", "", "", "", "", "", "", "", "", ""});
  const ScreenRows rows = run.Rows();
  // Question n stands on row 7 + n. The question mark after the bracket is not part of the
  // question's own text, and only question 1 has an echoed answer, since the others get a bare
  // Return.
  for (int number = 1; number <= 11; ++number) {
    std::string expected = Prompt(number) + "?";
    if (number == 1) expected += " g";
    if (number == 2) expected = "Input file? [G:\\00_Index.txt]?";
    if (number == 11) expected = "Output file? [G.DIR]?";
    EXPECT_EQ(rows[7 + number], expected) << "question " << number;
  }
  // The raw row text still has the blank after the question mark, which the expected rows above do
  // without. The 31 characters are 29 of prompt and the "? ".
  EXPECT_EQ(run.terminal.RowText(9).substr(0, 31), "Input file? [G:\\00_Index.txt]? ");
  EXPECT_EQ(rows[19], "");
  // The last question is on row 18, so its answer leaves the cursor one row further down.
  EXPECT_EQ(run.screen.row(), 19);
}

TEST(DialogueTest, SingleAnswersAccepted) {
  struct Case {
    int question;
    const char* answer;
    const char* kept;
    std::vector<std::string> later = {};  // answers to the next questions
  };
  const Case cases[] = {
      {3, "80", "80", {"92"}},       {3, "1", "1"},     {4, "2", "2"},   {4, "13", "13"},
      {5, "80", "80", {"89", "90"}}, {6, "15", "15"},   {6, "23", "23"}, {7, "23", "23"},
      {7, "9999", "9999"},           {9, "255", "255"}, {9, "1", "1"},   {10, " b ", "B"},
      {10, "\" b \"", "B"},          {1, "Z", "Z"},     {1, "a", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.question) + " <- '" + c.answer + "'");
    FakeRun run;
    std::vector<std::string> answers(11, "");
    answers[c.question - 1] = c.answer;
    for (std::size_t i = 0; i < c.later.size(); ++i) answers[c.question + i] = c.later[i];
    const std::vector<std::string> fields = Fields(Answered(run, answers));
    EXPECT_EQ(fields[c.question - 1], c.kept);
  }
}

TEST(DialogueTest, RejectedAnswersShowTheirMessageAndAskAgain) {
  struct Case {
    int question;
    const char* rejected;
    const char* message;
    const char* accepted;  // the next answer, taken
    const char* kept;
    std::vector<std::string> before = {};  // answers to the earlier questions
  };
  const char* const range80 = "Input out of range (use 1 thru 80).";
  const char* const range = "Input out of range.";
  // The bounds move with the earlier answers: 18 fails after a first column of 5, because 5 + 12
  // is 17. Each accepted answer must also leave the later defaults valid, since the remaining
  // questions are answered with Return alone.
  const Case cases[] = {
      {1, "7", "Not valid input.", "", "F"},
      {3, "0", range80, "10", "10"},
      {3, "81", range80, "", "1"},
      {3, "abc", range80, "2", "2"},
      {3, "1e999", range80, "3", "3"},  // the number overflows
      {3, "5.5%", range80, "5", "5"},   // a type mark that does not fit
      {4, "1", range, "2", "2"},
      {4, "14", range, "13", "13"},
      {4, "18", range, "17", "17", {"", "", "5"}},
      {5, "81", range80, "", "14"},
      {5, "abc", range80, "15", "15"},
      {6, "14", range, "15", "15"},
      {6, "24", range, "23", "23"},
      {6, "abc", range, "", "22"},
      {7, "22", "Must be greater than 22.", "23", "23"},
      {7, "20", "Must be greater than 20.", "21", "21", {"", "", "", "", "", "20"}},
      {9, "256", "Input out of range (use 1 thru 255).", "255", "255"},
      {9, "0", "Input out of range (use 1 thru 255).", "", "2"},
      {9, "1e999", "Input out of range (use 1 thru 255).", "", "2"},
      {10, "1", "Input out of range (use A thru Z).", "b", "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.question) + " <- '" + c.rejected + "'");
    FakeRun run;
    int cursorRow = 0;
    int cursorColumn = 0;
    // The screen and cursor are captured while the dialogue waits for the second answer;
    // afterwards the later questions would have written over the message.
    run.keys.onWait = [&] {
      run.waits.push_back(run.Rows());
      cursorRow = run.terminal.cursorRow;
      cursorColumn = run.terminal.cursorColumn;
    };
    std::vector<std::string> before = c.before;
    // Earlier questions without a given answer get an empty one and so take their defaults.
    before.resize(c.question - 1, "");
    for (const std::string& answer : before) run.Answer(answer);
    // The rejected and the accepted answer both go to the same question, which leaves 11 -
    // c.question to finish. For question 4 that is three answers before, two here and seven
    // Returns.
    run.Answer(c.rejected).Wait().Answer(c.accepted).Returns(11 - c.question);
    Settings settings;
    RunScripted(run, settings);
    EXPECT_EQ(run.keys.keysLeft(), 0u);
    EXPECT_EQ(Fields(settings)[c.question - 1], c.kept);

    // This has to stop the test on failure, because the next line reads the first capture.
    ASSERT_EQ(run.waits.size(), 1u);
    const ScreenRows& shown = run.waits[0];
    const int row = 7 + c.question;
    const std::string prompt = Prompt(c.question);
    EXPECT_EQ(shown[row + 2], c.message);
    EXPECT_EQ(shown[row + 1], "");
    // Asked again over its own row; the rejected answer still to the right.
    EXPECT_EQ(shown[row], prompt + "? " + c.rejected);
    EXPECT_EQ(cursorRow, row);
    // Columns count from 1 and "? " follows the prompt, so the 30 characters of question 1 put the
    // cursor in column 33.
    EXPECT_EQ(cursorColumn, static_cast<int>(prompt.size()) + 3);
  }
}

// The letter checks compare texts: byte by byte as unsigned values, the
// empty text below every other one.
TEST(DialogueTest, LettersOutsideAToZRejected) {
  // A quoted blank leaves no letter: the empty text is below "A".
  for (const char* answer : {"@", "[", "7", "`", "{", "\x80", "\xC7", "\xFF", "\" \""}) {
    SCOPED_TRACE(answer);
    FakeRun run;
    // The same answer is tried on both letter questions. After the first rejection an empty answer
    // settles question 1, eight Returns pass questions 2 to 9, and the last two settle question 10
    // after its rejection and then question 11.
    run.Answer(answer).Wait().Answer("").Returns(8).Answer(answer).Wait().Returns(2);
    Settings settings;
    RunScripted(run, settings);
    EXPECT_EQ(run.keys.keysLeft(), 0u);
    ASSERT_EQ(run.waits.size(), 2u);
    // Messages appear two rows below their question: row 10 for question 1 on row 8, row 19 for
    // question 10 on row 17.
    EXPECT_EQ(run.waits[0][10], "Not valid input.");
    EXPECT_EQ(run.waits[1][19], "Input out of range (use A thru Z).");
    // The dialogue stores an answer before checking it, so these also show that the default has
    // replaced the rejected text.
    EXPECT_EQ(settings.driveLetter, "F");
    EXPECT_EQ(settings.areaLetter, "A");
  }
}

}  // namespace
}  // namespace tolvan
