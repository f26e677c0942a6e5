// Fuzz target for NumericValue: any bytes as the text of a number. Only an
// overflow or a type mismatch escapes, no value is NaN or infinite, and the
// value depends only on the bytes up to the end of the number.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "fuzz_check.h"
#include "text/numeric_value.h"
#include "text/text.h"

namespace {

using tolvan::Failure;
using tolvan::FailureCode;

struct Outcome {
  double value = 0;
  int failure = 0;
  // Bitwise for the value, so that a lost sign of a zero shows too.
  bool operator==(const Outcome& other) const {
    return failure == other.failure &&
           std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(other.value);
  }
};

Outcome ValueOf(std::string_view text) {
  Outcome outcome;
  try {
    outcome.value = tolvan::NumericValue(text);
    FUZZ_CHECK(std::isfinite(outcome.value), "a value is finite");
  } catch (const Failure& failure) {
    FUZZ_CHECK(
        failure.code() == FailureCode::kOverflow || failure.code() == FailureCode::kTypeMismatch,
        "only 6 and 13 escape");
    outcome.failure = failure.number();
  }
  return outcome;
}

bool IsLeadingSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Where the text starts after its leading blanks, tabs and line feeds.
std::size_t NumberStart(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsLeadingSpace(text[i])) ++i;
  return i;
}

// Whether the number starts with a digit, holds no byte that can be a type
// mark with a range, and still fits the 128 bytes looked at with a sign in
// front of it.
bool PlainDecimal(std::string_view text, std::size_t start) {
  if (start == text.size() || text[start] < '0' || text[start] > '9') return false;
  if (text.size() - start >= 127) return false;
  return text.find_first_of("%&@") == std::string_view::npos;
}

}  // namespace

// The first byte says where the text ends and the junk after it begins.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = rest.empty() ? 0 : data[0] % (rest.size() + 1);
  const std::string text(rest.substr(0, split));
  const std::string junk(rest.substr(split));

  const Outcome outcome = ValueOf(text);

  // A comma ends every form of number, so nothing after it counts.
  FUZZ_CHECK(ValueOf(text + "," + junk) == outcome, "bytes after the number are ignored");
  // Leading blanks, tabs and line feeds are skipped before the 128 bytes.
  FUZZ_CHECK(ValueOf(" \t\n" + text) == outcome, "leading blanks are skipped");

  const std::size_t start = NumberStart(text);
  if (PlainDecimal(text, start)) {
    const Outcome negated = ValueOf(text.substr(0, start) + "-" + text.substr(start));
    FUZZ_CHECK(negated.failure == outcome.failure, "a sign does not change the failure");
    FUZZ_CHECK(negated.failure != 0 || negated.value == -outcome.value,
               "a minus sign negates the value");
  }

  if (outcome.failure == 0 && start < text.size() && text[start] == '&') {
    FUZZ_CHECK(outcome.value == std::trunc(outcome.value) && outcome.value >= -2147483648.0 &&
                   outcome.value <= 2147483647.0,
               "a hexadecimal or octal number is a 32-bit integer");
  }
  return 0;
}
