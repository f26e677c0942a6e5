// Tests of the text rules: joining, trimming, parts, repeats, the integer
// text and rounding.
#include "text/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "base/failure.h"
#include "kit/failure_number.h"

namespace tolvan {
namespace {

TEST(AppendText, RefusesAResultOverTheLimitAndKeepsTheText) {
  // One byte below the limit, so "y" lands exactly on 32767, which is still allowed, and "z" is
  // the first byte too many.
  std::string text(kMaxTextLength - 1, 'x');
  AppendText(text, "y");
  EXPECT_EQ(text.size(), kMaxTextLength);
  EXPECT_EQ(FailureNumber([&] { AppendText(text, "z"); }), 5);
  EXPECT_EQ(text.size(), kMaxTextLength);
  EXPECT_EQ(text.back(), 'y');
  // An empty piece leaves the sum at the limit, not above it, so even a full text takes it without
  // a failure.
  EXPECT_EQ(FailureNumber([&] { AppendText(text, ""); }), 0);
}

TEST(AppendText, AppendsItsOwnBytes) {
  std::string text = "ab";
  // The piece views the text's own storage, so the append has to read it correctly even if the
  // storage moves.
  AppendText(text, text);
  EXPECT_EQ(text, "abab");
}

// Every length through each way of copying: exactly `count` bytes land,
// and the bytes on either side stay as they were.
TEST(CopyBytes, CopiesExactlyTheBytesAskedFor) {
  std::string from(200, '\0');
  for (std::size_t i = 0; i < from.size(); ++i) {
    // Neighbouring bytes differ and none is '#', so a copy shifted by one byte or a touched guard
    // shows up in the comparison.
    from[i] = static_cast<char>('a' + i % 26);
  }
  // The range crosses the lengths at which CopyBytes changes its method: 4, 8, 16, 32 and 64.
  for (std::size_t count = 0; count <= 130; ++count) {
    SCOPED_TRACE(count);
    std::string to(count + 2, '#');
    // The source starts at offset 3 and the target at 1, behind its guard byte; the longest copy
    // ends at source byte 133, well within the 200.
    CopyBytes(to.data() + 1, from.data() + 3, count);
    EXPECT_EQ(to, "#" + from.substr(3, count) + "#");
  }
}

TEST(JoinText, JoinsInOrderUpToTheLimit) {
  // Half of 32767 is 16383, so two halves make 32766: "x" fills the last byte and "xy" comes to
  // 32768, one too many.
  const std::string half(kMaxTextLength / 2, 'h');
  EXPECT_EQ(JoinText({"PATH[", "1", "]: "}), "PATH[1]: ");
  EXPECT_EQ(JoinText({half, half, "x"}).size(), kMaxTextLength);
  EXPECT_EQ(FailureNumber([&] { JoinText({half, half, "xy"}); }), 5);
}

TEST(Trim, OnlyByte32IsABlank) {
  struct Row { std::string text, right, left, both; };
  // The texts holding a NUL are built with an explicit length, since a plain literal would end at
  // that byte. They also show that a tab at the front or a NUL at the back stops the trimming.
  const Row rows[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"  a b  ", "  a b", "a b  ", "a b"},
      {std::string("\t a\0 ", 5), std::string("\t a\0", 4),
       std::string("\t a\0 ", 5), std::string("\t a\0", 4)},
      {" \xFF ", " \xFF", "\xFF ", "\xFF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("[" + row.text + "]");
    EXPECT_EQ(TrimRight(row.text), row.right);
    EXPECT_EQ(TrimLeft(row.text), row.left);
    EXPECT_EQ(TrimBlanks(row.text), row.both);
  }
}

TEST(UpperCase, ChangesOnlyAsciiLetters) {
  // The backquote and brace border a to z, the at sign and bracket border A to Z, so a range wrong
  // by one at either end changes one of them. The last three bytes lie above 127 and must stay.
  EXPECT_EQ(UpperCase("azAZ09`{@[ \x84\x81\xA4"), "AZAZ09`{@[ \x84\x81\xA4");
}

TEST(Parts, CutsAndClamps) {
  struct Row { const char* name; std::string result, expected; };
  const std::string t = "Hobbes";
  // The calls run while the table is built, before the loop; only the comparison is made under the
  // row's trace.
  const Row rows[] = {
      {"left 0", LeftPart(t, 0), ""},
      {"left 3", LeftPart(t, 3), "Hob"},
      {"left all", LeftPart(t, 6), t},
      {"left beyond", LeftPart(t, 32767), t},
      {"mid to end", MidPart(t, 3), "bbes"},
      {"mid count", MidPart(t, 2, 3), "obb"},
      {"mid short rest", MidPart(t, 5, 10), "es"},
      {"mid last", MidPart(t, 6, 1), "s"},
      {"mid beyond", MidPart(t, 7), ""},
      {"mid far beyond", MidPart(t, 1000, 1), ""},
      {"mid count 0", MidPart(t, 1, 0), ""},
      {"blanks", Blanks(3), "   "},
      {"blanks 0", Blanks(0), ""},
      {"repeat", RepeatChar(4, 177), "\xB1\xB1\xB1\xB1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.result, row.expected);
  }
}

TEST(Parts, RaiseFiveForBadCountsAndStarts) {
  struct Row { const char* name; std::function<void()> call; };
  // The calls are stored, not made, so that each runs inside FailureNumber. Start 0 on an empty
  // text and count -1 with start 9 must raise, although a valid call at those positions would
  // return an empty text.
  const Row rows[] = {
      {"left -1", [] { LeftPart("abc", -1); }},
      {"mid start 0", [] { MidPart("abc", 0); }},
      {"mid start 0 beyond nothing", [] { MidPart("", 0, 1); }},
      {"mid count -1", [] { MidPart("abc", 1, -1); }},
      {"mid count -1 beyond end", [] { MidPart("abc", 9, -1); }},
      {"blanks -1", [] { Blanks(-1); }},
      {"repeat -1", [] { RepeatChar(-1, 'x'); }},
      {"repeat over the limit", [] { RepeatChar(32768, 'x'); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FailureNumber(row.call), 5);
  }
}

TEST(IntegerText, SignPositionThenDigits) {
  struct Row { std::int64_t value; const char* text; };
  // The last row has no positive counterpart in 64 signed bits; IntegerText gets its digits by
  // unsigned subtraction from zero.
  const Row rows[] = {
      {0, " 0"},
      {5, " 5"},
      {-5, "-5"},
      {32767, " 32767"},
      {-32768, "-32768"},
      {1000000, " 1000000"},
      {std::numeric_limits<std::int64_t>::max(), " 9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(IntegerText(row.value), row.text);
  }
}

TEST(RoundToInt, NearestWithHalvesToEven) {
  struct Row { double value; int expected; };
  // The values just inside a half catch rounding by adding 0.5, since 0.49999999999999994 + 0.5
  // gives 1.0 in a double. For its negative the floor is -1 and the fraction itself rounds to 0.5,
  // so the odd -1 goes up to 0. -32768.5 goes from floor -32769 to the even -32768, which is still
  // in range.
  const Row rows[] = {
      {2.5, 2},        {3.5, 4},         {-2.5, -2},      {-3.5, -4},
      {0.5, 0},        {1.5, 2},         {-0.5, 0},       {2.4999999, 2},
      {2.5000001, 3},  {-2.5000001, -3}, {0.49999999999999994, 0},
      {-0.49999999999999994, 0},         {32767.4, 32767},
      {-32768.5, -32768},                {1.0, 1},        {80.0, 80},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(RoundToInt(row.value), row.expected);
  }
}

TEST(RoundToInt, RaisesSixOutsideSixteenBits) {
  // The limits are not symmetric: 32767.5 is a half that goes up to the even 32768 and out of
  // range, while below it takes more than a half, as -32768.6 does by rounding to -32769.
  const double rows[] = {32767.5, 32768.0, -32768.6, -32769.0, 1e300,
                         std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()};
  for (double value : rows) {
    SCOPED_TRACE(value);
    EXPECT_EQ(FailureNumber([&] { RoundToInt(value); }), 6);
  }
}

}  // namespace
}  // namespace tolvan
