// Tests of the terminal backend's output bytes and start-up reply parsing.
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

TEST(AnsiGlyphTest, FallbackCharacterSets) {
  struct Row {
    unsigned char byte;
    const char* ascii;
    const char* cp437;
  };
  const Row rows[] = {
      {'A', "A", "A"},     {0, " ", " "},         {177, "#", "\xB1"}, {186, "|", "\xBA"},
      {205, "=", "\xCD"},  {201, "+", "\xC9"},    {0x84, "a", "\x84"}, {16, ">", ">"},
      {1, "?", "?"},       {127, "?", "?"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.byte));
    EXPECT_EQ(GlyphBytes(row.byte, GlyphMode::kAscii), row.ascii);
    EXPECT_EQ(GlyphBytes(row.byte, GlyphMode::kCp437), row.cp437);
  }
}

TEST(StartRepliesTest, RepliesAreTakenOutOfTypedInput) {
  struct Row {
    const char* name;
    std::string bytes;
    bool complete;
    int row, column, shape;
    std::string typed;
  };
  const Row rows[] = {
      {"both replies", "\x1bP1$r4 q\x1b\\\x1b[12;34R", true, 12, 34, 4, ""},
      {"no style reply", "\x1b[3;1R", true, 3, 1, -1, ""},
      {"style refused", "\x1bP0$r\x1b\\\x1b[5;6R", true, 5, 6, -1, ""},
      {"keys around", "G\r\x1b[5;6Rab", true, 5, 6, -1, "G\rab"},
      {"key sequence kept", "\x1b[A\x1b[2;2R", true, 2, 2, -1, "\x1b[A"},
      {"partial reply", "x\x1b[12;3", false, 1, 1, -1, "x\x1b[12;3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartReplies replies;
    std::string typed;
    EXPECT_EQ(ParseStartReplies(row.bytes, replies, typed), row.complete);
    EXPECT_EQ(replies.row, row.row);
    EXPECT_EQ(replies.column, row.column);
    EXPECT_EQ(replies.shape, row.shape);
    EXPECT_EQ(typed, row.typed);
  }
}

}  // namespace
}  // namespace tolvan
