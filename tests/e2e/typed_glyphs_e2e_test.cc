// End-to-end tests of characters typed in a UTF-8 locale whose code page 437
// bytes are also control keys: they are typed into the answer as characters.
#include <string>

#include <gtest/gtest.h>

#include "kit/temp_folder.h"
#include "program_paths.h"
#include "pty_session.h"

namespace tolvan {
namespace {

constexpr char kPause[] = "Press <Return> when ready...";
constexpr int kInitQuestion = 8;
constexpr char kInitPrompt[] = "Enter INIT path? [D:\\MAGNUM\\PGM_DIR\\MBBSINIT.1]? ";

class TypedGlyphsE2eTest : public ::testing::Test {
 protected:
  bool Start() {
    SessionOptions options;
    options.argv = {kProgram};
    options.env = {std::string("TOLVAN_DRIVE_F=") + kSampleDir, "LC_ALL=C.UTF-8"};
    options.cwd = folder_.str();
    return session_.Start(options);
  }

  // The Return pause waits for its key on `row`.
  bool WaitForPause(int row) {
    return session_.WaitForScreen([&] {
      return session_.RowText(row) == kPause && session_.Cursor().visible &&
             session_.Cursor().row == row;
    });
  }
  // Question `question` waits for its answer right after its "]? ".
  bool WaitForQuestion(int question) {
    const int row = 7 + question;
    return session_.WaitForScreen([&] {
      const std::string text = session_.RowText(row);
      const CursorInfo cursor = session_.Cursor();
      return text.size() > 2 && text.compare(text.size() - 2, 2, "]?") == 0 && cursor.visible &&
             cursor.row == row && cursor.column == static_cast<int>(text.size()) + 2;
    });
  }
  void AcceptDefaults(int first, int last) {
    for (int question = first; question <= last; ++question) {
      ASSERT_TRUE(WaitForQuestion(question)) << "question " << question << "\n"
                                             << session_.ScreenText();
      session_.Send("\r");
    }
  }

  const TempFolder folder_{"typed-glyphs-e2e"};
  PtySession session_;
};

// The section sign is Ctrl-U's byte (21), the pilcrow Ctrl-T's (20), the up
// arrow Ctrl-X's (24): typed, they show in the line and reach the import
// file as those bytes. The female sign is byte 12, which the screen would
// take as "clear", and the right arrow byte 26, the end-of-file mark that
// would end the import file there: each is refused with a beep and the
// screen stays.
TEST_F(TypedGlyphsE2eTest, GlyphsOfControlBytesAreTypedIntoTheAnswer) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForPause(19)) << session_.ScreenText();
  session_.Send("\r");
  AcceptDefaults(1, kInitQuestion - 1);

  const int row = 7 + kInitQuestion;
  ASSERT_TRUE(WaitForQuestion(kInitQuestion)) << session_.ScreenText();
  ASSERT_EQ(session_.RowText(row) + " ", kInitPrompt);
  session_.Send("D:\\MAGNUM\\§¶↑");
  const std::string typed = std::string(kInitPrompt) + "D:\\MAGNUM\\§¶↑";
  const int end = static_cast<int>(std::string(kInitPrompt).size()) + 14;
  ASSERT_TRUE(session_.WaitForScreen([&] {
    return session_.RowText(row) == typed && session_.Cursor().column == end;
  })) << session_.ScreenText();

  session_.Send("♀→");
  ASSERT_TRUE(session_.WaitForScreen([&] { return session_.BellCount() == 2; }))
      << session_.ScreenText();
  session_.WaitForQuiet();
  EXPECT_EQ(session_.RowText(row), typed) << session_.ScreenText();
  EXPECT_EQ(session_.Cursor().column, end);
  EXPECT_EQ(session_.CellGlyph(1, 1), U'\u2592') << "the title band is still there";

  session_.Send("\\MBBSINIT.1\r");
  AcceptDefaults(kInitQuestion + 1, 11);
  ASSERT_TRUE(WaitForPause(22)) << session_.ScreenText();
  session_.Send("\r");
  EXPECT_EQ(session_.WaitExit(), ExitResult::Exited(0)) << session_.ScreenText();
  EXPECT_NE(FileBytes(folder_ / "F.DIR").find("\r\n#INIT: D:\\MAGNUM\\\x15\x14\x18\\MBBSINIT.1\r\n"),
            std::string::npos)
      << FileBytes(folder_ / "F.DIR");
}

}  // namespace
}  // namespace tolvan
