// Tests of the start-up replies taken out of typed input.
#include "console/start_queries.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tolvan {
namespace {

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
      {"typed Alt-P never terminated", "\x1bPa", false, 1, 1, -1, "\x1bPa"},
      {"typed Alt-P before the position reply", "\x1bPab\r\x1b[5;6R", true, 5, 6, -1, "\x1bPab\r"},
      {"typed Alt-P before the style reply", "\x1bP\x1bP1$r2 q\x1b\\\x1b[3;4R", true, 3, 4, 2,
       "\x1bP"},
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

// The queries are asked of a terminal whose input is open read-only, where
// the descriptor's status flags are 0, and its reply is read. In a process
// of its own that leads a session with the terminal as its own.
TEST(StartQueriesDeathTest, TerminalReadOnlyIsAskedToo) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  EXPECT_EXIT(
      {
        setsid();
        const int out = open(ptsname(master), O_RDWR);
        if (out < 0 || ioctl(out, TIOCSCTTY, 0) != 0) _exit(2);
        termios raw{};
        tcgetattr(out, &raw);
        cfmakeraw(&raw);
        tcsetattr(out, TCSANOW, &raw);
        const int in = ioctl(master, TIOCGPTPEER, O_RDONLY);
        if (in < 0 || fcntl(in, F_GETFL) != 0) _exit(3);
        // The terminal's reply, waiting before the question.
        if (write(master, "\x1b[5;7R", 6) != 6) _exit(4);
        std::string typed;
        const StartReplies replies = QueryStart(out, in, false, typed);
        _exit(replies.row == 5 && replies.column == 7 && typed.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  close(master);
}

}  // namespace
}  // namespace tolvan
