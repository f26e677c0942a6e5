// Tests of the text rules: joining, trimming, parts, repeats, the integer
// text and rounding.
#include "text/text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <string>

#include "base/failure.h"
#include "kit/failure_number.h"

// The next allocations of the whole test program that fail, as when no
// storage is left.
std::atomic<int> allocationsToFail{0};

// The replacements take their storage from malloc, which the compiler, seeing
// free called on what operator new returned, takes for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Replaces the allocator for the whole test program, so allocations made inside library strings
// count too. The load comes first so that the counter stays at 0 in ordinary running instead of
// falling below it. fetch_sub returns the value before the subtraction: with the counter at 1, one
// allocation throws and the next succeeds.
void* operator new(std::size_t size) {
  if (allocationsToFail.load() > 0 && allocationsToFail.fetch_sub(1) > 0) throw std::bad_alloc();
  // malloc(0) may return null, which would look like exhausted storage here, so a request for no
  // bytes asks for one.
  if (void* bytes = std::malloc(size == 0 ? 1 : size)) return bytes;
  throw std::bad_alloc();
}
void operator delete(void* bytes) noexcept { std::free(bytes); }
// The compiler may call the sized or the unsized form, so both must hand the malloc storage to
// free.
void operator delete(void* bytes, std::size_t) noexcept { std::free(bytes); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace tolvan {
namespace {

// Storage that runs out while a text grows or is made is failure 14, "Out
// of string space", and the text stays as it was.
TEST(TextStorage, ExhaustedStorageIsFailure14) {
  // Arms one failing allocation just for the operation. The reset to 0 matters when the operation
  // allocates nothing: the pending failure would otherwise strike a later allocation, such as the
  // next string built by the test.
  const auto failing = [](auto operation) {
    allocationsToFail = 1;
    const int number = FailureNumber(operation);
    allocationsToFail = 0;
    return number;
  };
  std::string text = "ab";
  // A hundred bytes exceed the spare capacity of the short text, so AppendText must take its
  // growing path and allocate.
  const std::string piece(100, 'c');
  EXPECT_EQ(failing([&] { AppendText(text, piece); }), 14);
  EXPECT_EQ(text, "ab");
  // The 100 bytes left between the blanks are too many for a string's internal storage, so the
  // trimmed result has to allocate.
  const std::string padded = std::string(100, ' ') + piece + std::string(100, ' ');
  EXPECT_EQ(failing([&] { TrimBlanks(padded); }), 14);
  EXPECT_EQ(failing([&] { UpperCase(piece); }), 14);
}

TEST(AppendText, RefusesAResultOverTheLimitAndKeepsTheText) {
  // One byte below the limit: "y" brings the text to exactly 32767 bytes, and "z" would make
  // 32768.
  std::string text(kMaxTextLength - 1, 'x');
  AppendText(text, "y");
  EXPECT_EQ(text.size(), kMaxTextLength);
  EXPECT_EQ(FailureNumber([&] { AppendText(text, "z"); }), 5);
  EXPECT_EQ(text.size(), kMaxTextLength);
  EXPECT_EQ(text.back(), 'y');
  // An empty piece still fits a full text, since the limit itself is allowed.
  EXPECT_EQ(FailureNumber([&] { AppendText(text, ""); }), 0);
}

TEST(AppendText, AppendsItsOwnBytes) {
  std::string text = "ab";
  // The piece is a view into the text being changed, so the append has to cope with a source that
  // lies in its own destination.
  AppendText(text, text);
  EXPECT_EQ(text, "abab");
}

// Every length through each way of copying: exactly `count` bytes land,
// and the bytes on either side stay as they were.
TEST(CopyBytes, CopiesExactlyTheBytesAskedFor) {
  std::string from(200, '\0');
  for (std::size_t i = 0; i < from.size(); ++i) {
    from[i] = static_cast<char>('a' + i % 26);
  }
  // The range crosses each size border of CopyBytes (4, 8, 16, 32 and 64). At 20, for example, the
  // sixteen-byte pieces start at 0, 4, 0 and 4; at 40 they start at 0, 16, 8 and 24.
  for (std::size_t count = 0; count <= 130; ++count) {
    SCOPED_TRACE(count);
    std::string to(count + 2, '#');
    // Offsets 1 and 3 differ, so a mix-up of source and destination positions shows; the last
    // count reads up to byte 133 of the 200.
    CopyBytes(to.data() + 1, from.data() + 3, count);
    EXPECT_EQ(to, "#" + from.substr(3, count) + "#");
  }
}

TEST(JoinText, JoinsInOrderUpToTheLimit) {
  // Half is 16383 bytes, so two halves make 32766: "x" reaches the limit and "xy" passes it by
  // one.
  const std::string half(kMaxTextLength / 2, 'h');
  EXPECT_EQ(JoinText({"PATH[", "1", "]: "}), "PATH[1]: ");
  EXPECT_EQ(JoinText({half, half, "x"}).size(), kMaxTextLength);
  EXPECT_EQ(FailureNumber([&] { JoinText({half, half, "xy"}); }), 5);
}

TEST(Trim, OnlyByte32IsABlank) {
  struct Row {
    // Strings rather than C strings, because one row holds a NUL and needs its explicit length to
    // keep the bytes after it.
    std::string text, right, left, both;
  };
  const Row rows[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"  a b  ", "  a b", "a b  ", "a b"},
      {std::string("\t a\0 ", 5), std::string("\t a\0", 4), std::string("\t a\0 ", 5),
       std::string("\t a\0", 4)},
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
  // The backquote and brace border a to z, and the at sign and bracket border A to Z, which
  // catches a range that is off by one.
  EXPECT_EQ(UpperCase("azAZ09`{@[ \x84\x81\xA4"), "AZAZ09`{@[ \x84\x81\xA4");
}

TEST(Parts, CutsAndClamps) {
  struct Row {
    const char* name;
    // The results are computed while the table is built, so a call that raises ends the test
    // before any row is compared.
    std::string result, expected;
  };
  const std::string t = "Hobbes";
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
  struct Row {
    const char* name;
    // Held as a callable so that the raise happens inside FailureNumber and not while the table is
    // built.
    std::function<void()> call;
  };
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
  struct Row {
    // The smallest 64-bit value has no positive counterpart in the type, so digits taken from a
    // plain negation would overflow.
    std::int64_t value;
    const char* text;
  };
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
  struct Row {
    double value;
    int expected;
  };
  // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4. 0.49999999999999994 is the largest
  // double below one half; adding 0.5 and rounding down would give 1. -32768.5 is a tie that lands
  // on -32768, still in range.
  const Row rows[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-3.5, -4},
      {0.5, 0},
      {1.5, 2},
      {-0.5, 0},
      {2.4999999, 2},
      {2.5000001, 3},
      {-2.5000001, -3},
      {0.49999999999999994, 0},
      {-0.49999999999999994, 0},
      {32767.4, 32767},
      {-32768.5, -32768},
      {1.0, 1},
      {80.0, 80},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(RoundToInt(row.value), row.expected);
  }
}

TEST(RoundToInt, RaisesSixOutsideSixteenBits) {
  // The range applies to the rounded result: 32767.5 ties to the even 32768 and fails, while
  // -32768.6 becomes -32769. NaN compares false with every bound, so a check that only looks for
  // values too small or too large would let it through.
  const double rows[] = {32767.5,
                         32768.0,
                         -32768.6,
                         -32769.0,
                         1e300,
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
