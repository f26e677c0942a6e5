// The text and number rules shared by the whole program. Texts are byte
// strings (code page 437); positions count from 1.
#ifndef TOLVAN_TEXT_TEXT_H_
#define TOLVAN_TEXT_TEXT_H_

#include <bit>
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

/// Copies `count` bytes; the short copies a line or an entry makes are done
/// in place, without a call.
inline void CopyBytes(char* to, const char* from, std::size_t count) {
  if (count > 64) {
    std::memcpy(to, from, count);
  } else if (count >= 16) {
    // Four sixteen-byte pieces, two from each end, placed without a branch
    // (the lengths of descriptions vary at random); they overlap where
    // count is below 64.
    const std::size_t second = count >= 32 ? 16 : count - 16;
    const std::size_t third = count >= 32 ? count - 32 : 0;
    __builtin_memcpy(to, from, 16);
    __builtin_memcpy(to + second, from + second, 16);
    __builtin_memcpy(to + third, from + third, 16);
    __builtin_memcpy(to + count - 16, from + count - 16, 16);
  } else if (count >= 8) {
    __builtin_memcpy(to, from, 8);
    __builtin_memcpy(to + count - 8, from + count - 8, 8);
  } else if (count >= 4) {
    __builtin_memcpy(to, from, 4);
    __builtin_memcpy(to + count - 4, from + count - 4, 4);
  } else if (count > 0) {
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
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
    CopyBytes(bytes_.get() + size_, piece.data(), piece.size());
    size_ += piece.size();
  }
  /// Appends a blank and `piece` together: raises 5, the text unchanged,
  /// when the two would exceed kMaxTextLength bytes.
  void AppendAfterBlank(std::string_view piece) {
    if (piece.size() >= kMaxTextLength - size_) RaiseTooLong();
    bytes_[size_] = ' ';
    CopyBytes(bytes_.get() + size_ + 1, piece.data(), piece.size());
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
namespace text_rules {

// Skipping runs of blanks eight bytes at a time (index lines start with runs
// of thirty and more): a word of eight bytes, less eight blanks, is zero
// where its bytes are blanks.
inline constexpr std::uint64_t kEightBlanks = 0x2020202020202020u;
inline std::uint64_t NotBlanks(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word ^ kEightBlanks;
}
inline constexpr bool kWordsLittleEndian = std::endian::native == std::endian::little;

inline std::string_view WithoutLeadingBlanks(std::string_view text) {
  const char* from = text.data();
  const char* const end = from + text.size();
  while (kWordsLittleEndian && end - from >= 8) {
    if (const std::uint64_t other = NotBlanks(from)) {
      from += std::countr_zero(other) / 8;
      return {from, static_cast<std::size_t>(end - from)};
    }
    from += 8;
  }
  while (from < end && *from == ' ') ++from;
  return {from, static_cast<std::size_t>(end - from)};
}

inline std::string_view WithoutTrailingBlanks(std::string_view text) {
  const char* const begin = text.data();
  const char* end = begin + text.size();
  while (kWordsLittleEndian && end - begin >= 8) {
    if (const std::uint64_t other = NotBlanks(end - 8)) {
      end -= std::countl_zero(other) / 8;
      return {begin, static_cast<std::size_t>(end - begin)};
    }
    end -= 8;
  }
  while (end > begin && end[-1] == ' ') --end;
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace text_rules

/// What TrimBlanks keeps of `text`, as a view into it: for the callers that
/// trim every line of a file and keep nothing of most of them.
inline std::string_view TrimBlanksView(std::string_view text) {
  if (text.empty() || (text.front() != ' ' && text.back() != ' ')) {
    return text;  // the usual case: nothing to trim
  }
  return text_rules::WithoutLeadingBlanks(text_rules::WithoutTrailingBlanks(text));
}

/// What TrimRight keeps of `text`, as a view into it.
inline std::string_view TrimRightView(std::string_view text) {
  return text_rules::WithoutTrailingBlanks(text);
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
