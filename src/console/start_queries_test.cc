// Tests of the start-up replies taken out of typed input.
#include "console/start_queries.h"

#include <gtest/gtest.h>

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
  // Position 1, 1 and shape -1 are the defaults of StartReplies, so they mean nothing was stored.
  // The partial reply keeps them because row and column are set only once the R is seen. The
  // refused style has nothing after its $r, yet the whole reply is still taken out. In the last
  // row the first ESC P stops at the next ESC, so two bytes are typed and the scan resumes there.
  const Row rows[] = {
      {"both replies", "\x1bP1$r4 q\x1b\\\x1b[12;34R", true, 12, 34, 4, ""},
      {"no style reply", "\x1b[3;1R", true, 3, 1, -1, ""},
      {"style refused", "\x1bP0$r\x1b\\\x1b[5;6R", true, 5, 6, -1, ""},
      {"keys around", "G\r\x1b[5;6Rab", true, 5, 6, -1, "G\rab"},
      {"key sequence kept", "\x1b[A\x1b[2;2R", true, 2, 2, -1, "\x1b[A"},
      {"partial reply", "x\x1b[12;3", false, 1, 1, -1, "x\x1b[12;3"},
      {"typed Alt-P never terminated", "\x1bPa", false, 1, 1, -1, "\x1bPa"},
      {"typed Alt-P before the position reply", "\x1bPab\r\x1b[5;6R", true, 5, 6, -1,
       "\x1bPab\r"},
      {"typed Alt-P before the style reply", "\x1bP\x1bP1$r2 q\x1b\\\x1b[3;4R", true, 3, 4, 2,
       "\x1bP"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Fresh for each row, because the parser leaves fields without a reply as they were.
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
