// Tests of the clean-up of finished answer lines.
#include "console/answer_cleanup.h"

#include <gtest/gtest.h>

namespace tolvan {
namespace {

TEST(CleanAnswerTest, Lines) {
  struct Case {
    const char* line;
    std::optional<std::string> answer;  // nullopt: Redo from start
  };
  const Case cases[] = {
      {"", ""},
      {"    ", ""},
      {"  abc  ", "abc"},
      {"Ab C", "Ab C"},
      {"a,b", std::nullopt},
      {"abc,", std::nullopt},
      {",", std::nullopt},
      {"\"a,b\"", "a,b"},
      {"  \"a,b\"   ", "a,b"},
      {"\"\"", ""},
      {"\"  x  \"", "  x  "},
      {"\"abc  ", "abc  "},
      {"\"ab\"c", std::nullopt},
      {"\"ab\" ,", std::nullopt},
      {"ab\"c\"", "ab\"c\""},
      {"a\tb\t", "a\tb\t"},  // only byte 32 is a blank
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("line [") + c.line + "]");
    EXPECT_EQ(CleanAnswer(c.line), c.answer);
  }
}

}  // namespace
}  // namespace tolvan
