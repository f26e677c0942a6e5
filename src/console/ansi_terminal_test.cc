// Tests of the terminal backend's output bytes.
#include "console/ansi_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace tolvan {
namespace {

// A backend writing into a pipe, and what reached the pipe.
class AnsiTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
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

TEST_F(AnsiTerminalTest, RunIsPositionedColouredAndEncoded) {
  AnsiTerminal terminal(Options());
  terminal.WriteRun(3, 5, "a\xB1\xC9", 14, 1);
  terminal.Flush();
  std::string out = Written();
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
  EXPECT_NE(out.find("\x1b[3;5H\x1b[0;93;44ma\xE2\x96\x92\xE2\x95\x94"), std::string::npos) << out;
}

TEST_F(AnsiTerminalTest, ScrollKeepsRow25AndBlanksRow24) {
  AnsiTerminal terminal(Options());
  terminal.ScrollUp(1, 24, 1, Cell{' ', 0, 3});
  terminal.Flush();
  std::string out = Written();
  EXPECT_NE(out.find("\x1b[1;24r\x1b[24;1H\x1b" "D\x1b[r"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[24;1H\x1b[0;30;46m" + std::string(80, ' ')), std::string::npos);
  EXPECT_EQ(out.find("\x1b[25;"), std::string::npos);
}

TEST_F(AnsiTerminalTest, Row25IsNotDrawnOn24Rows) {
  AnsiTerminal terminal(Options(24));
  terminal.Flush();
  Written();
  terminal.WriteRun(25, 1, "status", 7, 0);
  terminal.FillCells(25, 1, 80, Cell{});
  terminal.Flush();
  EXPECT_EQ(Written().find("status"), std::string::npos);
}

TEST_F(AnsiTerminalTest, CursorShapes) {
  AnsiTerminal terminal(Options());
  terminal.SetCursor(7, 81);
  terminal.ShowCursor(CursorShape::kUnderline);
  terminal.ShowCursor(CursorShape::kBlock);
  terminal.Flush();
  EXPECT_NE(Written().find("\x1b[4 q\x1b[7;80H\x1b[?25h\x1b[2 q\x1b[7;80H"), std::string::npos);
}

TEST(AnsiColourTest, Sequences) {
  EXPECT_EQ(ColourSequence(7, 0), "\x1b[0;37;40m");
  EXPECT_EQ(ColourSequence(15, 8), "\x1b[0;97;40m");
  EXPECT_EQ(ColourSequence(19, 9), "\x1b[0;5;36;44m");  // blinking cyan on blue
  EXPECT_EQ(ColourSequence(0, 3), "\x1b[0;30;46m");
  EXPECT_EQ(ColourSequence(14, 4), "\x1b[0;93;41m");   // yellow on red
  EXPECT_EQ(ColourSequence(1, 6), "\x1b[0;34;43m");    // blue on brown
}

}  // namespace
}  // namespace tolvan
