// Tests of the terminal backend's output bytes.
#include "console/ansi_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace tolvan {
namespace {

// A backend writing into a pipe, and what reached the pipe.
class AnsiTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    // Written() reads until read() returns no bytes. The write end stays open in this process, so
    // on an empty pipe a blocking read would hang instead of ending that loop.
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  // Columns keep their default of 80, so the row count alone decides whether the window counts as
  // too small.
  AnsiOptions Options(int rows = 25) {
    AnsiOptions options;
    options.terminalFd = fds_[1];
    options.rows = rows;
    return options;
  }
  std::string Written() {
    std::string all;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) all.append(buffer, n);
    return all;
  }
  int fds_[2];
};

// Each case draws through the backend and names the bytes that must reach
// the terminal and those that must not.
TEST_F(AnsiTerminalTest, OutputBytes) {
  struct Case {
    const char* name;
    int rows;
    std::function<void(AnsiTerminal&)> draw;
    // Each string is searched for on its own: the bytes within one must be adjacent, but the order
    // between strings is not checked.
    std::vector<std::string> sent;
    std::vector<std::string> notSent;
  };
  const Case cases[] = {
      {"a run is positioned, coloured and encoded",
       25,
       [](AnsiTerminal& t) { t.WriteRun(3, 5, "a\xB1\xC9", 14, 1); },
       {"\x1b[?25l", "\x1b[3;5H\x1b[0;93;44ma\xE2\x96\x92\xE2\x95\x94"},
       {}},
      {"a scroll keeps row 25 and blanks row 24",
       25,
       [](AnsiTerminal& t) {
         // One line is fewer than the region's 24, so the region is indexed once and only row 24 -
         // 1 + 1 = 24 is blanked.
         t.ScrollUp(1, 24, 1, Cell{' ', 0, 3});
       },
       {"\x1b[1;24r\x1b[24;1H\033D\x1b[r", "\x1b[24;1H\x1b[0;30;46m" + std::string(80, ' ')},
       {"\x1b[25;"}},
      {"row 25 is not drawn on 24 rows",
       24,
       [](AnsiTerminal& t) {
         t.WriteRun(25, 1, "status", 7, 0);
         t.FillCells(25, 1, 80, Cell{});
       },
       {},
       {"status"}},
      {"cursor shapes, and column 81 shown at 80",
       25,
       [](AnsiTerminal& t) {
         // The cursor is still hidden, so this only stores the position; ShowCursor sends it, with
         // column 81 clamped to 80.
         t.SetCursor(7, 81);
         t.ShowCursor(CursorShape::kUnderline);
         t.ShowCursor(CursorShape::kBlock);
       },
       {"\x1b[4 q\x1b[7;80H\x1b[?25h\x1b[2 q\x1b[7;80H"},
       {}},
      {"the too-small notice puts the cursor back in its place",
       20,
       [](AnsiTerminal& t) {
         // The run leaves the cursor on row 3 and the notice on row 20, so Flush must send the
         // stored 7;10 again.
         t.SetCursor(7, 10);
         t.ShowCursor(CursorShape::kBlock);
         t.WriteRun(3, 1, "x", 7, 0);
       },
       {"\x1b[20;1H\x1b[0m" + std::string(kWindowTooSmall) + "\x1b[K\x1b[7;10H"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    {
      AnsiTerminal terminal(Options(c.rows));
      c.draw(terminal);
      terminal.Flush();
      // Read before the terminal's destructor flushes, so only the drawing and the explicit Flush
      // are judged.
      out = Written();
    }
    Written();  // what the backend sends when it goes
    for (const std::string& bytes : c.sent) {
      EXPECT_NE(out.find(bytes), std::string::npos)
          << testing::PrintToString(bytes) << " missing from " << testing::PrintToString(out);
    }
    for (const std::string& bytes : c.notSent) {
      EXPECT_EQ(out.find(bytes), std::string::npos)
          << testing::PrintToString(bytes) << " sent in " << testing::PrintToString(out);
    }
  }
}

TEST(AnsiColourTest, Sequences) {
  EXPECT_EQ(ColourSequence(7, 0), "\x1b[0;37;40m");
  EXPECT_EQ(ColourSequence(15, 8), "\x1b[0;97;40m");
  EXPECT_EQ(ColourSequence(8, 0), "\x1b[0;90;40m");     // dark grey
  // 19 mod 16 is 3, which maps to ANSI 6 and gives 36; 19 is at least 16, which adds the 5;
  // background 9 mod 8 is 1, ANSI 4, giving 44.
  EXPECT_EQ(ColourSequence(19, 9), "\x1b[0;5;36;44m");  // blinking cyan on blue
  EXPECT_EQ(ColourSequence(0, 3), "\x1b[0;30;46m");
  // 14 is 6 plus the bright bit: 6 maps to ANSI 3, and 90 + 3 gives 93.
  EXPECT_EQ(ColourSequence(14, 4), "\x1b[0;93;41m");  // yellow on red
  EXPECT_EQ(ColourSequence(1, 6), "\x1b[0;34;43m");   // blue on brown
}

}  // namespace
}  // namespace tolvan
