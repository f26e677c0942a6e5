// The text and number rules shared by the whole program. Texts are byte
// strings (code page 437); positions count from 1.
#ifndef TOLVAN_TEXT_TEXT_H_
#define TOLVAN_TEXT_TEXT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace tolvan {

/// The longest text the program handles, in bytes.
inline constexpr std::size_t kMaxTextLength = 32767;

/// MidPart's count meaning "to the end of the text".
inline constexpr int kToEnd = 32767;

namespace text_rules {
// AppendText where the text's storage must grow or the length rule fails.
void AppendGrowing(std::string& text, std::string_view piece);
}  // namespace text_rules

/// Appends `piece` to `text`. Raises 5 when the result would exceed
/// kMaxTextLength bytes (text unchanged) and 14 when no storage is left.
/// Inline: the conversion appends to every entry it writes.
inline void AppendText(std::string& text, std::string_view piece) {
  if (piece.size() <= text.capacity() - text.size() &&
      text.size() + piece.size() <= kMaxTextLength) {
    text.append(piece);  // fits: allocates nothing, cannot fail
  } else {
    text_rules::AppendGrowing(text, piece);
  }
}

/// A text of at most kMaxTextLength bytes in storage of its own, taken once:
/// for the texts that are built again for every entry of an index, so that
/// building one never allocates.
class TextBuffer {
 public:
  /// Raises 14 when no storage is left.
  TextBuffer();
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  std::string_view view() const { return {bytes_.get(), size_}; }
  std::size_t size() const { return size_; }
  /// Keeps the first `size` bytes (at most size()).
  void Shorten(std::size_t size) { size_ = size; }
  /// Appends as AppendText does: raises 5, the text unchanged, when the
  /// result would exceed kMaxTextLength bytes.
  void Append(std::string_view piece) {
    if (piece.size() > kMaxTextLength - size_) RaiseTooLong();
    std::memcpy(bytes_.get() + size_, piece.data(), piece.size());
    size_ += piece.size();
  }
  /// Appends a blank and `piece` together: raises 5, the text unchanged,
  /// when the two would exceed kMaxTextLength bytes.
  void AppendAfterBlank(std::string_view piece) {
    if (piece.size() >= kMaxTextLength - size_) RaiseTooLong();
    bytes_[size_] = ' ';
    std::memcpy(bytes_.get() + size_ + 1, piece.data(), piece.size());
    size_ += piece.size() + 1;
  }

 private:
  [[noreturn]] static void RaiseTooLong();

  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

/// Joins the pieces in order, with the length rule of AppendText.
std::string JoinText(std::initializer_list<std::string_view> pieces);

/// Removes trailing blanks (byte 32 only; tab, NUL and 255 stay).
std::string TrimRight(std::string_view text);
/// Removes leading blanks (byte 32 only).
std::string TrimLeft(std::string_view text);
/// TrimRight, then TrimLeft.
std::string TrimBlanks(std::string_view text);
/// What TrimRight keeps of `text`, as a view into it.
inline std::string_view TrimRightView(std::string_view text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);  // npos + 1 is 0
}

/// What TrimLeft keeps of `text`, as a view into it.
inline std::string_view TrimLeftView(std::string_view text) {
  return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

/// What TrimBlanks keeps of `text`, as a view into it: for the callers that
/// trim every line of a file and keep nothing of most of them.
inline std::string_view TrimBlanksView(std::string_view text) {
  return TrimLeftView(TrimRightView(text));
}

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
