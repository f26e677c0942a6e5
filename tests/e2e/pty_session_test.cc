// Tests of the pseudo-terminal harness itself, run against the shell.
#include "pty_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "kit/temp_folder.h"

namespace tolvan {
namespace {

// Runs small programs, mostly /bin/sh scripts, on a pseudo-terminal and checks what the session
// makes of their output, input and end. Start launches the child, a wait for text or exit lets its
// output arrive, and only then are cells, cursor, bells, raw bytes or terminal modes compared.
// Scripts whose screen is checked while they live end in a sleep or block in a read, which holds
// the state still.
SessionOptions Program(std::vector<std::string> argv) {
  SessionOptions options;
  options.argv = std::move(argv);
  return options;
}

SessionOptions Shell(const std::string& script) { return Program({"/bin/sh", "-c", script}); }

// SGR colours come back in PC numbering: 46 is PC cyan 3, 93 yellow 14,
// 96 light cyan 11, 44 blue 1.
TEST(PtySessionTest, ReadsGlyphsAndPcColoursBack) {
  PtySession session;
  // The cursor starts at row 2, column 3, so A, B and C take columns 3 to 5. After the reset the
  // two three-byte UTF-8 glyphs take one column each, 6 and 7, and D lands in 8.
  ASSERT_TRUE(
      session.Start(Shell("printf '\\033[2;3H\\033[30;46mA\\033[93;40mB\\033[96;44mC"
                          "\\033[0m\\342\\225\\220\\342\\226\\222D'; sleep 5")));
  // D is printed last, so once it shows, the cells before it are in place.
  ASSERT_TRUE(session.WaitForText(2, "D")) << session.ScreenText();
  EXPECT_EQ(session.RowText(2), "  ABC\u2550\u2592D");
  EXPECT_EQ(session.CellGlyph(2, 6), U'\u2550');
  EXPECT_EQ(session.CellGlyph(2, 7), U'\u2592');
  EXPECT_EQ(session.CellGlyph(1, 1), U' ');
  struct Row {
    int column, foreground, background;
  } rows[] = {{3, 0, 3}, {4, 14, 0}, {5, 11, 1}, {6, 7, 0}, {1, 7, 0}};
  // Column 6 was printed after the reset and column 1 never written; both read as the default 7 on
  // 0.
  for (const Row& row : rows) {
    SCOPED_TRACE("column " + std::to_string(row.column));
    EXPECT_EQ(session.CellForeground(2, row.column), row.foreground);
    EXPECT_EQ(session.CellBackground(2, row.column), row.background);
  }
  EXPECT_EQ(session.Cursor().row, 2);
  EXPECT_EQ(session.Cursor().column, 9);
}

TEST(PtySessionTest, TracksCursorShapeVisibilityAndBell) {
  PtySession session;
  // The read holds the shell between the two states, so the first can be checked before the second
  // replaces it.
  ASSERT_TRUE(
      session.Start(Shell("printf '\\033[?25l\\033[4 q\\a\\a1'; read x; "
                          "printf '\\033[?25h\\033[2 q2'; sleep 5")));
  ASSERT_TRUE(session.WaitForText(1, "1"));
  EXPECT_FALSE(session.Cursor().visible);
  EXPECT_EQ(session.Cursor().shape, CursorInfo::Shape::kUnderline);
  EXPECT_EQ(session.BellCount(), 2);
  // Return ends the read, and its echo moves the cursor down, which is why "2" appears on row 2.
  session.Send("\r");
  ASSERT_TRUE(session.WaitForText(2, "2")) << session.ScreenText();
  EXPECT_TRUE(session.Cursor().visible);
  EXPECT_EQ(session.Cursor().shape, CursorInfo::Shape::kBlock);
}

// The console asks for the cursor position at start: the emulator's reply
// must reach the program, and raw keys must arrive unchanged.
TEST(PtySessionTest, AnswersCursorReportsAndPassesRawKeys) {
  PtySession session;
  // Raw mode lets dd return without a line end and keeps Ctrl-C from becoming a signal. The reply
  // ESC [ 3 ; 5 R is six bytes, exactly the first dd's block; the three typed keys fill the
  // second.
  ASSERT_TRUE(
      session.Start(Shell("saved=$(stty -g); stty raw -echo; printf '\\033[3;5H\\033[6n'; "
                          "r=$(dd bs=6 count=1 2>/dev/null | od -An -c | tr -s ' '); "
                          "printf '\\033[10;1H%s' \"$r\"; "
                          "k=$(dd bs=3 count=1 2>/dev/null | od -An -tx1); "
                          "printf '\\033[11;1H%s' \"$k\"; stty \"$saved\"")));
  ASSERT_TRUE(session.WaitForText(10, "033 [ 3 ; 5 R")) << session.ScreenText();
  // Sent only after the report is shown, so the first dd cannot swallow these keys.
  session.Send("\x03q\r");
  ASSERT_TRUE(session.WaitForText(11, "03 71 0d")) << session.ScreenText();
  EXPECT_EQ(session.WaitExit(), ExitResult::Exited(0));
  std::string difference;
  EXPECT_TRUE(session.TermiosRestored(&difference)) << difference;
}

TEST(PtySessionTest, TermiosDifferenceIsDescribed) {
  PtySession session;
  ASSERT_TRUE(session.Start(Shell("stty -echo")));
  EXPECT_EQ(session.WaitExit(), ExitResult::Exited(0));
  std::string difference;
  EXPECT_FALSE(session.TermiosRestored(&difference));
  EXPECT_NE(difference.find("c_lflag"), std::string::npos) << difference;
}

TEST(PtySessionTest, GivesEnvironmentDirectoryAndSize) {
  const TempFolder folder("pty-session");
  SessionOptions options = Shell(
      "printf '%s|%s|%s|%s|%s' \"$TERM\" \"$LC_ALL\" \"$TOLVAN_DRIVE_F\" "
      "\"$(pwd)\" \"$(stty size)\"");
  options.env = {"TOLVAN_DRIVE_F=/cd", "LC_ALL=C"};
  options.cwd = folder.str();
  options.rows = 20;
  options.columns = 100;
  PtySession session;
  ASSERT_TRUE(session.Start(options));
  EXPECT_EQ(session.WaitExit(), ExitResult::Exited(0));
  // The fixed parts take 28 of the 100 columns; a folder path longer than 72 would wrap onto row
  // 2.
  EXPECT_EQ(session.RowText(1), "xterm-256color|C|/cd|" + folder.str() + "|20 100");
}

TEST(PtySessionTest, ReportsExitStatusAndSignals) {
  {
    PtySession session;
    ASSERT_TRUE(session.Start(Shell("exit 3")));
    EXPECT_EQ(session.WaitExit(), ExitResult::Exited(3));
  }
  {
    PtySession session;
    // With exec the sleep replaces the shell, so the signal strikes the watched process itself.
    ASSERT_TRUE(session.Start(Shell("exec sleep 30")));
    EXPECT_EQ(session.WaitExit(100), std::nullopt);
    session.Kill(SIGTERM);
    EXPECT_EQ(session.WaitExit(), ExitResult::Signal(SIGTERM));
  }
  {
    PtySession session;
    // Start succeeds even though the program cannot be run; the failure shows only as exit status
    // 127.
    ASSERT_TRUE(session.Start(Program({"/nonexistent/program"})));
    EXPECT_EQ(session.WaitExit(), ExitResult::Exited(127));
  }
}

// Output far larger than the pty's buffers is all read, and what is still
// unread when the child ends is drained.
TEST(PtySessionTest, DrainsLongOutput) {
  PtySession session;
  ASSERT_TRUE(
      session.Start(Shell("i=0; while [ $i -lt 3000 ]; do "
                          "i=$((i+1)); echo \"line $i\"; done")));
  EXPECT_EQ(session.WaitExit(), ExitResult::Exited(0));
  // The final newline scrolls the screen and leaves the cursor on the empty bottom row, 25.
  EXPECT_EQ(session.RowText(24), "line 3000");
  EXPECT_NE(session.RawOutput().find("line 1\r\n"), std::string::npos);
}

}  // namespace
}  // namespace tolvan
