// End-to-end tests of characters typed in a UTF-8 locale whose code page 437
// bytes are also control keys: they are typed into the answer as characters.
#include <gtest/gtest.h>

#include <string>

#include "e2e_fixture.h"

namespace tolvan {
namespace {

constexpr int kInitQuestion = 8;

class TypedGlyphsE2eTest : public E2eTest {};

// The section sign is Ctrl-U's byte (21), the pilcrow Ctrl-T's (20), the up
// arrow Ctrl-X's (24): typed, they show in the line and reach the import
// file as those bytes. The female sign is byte 12, which the screen would
// take as "clear", and the right arrow byte 26, the end-of-file mark that
// would end the import file there: each is refused with a beep and the
// screen stays.
TEST_F(TypedGlyphsE2eTest, GlyphsOfControlBytesAreTypedIntoTheAnswer) {
  ASSERT_TRUE(StartProgram());
  PassTitle();
  AcceptDefaults(1, kInitQuestion - 1);

  const int row = QuestionRow(kInitQuestion);
  const std::string prompt = Prompt(kInitQuestion);
  ASSERT_TRUE(WaitForQuestion(kInitQuestion)) << session_->ScreenText();
  ASSERT_EQ(session_->RowText(row) + " ", prompt);
  session_->Send("D:\\MAGNUM\\§¶↑");
  const std::string typed = prompt + "D:\\MAGNUM\\§¶↑";
  const int end = static_cast<int>(prompt.size()) + 14;
  ASSERT_TRUE(session_->WaitForScreen([&] {
    return session_->RowText(row) == typed && session_->Cursor().column == end;
  })) << session_->ScreenText();

  session_->Send("♀→");
  ASSERT_TRUE(session_->WaitForScreen([&] { return session_->BellCount() == 2; }))
      << session_->ScreenText();
  session_->WaitForQuiet();
  EXPECT_EQ(session_->RowText(row), typed) << session_->ScreenText();
  EXPECT_EQ(session_->Cursor().column, end);
  EXPECT_EQ(session_->CellGlyph(1, 1), U'\u2592') << "the title band is still there";

  session_->Send("\\MBBSINIT.1\r");
  AcceptDefaults(kInitQuestion + 1);
  ASSERT_TRUE(WaitForPause(kReportPauseRow)) << session_->ScreenText();
  session_->Send("\r");
  EXPECT_EQ(session_->WaitExit(), ExitResult::Exited(0)) << session_->ScreenText();
  EXPECT_NE(RunFile().find("\r\n#INIT: D:\\MAGNUM\\\x15\x14\x18\\MBBSINIT.1\r\n"),
            std::string::npos)
      << RunFile();
}

}  // namespace
}  // namespace tolvan
