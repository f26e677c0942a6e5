// Tests of NumericValue: the window, the radix forms, the decimal form with
// its ignored bytes, significant digits, rounding, overflow and type marks.
#include "text/numeric_value.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <string>

#include "kit/failure_number.h"
#include "text/text.h"

namespace tolvan {
namespace {

// `text` is a std::string so that rows can be built by joining runs of blanks or digits of an
// exact length.
struct ValueRow {
  const char* name;
  std::string text;
  double expected;
};

void ExpectValues(std::initializer_list<ValueRow> rows) {
  for (const ValueRow& row : rows) {
    SCOPED_TRACE(row.name);
    // A call that raises leaves this 0, so a row expecting 0 would pass the value check by itself;
    // the check for failure number 0 is what catches it.
    double value = 0;
    EXPECT_EQ(FailureNumber([&] { value = NumericValue(row.text); }), 0);
    // The comparison is exact because the rounding rows tell neighbouring doubles apart. It takes
    // -0.0 and 0.0 as equal, so the sign of a zero is not tested here.
    EXPECT_EQ(value, row.expected);
  }
}

struct FailureRow {
  const char* name;
  std::string text;
  int number;
};

void ExpectFailures(std::initializer_list<FailureRow> rows) {
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.name);
    double value = 0;
    // The value is printed on a mismatch, which shows what came back when the call raised nothing.
    EXPECT_EQ(FailureNumber([&] { value = NumericValue(row.text); }), row.number)
        << "gave " << value;
  }
}

// Ignored bytes are skipped before each byte the scanner looks at, so "- 1 . 5 E 1" collects whole
// "1", fraction "5" and exponent 1. That becomes "15e0" and, with the sign, -15. The "\r7" row
// depends on this too, since the skipping of leading blanks stops at a carriage return.
TEST(NumericValue, DecimalForm) {
  ExpectValues({
      {"empty", "", 0},
      {"no number", "abc", 0},
      {"leading blank tab lf", " \t\n 12", 12},
      {"blank inside", "1 2", 12},
      {"blanks everywhere", "- 1 . 5 E 1", -15},
      {"cr and lf inside", "1\r\n2\t3", 123},
      {"leading cr ignored inside", "\r7", 7},
      {"plus", "+5", 5},
      {"point first", "-.5", -0.5},
      {"second point ends", "1.2.3", 1.2},
      {"comma ends", "1,5", 1},
      {"letter ends", "12abc", 12},
      {"sign twice", "+-1", 0},
      {"point alone", ".", 0},
      {"zero", "-0", 0},
      {"exponent E", "1e3", 1000},
      {"exponent D", "1D3", 1000},
      {"negative exponent", "25d-2", 0.25},
      {"exponent plus", "1E+2", 100},
      {"letter without digits", "2.5E", 2.5},
      {"letter and sign without digits", "3E-", 3},
      {"second letter ends", "1EE5", 1},
      {"point after exponent ends", "1E5.5", 1e5},
      {"exponent alone", "E5", 0},
      {"many leading zeros", std::string(100, '0') + "7", 7},
  });
}

// Blanks inside the number use up the window although they are ignored: "1", 126 blanks and "2"
// fill exactly 128 bytes, and one more blank pushes the "2" out. In the last row the "%" is byte
// 129; seen, it would raise 13 because of the point.
TEST(NumericValue, LooksAtTheFirst128BytesAfterLeadingBlanks) {
  ExpectValues({
      {"last byte of window", "1" + std::string(126, ' ') + "2", 12},
      {"byte after window", "1" + std::string(127, ' ') + "2", 1},
      {"leading blanks do not count", std::string(300, ' ') + "7", 7},
      {"type mark after window", "1.5" + std::string(125, ' ') + "%", 1.5},
  });
}

// The width follows from the value and not from the count of digits: "&H8000" is 32768, fits 16
// bits and turns into -32768, while "&H10000" is read as 32-bit and stays 65536. Blanks end a
// radix number, unlike a decimal one, so "&H 1" is 0.
TEST(NumericValue, RadixForms) {
  ExpectValues({
      {"FFFF is -1", "&HFFFF", -1},
      {"lower case", "&hff", 255},
      {"8000", "&H8000", -32768},
      {"7FFF", "&H7FFF", 32767},
      {"17 bits", "&H10000", 65536},
      {"32 bits all ones", "&HFFFFFFFF", -1},
      {"32 bits sign", "&H80000000", -2147483648.0},
      {"leading zeros worth nothing", "&H0000FFFF", -1},
      {"octal O", "&O177777", -1},
      {"octal o", "&o17", 15},
      {"octal bare", "&17", 15},
      {"octal ends at 8", "&18", 1},
      {"after leading blanks", "  &H10", 16},
      {"no digits", "&H", 0},
      {"no hex digit", "&HG", 0},
      {"nothing skipped inside", "&H 1", 0},
      {"sign after prefix", "&H-1", 0},
      {"type mark ignored", "&HFF%", 255},
  });
  // Eleven octal sevens are 33 bits, one more than allowed. The limit is tested after each digit,
  // so the 64-bit sum cannot wrap however many digits follow.
  ExpectFailures({
      {"33 bits", "&H1FFFFFFFF", 6},
      {"long octal", "&O77777777777", 6},
  });
}

// Digits past the nineteenth are cut but still count in the scale: the 23 digits of
// "12345678901234567890123" keep 19 and gain e4. A zero mantissa returns before its exponent is
// looked at, so "0e99999999999999999999" does not overflow.
TEST(NumericValue, NineteenSignificantDigitsRoundedOnce) {
  // 2^53 + 1 lies halfway between two doubles; halves go to the even one,
  // 9007199254740992. A twentieth digit is dropped and cannot tip it.
  ExpectValues({
      {"midpoint", "9007199254740993", 9007199254740992.0},
      {"18 digits above", "9007199254740993.01", 9007199254740994.0},
      {"19 digits above", "9007199254740993.001", 9007199254740994.0},
      {"20th digit dropped", "9007199254740993.0001", 9007199254740992.0},
      {"leading zeros not significant", "0009007199254740993.001", 9007199254740994.0},
      {"fraction zeros not significant", "0.0009007199254740993001e19", 9007199254740994.0},
      {"dropped digits set magnitude", "12345678901234567890123", 1.234567890123456789e22},
      {"largest double", "1.7976931348623157e308", DBL_MAX},
      {"smallest subnormal", "4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
      {"underflow", "1e-400", 0},
      {"negative underflow", "-1e-400", 0},
      {"huge negative exponent", "1e-99999999999999999999", 0},
      {"zero with huge exponent", "0e99999999999999999999", 0},
      {"128 digits", std::string(128, '9'), 1e128},
  });
  // The exponent alone does not decide: "0.000001e315" is normalised to "1e309", which is beyond
  // the largest double.
  ExpectFailures({
      {"just beyond", "1e309", 6},
      {"negative beyond", "-1.8e308", 6},
      {"huge exponent", "1e99999999999999999999", 6},
      {"small mantissa large exponent", "0.000001e315", 6},
  });
}

// The negative side reaches one further than the positive, so "-32768%" fits where "32768%" does
// not. For "@" the digits are scaled to ten-thousandths: "12@" is checked as 120000, and the top
// row is exactly the largest signed 64-bit number.
TEST(NumericValue, TypeMarks) {
  ExpectValues({
      {"! always", "12!", 12},
      {"# always", "1.5e2#", 150},
      {"% top", "32767%", 32767},
      {"% bottom", "-32768%", -32768},
      {"% leading zeros", "000000000000000000000032767%", 32767},
      {"% after blanks", "12 %", 12},
      {"% then rest ignored", "1%x", 1},
      {"% with no digits", "%", 0},
      {"& after a number is a mark", "40000&", 40000},
      {"& bottom", "-2147483648&", -2147483648.0},
      {"@ top", "922337203685477.5807@", 922337203685477.5807},
      {"@ bottom", "-922337203685477.5808@", -922337203685477.5808},
      {"@ four decimals", "1.2345@", 1.2345},
      {"@ whole", "12@", 12},
  });
  // The marks judge the number as written, so "1.0%" and "1.23450@" fail although their values
  // would fit, and a bare "E" counts as an exponent. More than 19 digits after leading zeros are
  // refused before they are summed, which keeps 2^64 + 1 from passing as 1. The value is computed
  // before the mark is checked, hence 6 for "1e400%".
  ExpectFailures({
      {"% above", "32768%", 13},
      {"% below", "-32769%", 13},
      {"% with point", "1.0%", 13},
      {"% with exponent", "1e2%", 13},
      {"% with bare exponent letter", "1E%", 13},
      {"& above", "2147483648&", 13},
      {"& 2^64 + 1, which 64 bits wrap to 1", "18446744073709551617&", 13},
      {"& with point", "1.5&", 13},
      {"@ above", "922337203685477.5808@", 13},
      {"@ far above", "10000000000000000@", 13},
      {"@ five decimals", "1.23450@", 13},
      {"@ with exponent", "1e2@", 13},
      {"overflow before mismatch", "1e400%", 6},
      {"overflow with # mark", "1e400#", 6},
  });
}

}  // namespace
}  // namespace tolvan
