// The text and number rules shared by the whole program. Texts are byte
// strings (code page 437); positions count from 1.
#ifndef TOLVAN_TEXT_TEXT_H_
#define TOLVAN_TEXT_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tolvan {

/// The longest text the program handles, in bytes.
inline constexpr std::size_t kMaxTextLength = 32767;

/// MidPart's count meaning "to the end of the text".
inline constexpr int kToEnd = 32767;

/// Appends `piece` to `text`. Raises 5 when the result would exceed
/// kMaxTextLength bytes (text unchanged) and 14 when no storage is left.
void AppendText(std::string& text, std::string_view piece);

/// Joins the pieces in order, with the length rule of AppendText.
std::string JoinText(std::initializer_list<std::string_view> pieces);

/// Removes trailing blanks (byte 32 only; tab, NUL and 255 stay).
std::string TrimRight(std::string_view text);
/// Removes leading blanks (byte 32 only).
std::string TrimLeft(std::string_view text);
/// TrimRight, then TrimLeft.
std::string TrimBlanks(std::string_view text);
/// What TrimBlanks keeps of `text`, as a view into it: for the callers that
/// trim every line of a file and keep nothing of most of them.
std::string_view TrimBlanksView(std::string_view text);

/// The upper-case rule: a to z become A to Z; every other byte, the
/// accented letters of code page 437 included, is unchanged.
constexpr char UpperLetter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
/// Each byte by UpperLetter.
std::string UpperCase(std::string_view text);

/// The first `count` bytes (all of them when count is at or above the
/// length). Raises 5 for count < 0.
std::string LeftPart(std::string_view text, int count);
/// Up to `count` bytes from 1-based `start`; "" when start lies beyond the
/// end. Raises 5 for start < 1, then for count < 0.
std::string MidPart(std::string_view text, int start, int count = kToEnd);
/// `count` blanks. Raises 5 for count < 0 and for a count above
/// kMaxTextLength.
std::string Blanks(int count);
/// `count` copies of `byte`. Raises 5 like Blanks.
std::string RepeatChar(int count, unsigned char byte);

/// A sign position (blank, or "-" for negative values) followed by the
/// decimal digits: 0 gives " 0", -5 gives "-5". No trailing blank.
std::string IntegerText(std::int64_t value);

/// The nearest integer, halves to the even neighbour. Raises 6 when the
/// result lies outside -32768..32767 and for NaN.
std::int16_t RoundToInt(double value);

}  // namespace tolvan

#endif  // TOLVAN_TEXT_TEXT_H_
