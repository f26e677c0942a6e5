// The text rules: joining, trimming, upper-casing, parts and repeats, the
// integer text and the rounding of doubles to 16-bit integers.
#include "text/text.h"

#include <charconv>
#include <cmath>
#include <new>

#include "base/failure.h"

namespace tolvan {
namespace {

// Runs `make` and turns exhausted storage into failure 14.
template <typename Make>
auto Guarded(Make make) -> decltype(make()) {
  // Only std::bad_alloc is translated; anything else `make` throws passes through unchanged.
  try {
    return make();
  } catch (const std::bad_alloc&) {
    Raise(FailureCode::kOutOfStringSpace);
  }
}

void CheckCount(int count) {
  // Both ends are allowed: 0 gives an empty text, and kMaxTextLength itself still passes.
  if (count < 0 || static_cast<std::size_t>(count) > kMaxTextLength) {
    Raise(FailureCode::kIllegalFunctionCall);
  }
}

}  // namespace

namespace text_rules {

void AppendGrowing(std::string& text, std::string_view piece) {
  if (text.size() + piece.size() > kMaxTextLength) {
    Raise(FailureCode::kIllegalFunctionCall);
  }
  // std::string::append gives the strong guarantee, so a failed append
  // leaves the text as it was.
  Guarded([&] { text.append(piece); });
}

}  // namespace text_rules

// The full kMaxTextLength bytes are allocated here, zeroed by make_unique, so running out of
// storage shows as failure 14 at construction.
TextBuffer::TextBuffer()
    : bytes_(Guarded([] { return std::make_unique<char[]>(kMaxTextLength); })) {}

void TextBuffer::RaiseTooLong() { Raise(FailureCode::kIllegalFunctionCall); }

std::string JoinText(std::initializer_list<std::string_view> pieces) {
  // The lengths are summed first, so a result that is too long raises before anything is
  // allocated, and one reserve serves all the appends.
  std::size_t total = 0;
  for (std::string_view piece : pieces) total += piece.size();
  if (total > kMaxTextLength) Raise(FailureCode::kIllegalFunctionCall);
  return Guarded([&] {
    std::string joined;
    joined.reserve(total);
    for (std::string_view piece : pieces) joined.append(piece);
    return joined;
  });
}

std::string TrimRight(std::string_view text) {
  return Guarded([&] { return std::string(text_rules::WithoutTrailingBlanks(text)); });
}

std::string TrimLeft(std::string_view text) {
  return Guarded([&] { return std::string(text_rules::WithoutLeadingBlanks(text)); });
}

std::string TrimBlanks(std::string_view text) {
  return Guarded([&] { return std::string(TrimBlanksView(text)); });
}

std::string UpperCase(std::string_view text) {
  return Guarded([&] {
    std::string upper(text);
    for (char& c : upper) c = UpperLetter(c);
    return upper;
  });
}

// A count past the end takes the whole text: 5 of "abc" gives "abc".
std::string LeftPart(std::string_view text, int count) {
  if (count < 0) Raise(FailureCode::kIllegalFunctionCall);
  return Guarded([&] { return std::string(text.substr(0, static_cast<std::size_t>(count))); });
}

// `start` counts from 1: start 2 and count 3 of "abcde" give "bcd". It must be checked before the
// subtraction, as 0 would become a huge offset.
std::string MidPart(std::string_view text, int start, int count) {
  if (start < 1 || count < 0) Raise(FailureCode::kIllegalFunctionCall);
  const auto from = static_cast<std::size_t>(start - 1);
  // substr throws std::out_of_range for an offset past the end, which Guarded does not translate,
  // so such a start gives an empty text here.
  if (from >= text.size()) return std::string();
  return Guarded([&] { return std::string(text.substr(from, static_cast<std::size_t>(count))); });
}

std::string Blanks(int count) { return RepeatChar(count, ' '); }

std::string RepeatChar(int count, unsigned char byte) {
  CheckCount(count);
  return Guarded(
      [&] { return std::string(static_cast<std::size_t>(count), static_cast<char>(byte)); });
}

// A number that is not negative gets a blank in the sign's place: 5 becomes " 5" and -5 becomes
// "-5".
std::string IntegerText(std::int64_t value) {
  // The magnitude as unsigned, so that the most negative value has one too.
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // The sign and the at most 19 digits of the magnitude fit, so the result of to_chars needs no
  // error check.
  char buffer[24];
  buffer[0] = value < 0 ? '-' : ' ';
  char* end = std::to_chars(buffer + 1, buffer + sizeof buffer, magnitude).ptr;
  return Guarded([&] { return std::string(buffer, end); });
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5, whose floor is -3, gives
// -2.
std::int16_t RoundToInt(double value) {
  // NaN compares false with both limits below and would otherwise reach the cast, which is
  // undefined for it.
  if (std::isnan(value)) Raise(FailureCode::kOverflow);
  double nearest = std::floor(value);
  const double fraction = value - nearest;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(nearest, 2.0) != 0.0)) {
    nearest += 1.0;
  }
  // The range is tested after rounding: 32767.5 rounds to 32768 and raises, while -32768.5 rounds
  // to -32768 and is accepted. Infinities are caught here too.
  if (nearest < -32768.0 || nearest > 32767.0) Raise(FailureCode::kOverflow);
  return static_cast<std::int16_t>(nearest);
}

}  // namespace tolvan
