// NumericValue: the number at the start of a text, in the "&H"/"&O" radix
// forms and the decimal form with its type marks.
#include "text/numeric_value.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/failure.h"
#include "text/text.h"

namespace tolvan {
namespace {

constexpr std::size_t kWindow = 128;
constexpr std::size_t kSignificantDigits = 19;
// Exponent digits beyond this size cannot change the result any more: every
// nonzero mantissa then overflows or underflows.
constexpr std::int64_t kExponentCeiling = 1000000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int RadixDigit(char c, int base) {
  int digit = -1;
  if (c >= '0' && c <= '9')
    digit = c - '0';
  else if (c >= 'A' && c <= 'F')
    digit = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f')
    digit = c - 'a' + 10;
  return digit < base ? digit : -1;
}

// `digits` is the window after the "&". A value worth at most 16 bits is a
// signed 16-bit number, one worth 17 to 32 bits a signed 32-bit number; a
// longer one raises 6. The number ends at the first byte that is no digit.
double RadixValue(std::string_view digits) {
  int base = 8;
  if (!digits.empty() && (digits[0] == 'H' || digits[0] == 'h')) {
    base = 16;
    digits.remove_prefix(1);
  } else if (!digits.empty() && (digits[0] == 'O' || digits[0] == 'o')) {
    digits.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : digits) {
    const int digit = RadixDigit(c, base);
    if (digit < 0) break;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFu) Raise(FailureCode::kOverflow);
  }
  if (value <= 0xFFFFu) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// A decimal number as written: its digits, point, exponent and end.
struct Decimal {
  bool negative = false;
  std::string wholeDigits;     // before the point, leading zeros included
  std::string fractionDigits;  // after the point
  bool hasPoint = false;
  bool hasExponent = false;   // an exponent letter was written
  std::int64_t exponent = 0;  // saturated at kExponentCeiling
  char end = '\0';            // the byte that ended the number
  bool ended = false;         // false when the window ran out first
};

class DecimalScanner {
 public:
  explicit DecimalScanner(std::string_view window) : window_(window) {}

  Decimal Scan() {
    Decimal number;
    if (Accept('-'))
      number.negative = true;
    else
      Accept('+');
    for (;;) {
      const char c = Peek();
      if (IsDigit(c)) {
        (number.hasPoint ? number.fractionDigits : number.wholeDigits).push_back(c);
      } else if (c == '.' && !number.hasPoint) {
        number.hasPoint = true;
      } else {
        break;
      }
      ++position_;
    }
    const char letter = Peek();
    if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
      ++position_;
      number.hasExponent = true;
      bool negativeExponent = Accept('-');
      if (!negativeExponent) Accept('+');
      while (IsDigit(Peek())) {
        number.exponent = std::min(number.exponent * 10 + (Peek() - '0'), kExponentCeiling);
        ++position_;
      }
      if (negativeExponent) number.exponent = -number.exponent;
    }
    number.ended = !AtEnd();
    if (number.ended) number.end = Peek();
    return number;
  }

 private:
  // Blanks, tabs, line feeds and carriage returns count for nothing.
  void SkipIgnored() {
    while (position_ < window_.size()) {
      const char c = window_[position_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++position_;
    }
  }
  bool AtEnd() {
    SkipIgnored();
    return position_ >= window_.size();
  }
  char Peek() { return AtEnd() ? '\0' : window_[position_]; }
  bool Accept(char c) {
    if (Peek() != c) return false;
    ++position_;
    return true;
  }

  std::string_view window_;
  std::size_t position_ = 0;
};

std::string_view StripZeros(std::string_view digits) {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// The digits as an unsigned number; false when they need more than 19 digits.
bool DigitsValue(std::string_view digits, std::uint64_t& value) {
  digits = StripZeros(digits);
  if (digits.size() > 19) return false;
  value = 0;
  for (char c : digits) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

// Whether the digits with their sign lie within -limit-1 .. limit.
bool WholeFits(bool negative, std::string_view digits, std::uint64_t limit) {
  std::uint64_t magnitude = 0;
  if (!DigitsValue(digits, magnitude)) return false;
  return magnitude <= limit + (negative ? 1 : 0);
}

// The at sign: no exponent, at most four digits after the point and the
// range of a 64-bit count of ten-thousandths.
bool FitsCurrency(const Decimal& number) {
  if (number.hasExponent || number.fractionDigits.size() > 4) return false;
  std::string scaled = number.wholeDigits + number.fractionDigits;
  scaled.append(4 - number.fractionDigits.size(), '0');
  return WholeFits(number.negative, scaled, INT64_MAX);
}

void CheckTypeMark(const Decimal& number) {
  if (!number.ended) return;
  const bool whole = !number.hasPoint && !number.hasExponent;
  bool fits = true;
  switch (number.end) {
    case '%': fits = whole && WholeFits(number.negative, number.wholeDigits, INT16_MAX); break;
    case '&': fits = whole && WholeFits(number.negative, number.wholeDigits, INT32_MAX); break;
    case '@': fits = FitsCurrency(number); break;
    default: break;
  }
  if (!fits) Raise(FailureCode::kTypeMismatch);
}

// The first 19 significant digits, rounded once to the nearest double.
double DecimalValue(const Decimal& number) {
  const std::string all = number.wholeDigits + number.fractionDigits;
  const std::size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) return 0.0;
  const std::size_t significant = all.size() - first;
  const std::size_t kept = std::min(significant, kSignificantDigits);
  const auto scale = static_cast<std::int64_t>(significant - kept) -
                     static_cast<std::int64_t>(number.fractionDigits.size());
  const std::string normalised =
      all.substr(first, kept) + "e" + std::to_string(scale + number.exponent);
  const double value = std::strtod(normalised.c_str(), nullptr);
  if (std::isinf(value)) Raise(FailureCode::kOverflow);
  if (value == 0.0) return 0.0;
  return number.negative ? -value : value;
}

}  // namespace

double NumericValue(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() &&
         (text[start] == ' ' || text[start] == '\t' || text[start] == '\n')) {
    ++start;
  }
  const std::string_view window = text.substr(start, kWindow);
  if (!window.empty() && window[0] == '&') return RadixValue(window.substr(1));
  const Decimal number = DecimalScanner(window).Scan();
  const double value = DecimalValue(number);
  CheckTypeMark(number);
  return value;
}

}  // namespace tolvan
