// Tests of standard input that is not a terminal as the source of answers.
#include "console/pipe_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/answer_input.h"
#include "console/screen.h"
#include "kit/console/fake_keys.h"
#include "kit/console/fake_terminal.h"
#include "kit/failure_number.h"

namespace tolvan {
namespace {

/// The read end of a pipe that holds `bytes` and then ends.
int PipeHolding(std::string_view bytes) {
  int fds[2] = {-1, -1};
  EXPECT_EQ(pipe(fds), 0);
  EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fds[1]);
  return fds[0];
}

/// Standard input holding `input` and then its end, as the answer input
/// reads it on a terminal kept in memory.
struct PipedInput {
  explicit PipedInput(std::string_view input) : fd(PipeHolding(input)) {}
  ~PipedInput() { close(fd); }

  const int fd;
  FakeTerminal terminal;
  Screen screen{terminal};
  DescriptorBytes bytes{fd};
  PipeKeys keys{bytes, true};
  AnswerInput answers{screen, keys, AnswerModes{}};
};

/// The answers standard input holding `input` gives, up to the failure at
/// its end (which every input must reach).
std::vector<std::string> AnswersOf(std::string_view input) {
  PipedInput piped(input);
  std::vector<std::string> result;
  EXPECT_EQ(FailureNumber([&] {
              for (int i = 0; i < 10; ++i) result.push_back(piped.answers.AskAnswer("Q"));
            }),
            62)
      << "the end of the input";
  return result;
}

TEST(PipeKeysTest, LineEnds) {
  using Answers = std::vector<std::string>;
  struct Case {
    const char* input;
    Answers answers;
  };
  const Case cases[] = {
      {"G\r", {"G"}},
      {"G\n", {"G"}},
      {"G\r\nH\r\n", {"G", "H"}},
      {"\r\nX\r", {"", "X"}},
      {"a\n\nb\r\rc\n\r", {"a", "", "b", "", "c", ""}},
      {"ab", {}},  // the unfinished line raises 62
      {"ok\rab", {"ok"}},
      {"", {}},
      {"a\tb\r", {"a       b"}},  // bytes keep the meaning of their keys
      {"abc\x08\x08x\r", {"ax"}},
      {"a,b\rc\r", {"c"}},  // Redo from start takes the next line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(AnswersOf(c.input), c.answers);
  }
}

TEST(PipeKeysTest, LineCutOffByTheEndStillShows) {
  PipedInput piped("ok\rabc");
  EXPECT_EQ(piped.answers.AskAnswer("Q"), "ok");
  EXPECT_EQ(FailureNumber([&] { piped.answers.AskAnswer("Q"); }), 62);
  EXPECT_EQ(piped.terminal.RowTrimmed(2), "Q? abc");
}

// Characters from 128 on are decoded by the locale's character set, as the
// terminal's are: in a UTF-8 locale "é" is the one byte 130; a byte that is
// no UTF-8 is refused.
TEST(PipeKeysTest, Utf8CharactersAreTheirCodePageBytes) {
  PipedInput piped("caf\xC3\xA9 \xC2\xBD\xFFx\r");
  EXPECT_EQ(piped.answers.AskAnswer("Q"), "caf\x82 \xABx");
  EXPECT_EQ(piped.terminal.beeps, 1);
}

TEST(PipeKeysTest, KeyWaitingSkipsTheLfOfCrLf) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  DescriptorBytes bytes(fds[0]);
  PipeKeys keys(bytes, true);
  EXPECT_FALSE(keys.KeyWaiting());
  ASSERT_EQ(write(fds[1], "\r\n", 2), 2);
  EXPECT_EQ(keys.ReadKey(), CharKey(13));
  EXPECT_FALSE(keys.KeyWaiting());
  close(fds[1]);
  EXPECT_TRUE(keys.KeyWaiting());  // the end: the next read raises at once
  EXPECT_EQ(FailureNumber([&] { keys.ReadKey(); }), 62);
  close(fds[0]);
}

}  // namespace
}  // namespace tolvan
