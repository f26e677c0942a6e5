// Tests of the line editor against a scripted keyboard and a terminal kept
// in memory.
#include "console/answer_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "console/screen.h"
#include "kit/console/fake_keys.h"
#include "kit/console/fake_terminal.h"

namespace tolvan {
namespace {

// The editor ends a line on character 13 alone. The same byte pressed as a glyph, GlyphKey(13), is
// refused with a beep instead.
constexpr Key kEnterKey = CharKey(13);

// Holds one terminal, screen and scripted keyboard per test. Tests that need a clean set for each
// row of a table build an Editor instead, so that beeps, scrolls and leftover text of one case
// cannot reach the next.
class AnswerInputTest : public ::testing::Test {
 protected:
  // The input keeps references to screen_ and keys_ but takes modes_ by value, so a change to
  // modes_ after this call does not reach it.
  AnswerInput MakeInput() { return AnswerInput(screen_, keys_, modes_); }

  /// The cursor where the editor waits for its next key, and its shape.
  struct Wait {
    int row;
    int column;
    bool visible;
    CursorShape shape;
  };
  // The editor places and shows its cursor before it reads a key that is not there yet, so the
  // hook sees the cursor as a user would. Scripts put a Pause() wherever they want an entry in
  // waits_. Call this before asking.
  void RecordWaits() {
    keys_.onWait = [this] {
      waits_.push_back({terminal_.cursorRow, terminal_.cursorColumn, terminal_.cursorVisible,
                        terminal_.cursorShape});
    };
  }

  /// The rows from `first` on, trailing blanks removed, are `rows`.
  void ExpectRows(int first, const std::vector<std::string>& rows) {
    // Rows after the last one listed are not looked at, so a test that cares about text further
    // down must list those rows too.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const int row = first + static_cast<int>(i);
      EXPECT_EQ(terminal_.RowTrimmed(row), rows[i]) << "row " << row;
    }
  }
  // Compares the position the screen keeps for itself. What the terminal was told is in
  // terminal_.cursorRow and terminal_.cursorColumn.
  void ExpectCursorAt(int row, int column) {
    EXPECT_EQ(screen_.row(), row);
    EXPECT_EQ(screen_.column(), column);
  }

  /// A terminal, screen, keyboard and editor of their own, for one case of
  /// a table.
  struct Editor {
    // Members are built in the order they are declared: screen needs terminal, and input binds to
    // screen and keys, so input has to stay last.
    explicit Editor(const AnswerModes& hooks) : input(screen, keys, hooks) {}
    FakeTerminal terminal;
    Screen screen{terminal};
    FakeKeys keys;
    AnswerInput input;
  };

  FakeTerminal terminal_;
  // Built from terminal_, so it must stay declared after it.
  Screen screen_{terminal_};
  FakeKeys keys_;
  AnswerModes modes_;
  std::vector<Wait> waits_;
};

// Cases that differ only in the keys pressed after typing: the answer, and
// how many beeps.
TEST_F(AnswerInputTest, EditingKeys) {
  using K = KeyCode;
  struct Case {
    const char* name;
    std::vector<Key> keys;  // pressed between "typed" and "then"
    const char* typed;
    const char* then;
    const char* answer;
    // Left out of a case, it expects silence: ignored keys such as F1 and Ctrl-T must not beep.
    int beeps = 0;
  };
  const Key home = SpecialKey(K::kHome);
  const Key ins = SpecialKey(K::kIns);
  const Key left = SpecialKey(K::kLeft);
  const Key right = SpecialKey(K::kRight);
  const Key wordLeft = SpecialKey(K::kCtrlLeft);
  const Key wordRight = SpecialKey(K::kCtrlRight);
  // The text typed last tells the mode apart. In "Del keeps insert mode", Home, Ins and Del leave
  // "bc" with position 0, and X gives "Xbc"; overwriting would give "Xc". In "Tab in insert mode",
  // Left puts the position at 1, Tab inserts 8 - 1 = 7 blanks, and x lands at 8, before the b. The
  // glyph answer is split before its final "b" because a hex escape would take that letter as one
  // more digit.
  const Case cases[] = {
      {"Backspace", {CharKey(8)}, "abc", "", "ab"},
      {"Backspace at 0 removes the character there", {home, CharKey(8)}, "abc", "", "bc"},
      {"Backspace at 0 of the empty line", {CharKey(8)}, "", "x", "x"},
      {"overwrite at Home", {home}, "abc", "X", "Xbc"},
      {"Ins inserts", {home, ins}, "abc", "X", "Xabc"},
      {"Ctrl-R inserts", {home, CharKey(18)}, "abc", "X", "Xabc"},
      {"Ins twice overwrites", {home, ins, ins}, "abc", "X", "Xbc"},
      {"Left ends insert mode", {home, right, ins, left}, "abc", "X", "Xbc"},
      {"Right ends insert mode", {home, ins, right}, "abc", "X", "aXc"},
      {"Ctrl-J ends insert mode", {home, ins, CharKey(10)}, "abc", "X", "Xbc"},
      {"F1 keeps insert mode, silently",
       {home, ins, SpecialKey(K::kFunction, 1)},
       "abc",
       "X",
       "Xabc"},
      {"Up keeps insert mode, beeps", {home, ins, SpecialKey(K::kUp)}, "abc", "X", "Xabc", 1},
      {"Del keeps insert mode", {home, ins, SpecialKey(K::kDel)}, "abc", "X", "Xbc"},
      {"Del at the end", {SpecialKey(K::kDel)}, "abc", "", "abc"},
      {"Right at the end types a blank", {right}, "abc", "x", "abc x"},
      {"Ctrl-\\ is Right", {CharKey(28)}, "abc", "x", "abc x"},
      {"Ctrl-] is Left", {CharKey(29)}, "abc", "X", "abX"},
      {"Left at 0", {home, left}, "abc", "X", "Xbc"},
      {"Ctrl-K is Home, Ctrl-N End", {CharKey(11), CharKey(14)}, "abc", "d", "abcd"},
      {"End after Home", {home, SpecialKey(K::kEnd)}, "abc", "d", "abcd"},
      {"Ctrl-End removes to the end", {left, left, SpecialKey(K::kCtrlEnd)}, "abc", "", "a"},
      {"Ctrl-E removes to the end", {home, CharKey(5)}, "abc", "z", "z"},
      {"Esc empties the line", {CharKey(27)}, "abc", "d", "d"},
      {"Ctrl-U empties the line", {left, CharKey(21)}, "abc", "d", "d"},
      {"Tab to the next multiple of 8", {CharKey(9)}, "ab", "x", "ab      x"},
      {"Tab at a multiple of 8 types 8", {CharKey(9)}, "abcdefgh", "x", "abcdefgh        x"},
      {"Tab in insert mode", {left, ins, CharKey(9)}, "ab", "x", "a       xb"},
      {"Tab overwrites", {home, CharKey(9)}, "abcdefghij", "", "ij"},
      {"word left from the end", {wordLeft}, "foo bar-baz", "X", "foo bar-Xaz"},
      {"word left twice", {wordLeft, wordLeft}, "foo bar-baz", "X", "foo Xar-baz"},
      {"capitals and digits make words", {wordLeft}, "ab ZZ", "X", "ab XZ"},
      {"Ctrl-T keeps the line and insert mode", {home, ins, CharKey(20)}, "abc", "X", "Xabc"},
      {"digits make words", {wordLeft}, "ab 99", "X", "ab X9"},
      {"word left over separators",
       {wordLeft, wordLeft, wordLeft, wordLeft},
       "foo bar-baz",
       "X",
       "Xoo bar-baz"},
      {"word right", {home, wordRight}, "foo bar-baz", "X", "foo Xar-baz"},
      {"word right to the end",
       {home, wordRight, wordRight, wordRight},
       "foo bar-baz",
       "X",
       "foo bar-bazX"},
      {"Ctrl-B and Ctrl-F", {CharKey(2), CharKey(2), CharKey(6)}, "a1 b2 c3", "X", "a1 b2 X3"},
      {"word left ends insert mode", {ins, wordLeft}, "ab cd", "X", "ab Xd"},
      {"control characters are typed, the end-of-file mark is not",
       {},
       "a\001b\032\031",
       "",
       "a\001b\031"},
      {"glyphs typed as characters are not control keys",
       {GlyphKey(21), GlyphKey(20), GlyphKey(27), GlyphKey(3), GlyphKey(24), GlyphKey(5)},
       "a",
       "b",
       "a\x15\x14\x1b\x03\x18\x05"
       "b"},
      {"glyphs the screen would act on, and the end-of-file mark, are refused",
       {GlyphKey(7), GlyphKey(9), GlyphKey(10), GlyphKey(11), GlyphKey(12), GlyphKey(13),
        GlyphKey(26), GlyphKey(28), GlyphKey(29), GlyphKey(30), GlyphKey(31)},
       "abc",
       "",
       "abc",
       11},
      {"Ctrl-T changes nothing", {CharKey(20)}, "abc", "", "abc"},
      {"F5 changes nothing, silently", {SpecialKey(K::kFunction, 5)}, "abc", "", "abc"},
      {"keys without a character beep",
       {SpecialKey(K::kDown), SpecialKey(K::kPageUp), SpecialKey(K::kCtrlHome),
        SpecialKey(K::kCtrlPageDown), SpecialKey(K::kShiftTab), SpecialKey(K::kAlt, 'x'),
        SpecialKey(K::kOther), CharKey(7), CharKey(12), CharKey(30), CharKey(31), CharKey(0)},
       "abc",
       "",
       "abc",
       12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e(modes_);
    e.keys.Type(c.typed);
    for (const Key& key : c.keys) e.keys.Press(key);
    // Enter comes last in each script. Characters still pending are entered into the line before
    // Enter is acted on, so "then" needs no pause after it.
    e.keys.Type(c.then).Press(kEnterKey);
    EXPECT_EQ(e.input.AskAnswerPlain(""), c.answer);
    EXPECT_EQ(e.terminal.beeps, c.beeps);
    // An Enter taken too early, or a key that was not read, would leave keys behind even where the
    // answer happens to match.
    EXPECT_EQ(e.keys.keysLeft(), 0u);
  }
}

// Ctrl-E and Ctrl-End leave the edit position at the end of the line, where
// both modes type alike: the cursor's shape is what shows the mode.
TEST_F(AnswerInputTest, RemovingToTheEndLeavesInsertMode) {
  // With "abc", Left and Ins, the position is 2 in insert mode, and the first pause sees a block
  // cursor. Removing to the end leaves "ab" in overwrite mode, and the second pause sees an
  // underline. The x then gives "abx" in either mode.
  for (Key removeToEnd : {CharKey(5), SpecialKey(KeyCode::kCtrlEnd)}) {
    SCOPED_TRACE(KeyCodeName(removeToEnd.code));
    Editor e(modes_);
    std::vector<CursorShape> shapes;
    e.keys.onWait = [&] { shapes.push_back(e.terminal.cursorShape); };
    e.keys.Type("abc").Press(SpecialKey(KeyCode::kLeft)).Press(SpecialKey(KeyCode::kIns));
    e.keys.Pause().Press(removeToEnd).Pause().Type("x").Press(kEnterKey);
    EXPECT_EQ(e.input.AskAnswerPlain(""), "abx");
    // Fatal on purpose, since the lines below index into the vector.
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0], CursorShape::kBlock);
    EXPECT_EQ(shapes[1], CursorShape::kUnderline);
  }
}

TEST_F(AnswerInputTest, PromptAndQuestionMark) {
  // The prompt starts at the cursor, in column 5, hence the four blanks before "Name" in the
  // expected row.
  screen_.MoveCursor(3, 5);
  keys_.Type("abc").Press(kEnterKey);
  auto input = MakeInput();
  EXPECT_EQ(input.AskAnswer("Name"), "abc");
  ExpectRows(3, {"    Name? abc"});
  ExpectCursorAt(4, 1);

  // The cursor is not moved between questions: each Enter leaves it in column 1 of the next row,
  // so the answers land on rows 3, 4 and 5.
  keys_.Type("x").Press(kEnterKey);
  EXPECT_EQ(input.AskAnswer(""), "x");
  EXPECT_EQ(terminal_.RowTrimmed(4), "? x");

  keys_.Type("y").Press(kEnterKey);
  EXPECT_EQ(input.AskAnswerPlain(""), "y");
  EXPECT_EQ(terminal_.RowTrimmed(5), "y");
  EXPECT_FALSE(terminal_.cursorVisible);
}

TEST_F(AnswerInputTest, PromptIsNotMovedToTheNextRow) {
  screen_.MoveCursor(2, 70);
  keys_.Type("ab").Press(kEnterKey);
  auto input = MakeInput();
  // From column 70, 11 of the 13 characters fit up to column 80. "BC" wraps to row 3 and the
  // answer is edited from column 3 there.
  input.AskAnswerPlain("0123456789ABC");
  EXPECT_EQ(terminal_.RowText(2).substr(69), "0123456789A");
  EXPECT_EQ(terminal_.RowTrimmed(3), "BCab");
}

TEST_F(AnswerInputTest, PromptFillingColumn80StartsTheLineOnTheNextRow) {
  struct Case {
    int row;
    int lineRow;    // where the answer shows
    int promptRow;  // where the prompt ends up
    int rowAfter;
  };
  // The 78 letters and "? " fill all 80 columns, so the editor moves to the next row before it
  // starts. From row 24 that scrolls once and Enter scrolls again: the prompt ends on row 22 and
  // the answer on row 23.
  for (const Case& c : {Case{5, 6, 5, 7}, Case{24, 23, 22, 24}}) {
    SCOPED_TRACE("prompt on row " + std::to_string(c.row));
    Editor e(modes_);
    e.terminal.Scribble('.');
    e.keys.Type("ab").Press(kEnterKey);
    e.screen.MoveCursor(c.row, 1);
    EXPECT_EQ(e.input.AskAnswer(std::string(78, 'p')), "ab");
    EXPECT_EQ(e.terminal.RowText(c.promptRow), std::string(78, 'p') + "? ");
    // Just two cells are compared, because the redraw writes the cells of the line and leaves the
    // scribbled dots after them alone.
    EXPECT_EQ(e.terminal.RowText(c.lineRow).substr(0, 2), "ab");
    EXPECT_EQ(e.screen.row(), c.rowAfter);
  }
}

TEST_F(AnswerInputTest, RedrawBlanksOnlyCellsTheLineNoLongerCovers) {
  terminal_.Scribble('X');
  screen_.MoveCursor(2, 1);
  // Each Backspace makes the line one shorter than what was drawn, so each redraw blanks one cell.
  // Columns 4 to 6 end up blank and the X in column 7 stays.
  keys_.Type("abcdef").Press(CharKey(8)).Press(CharKey(8)).Press(CharKey(8));
  keys_.Press(kEnterKey);
  auto input = MakeInput();
  EXPECT_EQ(input.AskAnswerPlain(""), "abc");
  EXPECT_EQ(terminal_.RowText(2), "abc   " + std::string(74, 'X'));
  EXPECT_EQ(terminal_.RowText(3), std::string(80, 'X'));
}

TEST_F(AnswerInputTest, QuestionAskedAgainKeepsTheOldAnswerVisible) {
  screen_.MoveCursor(3, 1);
  screen_.PutText("Q? old answer");
  auto input = MakeInput();
  screen_.MoveCursor(3, 1);
  // An empty line equals the empty text drawn at the start of an edit, so the redraw has nothing
  // to write and the old text stays. In the second round "n" covers the "o" alone.
  keys_.Press(kEnterKey);
  EXPECT_EQ(input.AskAnswer("Q"), "");
  EXPECT_EQ(terminal_.RowTrimmed(3), "Q? old answer");

  screen_.MoveCursor(3, 1);
  keys_.Type("n").Press(kEnterKey);
  EXPECT_EQ(input.AskAnswer("Q"), "n");
  EXPECT_EQ(terminal_.RowTrimmed(3), "Q? nld answer");
}

TEST_F(AnswerInputTest, LineWrapsAndScrollsAndTheEditorFollowsIt) {
  screen_.MoveCursor(25, 1);
  screen_.PutText("row 25");
  screen_.MoveCursor(1, 1);
  screen_.PutText("top");
  // Columns 75 to 80 take "012345", and "6789" wraps below row 24, which scrolls the text window
  // by one and leaves row 25 in place. Home must then find position 0 on row 23: the start row 24
  // less the one scroll since.
  screen_.MoveCursor(24, 75);
  keys_.Type("0123456789").Press(SpecialKey(KeyCode::kHome)).Type("X");
  keys_.Press(kEnterKey);
  auto input = MakeInput();
  EXPECT_EQ(input.AskAnswerPlain(""), "X123456789");
  EXPECT_EQ(screen_.scrollCount(), 1u);
  EXPECT_EQ(terminal_.RowText(23).substr(74), "X12345");
  ExpectRows(24, {"6789", "row 25"});
  EXPECT_EQ(terminal_.RowTrimmed(1), "");
  // Enter counts the line end from the edit position's row (23).
  ExpectCursorAt(24, 1);
}

TEST_F(AnswerInputTest, MovesLeftFromColumn1ReachTheRowAbove) {
  // "abc" fills columns 78 to 80 and "de" goes to row 6. Position 3 is therefore column 1 of row
  // 6, and position 2 is column 80 of row 5.
  screen_.MoveCursor(5, 78);
  RecordWaits();
  keys_.Type("abcde").Pause().Press(SpecialKey(KeyCode::kLeft));
  keys_.Press(SpecialKey(KeyCode::kLeft)).Pause().Press(SpecialKey(KeyCode::kLeft));
  keys_.Pause().Press(kEnterKey);
  auto input = MakeInput();
  input.AskAnswerPlain("");
  ASSERT_EQ(waits_.size(), 3u);
  EXPECT_EQ(waits_[0].row, 6);
  EXPECT_EQ(waits_[0].column, 3);
  EXPECT_EQ(waits_[1].row, 6);
  EXPECT_EQ(waits_[1].column, 1);
  EXPECT_EQ(waits_[2].row, 5);
  EXPECT_EQ(waits_[2].column, 80);
  // Enter counts from the row of the edit position, so the cursor ends on row 6 although "de"
  // stands there.
  EXPECT_EQ(screen_.row(), 6);  // the line end from row 5
}

TEST_F(AnswerInputTest, LineEndingInColumn80) {
  struct Case {
    int row;
    int waitRow;
    int rowAfter;
    std::uint64_t scrolls;
  };
  // Ten characters from column 71 end in column 80, so the edit position belongs to the next row.
  // Below row 24 there is none in the text window: the editor scrolls once to show the cursor, and
  // Enter scrolls a second time.
  for (const Case& c : {Case{10, 11, 12, 0}, Case{24, 24, 24, 2}}) {
    SCOPED_TRACE("line on row " + std::to_string(c.row));
    Editor e(modes_);
    e.keys.onWait = [&] {
      EXPECT_TRUE(e.terminal.cursorVisible);
      EXPECT_EQ(e.terminal.cursorRow, c.waitRow);
      EXPECT_EQ(e.terminal.cursorColumn, 1);
    };
    e.keys.Type("0123456789").Pause().Press(kEnterKey);
    e.screen.MoveCursor(c.row, 71);
    EXPECT_EQ(e.input.AskAnswerPlain(""), "0123456789");
    EXPECT_EQ(e.screen.row(), c.rowAfter);
    EXPECT_EQ(e.screen.column(), 1);
    EXPECT_EQ(e.screen.scrollCount(), c.scrolls);
    EXPECT_EQ(e.terminal.RowTrimmed(c.rowAfter - 1), "");
    EXPECT_EQ(e.terminal.RowText(c.rowAfter - 2).substr(70), "0123456789");
  }
}

TEST_F(AnswerInputTest, RedoFromStart) {
  screen_.MoveCursor(8, 1);
  screen_.PutText("Caller: ");
  // "a,b" cleans up to no answer. Its Enter moves to row 9, one more line end leaves that row
  // blank, and the message goes on row 10. The new prompt starts in column 1 of row 11, not after
  // "Caller: ". Ins was pressed in the refused line; were insert mode kept, the second answer
  // would be "Zxy".
  keys_.Type("a,b").Press(SpecialKey(KeyCode::kIns)).Press(kEnterKey);
  keys_.Type("xy").Press(SpecialKey(KeyCode::kHome)).Type("Z").Press(kEnterKey);
  auto input = MakeInput();
  EXPECT_EQ(input.AskAnswer("Q"), "Zy");  // overwrite mode again after redo
  ExpectRows(8, {"Caller: Q? a,b", "", "Redo from start", "Q? Zy"});
  ExpectCursorAt(12, 1);
}

TEST_F(AnswerInputTest, KeysTypedAheadAnswerTheNextQuestions) {
  // Each \r is character 13 and so acts as Enter. The first question stops reading there, and "H"
  // stays with the keyboard for the second.
  keys_.Type("G\rH\r");
  auto input = MakeInput();
  EXPECT_EQ(input.AskAnswer("First"), "G");
  EXPECT_EQ(input.AskAnswer("Second"), "H");
  EXPECT_EQ(keys_.discards(), 0);
  ExpectRows(1, {"First? G", "Second? H"});
}

TEST_F(AnswerInputTest, CursorShownOnlyWhileWaitingWithTheModeShape) {
  RecordWaits();
  // The three pauses fall before any key, after "a" and after Ins, so the third wait is the first
  // to show the block.
  keys_.Pause().Type("a").Pause().Press(SpecialKey(KeyCode::kIns));
  keys_.Pause().Press(kEnterKey);
  auto input = MakeInput();
  input.AskAnswerPlain("");
  ASSERT_EQ(waits_.size(), 3u);
  EXPECT_TRUE(waits_[0].visible);
  EXPECT_EQ(waits_[0].shape, CursorShape::kUnderline);
  EXPECT_EQ(waits_[1].column, 2);
  EXPECT_EQ(waits_[2].shape, CursorShape::kBlock);
  EXPECT_FALSE(terminal_.cursorVisible);
}

TEST_F(AnswerInputTest, WaitingCharactersAreEnteredSixteenAtATime) {
  keys_.Type(std::string(20, 'a')).Press(kEnterKey);
  auto input = MakeInput();
  // Drops what was logged earlier, so that the count covers this call alone.
  terminal_.log.clear();
  input.AskAnswerPlain("");
  int runs = 0;
  for (const std::string& entry : terminal_.log) {
    // rfind with position 0 tests whether the entry begins with "run ".
    if (entry.rfind("run ", 0) == 0) ++runs;
  }
  // The 16th character fills the pending collection and is drawn with the 15 before it. The other
  // 4 stay pending while Enter waits, and are drawn when Enter is read.
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(terminal_.RowTrimmed(1), std::string(20, 'a'));
}

TEST_F(AnswerInputTest, LengthLimit) {
  const std::string full(255, 'a');
  const std::string almost(250, 'a');
  const Key home = SpecialKey(KeyCode::kHome);
  struct Case {
    const char* name;
    // Takes the keyboard as a parameter because the Editor that owns it is built later, inside the
    // loop.
    std::function<void(FakeKeys&)> script;  // the keys before Enter
    std::string answer;
    int beeps;
  };
  // Overwriting two characters at 0 keeps the length at 255 and passes; inserting one needs 256
  // and is refused. At 250, Tab wants 8 - 250 % 8 = 6 blanks, 256 in all, so none go in. Ten
  // characters waiting together would make 260 and get one beep, while the same ten typed slowly
  // are judged one by one: five fit and five beep.
  const Case cases[] = {
      {"256th character refused", [&](FakeKeys& k) { k.TypeSlowly(full + "b"); }, full, 1},
      {"overwriting inside a full line", [&](FakeKeys& k) { k.Type(full).Press(home).Type("bc"); },
       "bc" + full.substr(2), 0},
      {"inserting into a full line",
       [&](FakeKeys& k) { k.Type(full).Press(home).Press(SpecialKey(KeyCode::kIns)).Type("b"); },
       full, 1},
      {"Tab and Right at the end of a full line",
       [&](FakeKeys& k) { k.Type(full).Press(CharKey(9)).Press(SpecialKey(KeyCode::kRight)); },
       full, 2},
      {"Tab blanks that do not fit are refused whole",
       [&](FakeKeys& k) { k.Type(almost).Pause().Press(CharKey(9)); }, almost, 1},
      {"a waiting collection that does not fit is refused whole",
       [&](FakeKeys& k) { k.Type(almost).Pause().Type("bcdefghijk"); }, almost, 1},
      {"slowly typed characters fill up to the limit",
       [&](FakeKeys& k) { k.Type(almost).Pause().TypeSlowly("bcdefghijk"); }, almost + "bcdef", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e(modes_);
    c.script(e.keys);
    e.keys.Press(kEnterKey);
    EXPECT_EQ(e.input.AskAnswerPlain(""), c.answer);
    EXPECT_EQ(e.terminal.beeps, c.beeps);
  }
}

}  // namespace
}  // namespace tolvan
