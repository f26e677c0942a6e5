// Fuzz target: the terminal key decoder over an arbitrary byte stream. The
// first byte chooses the character set (bit 0: UTF-8); the rest are the
// terminal's bytes, all of them already arrived, and a peek past the end
// finds nothing, as when the next byte does not come in time.
//
// Properties checked for every key:
//   - it takes at least one byte and only bytes it has looked at, so every
//     byte is taken exactly once and decoding ends;
//   - only the first byte of a key is awaited without limit (a lone Esc
//     must not hang) and a key looks ahead a bounded number of bytes;
//   - a byte below 128 that is not Esc is one key of its own: printable
//     bytes come out as those characters, in order, never lost or invented;
//   - a byte from 128 on takes only UTF-8 continuation bytes after it, and
//     outside a UTF-8 locale a byte that starts no UTF-8 character is
//     typed as itself;
//   - a key that starts with Esc takes one whole sequence and nothing after
//     it: an Alt key, or CSI / SS3 parameter bytes and one final byte (or a
//     sequence cut short before a byte no sequence holds).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "console/keys.h"
#include "console/tty_keys.h"

namespace {

using tolvan::ByteSource;
using tolvan::Key;
using tolvan::KeyCode;

// The most a key may look ahead: the longest sequence the decoder waits for
// is ESC ESC [ with 32 parameter and final bytes.
constexpr std::size_t kMostLookahead = 40;
// A sequence is given up after this many parameter bytes without a final.
constexpr std::size_t kLongestSequenceBody = 32;

constexpr unsigned char kEsc = 27;

[[noreturn]] void Fail(const char* what, std::size_t at) {
  std::fprintf(stderr, "key decoder: %s (key at byte %zu)\n", what, at);
  std::abort();
}

class FuzzBytes : public ByteSource {
 public:
  FuzzBytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::optional<unsigned char> PeekByte(std::size_t ahead, int timeoutMs) override {
    if (ahead > 0 && timeoutMs < 0) Fail("waits without limit for a later byte", next_);
    if (ahead >= kMostLookahead) Fail("looks too far ahead", next_);
    if (ahead + 1 > seen_) seen_ = ahead + 1;
    if (next_ + ahead >= size_) {
      if (timeoutMs < 0) Fail("waits without limit at the end", next_);
      return std::nullopt;
    }
    return data_[next_ + ahead];
  }

  void Consume(std::size_t count) override {
    if (count > seen_) Fail("takes bytes it has not looked at", next_);
    next_ += count;
    seen_ -= count;
  }

  std::size_t next() const { return next_; }
  bool AtEnd() const { return next_ >= size_; }
  /// Starts a key: what the last key looked at and left is not seen by it.
  void StartKey() { seen_ = 0; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
  std::size_t seen_ = 0;
};

bool IsParameter(unsigned char b) { return b >= 0x20 && b <= 0x3F; }
bool IsFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

/// Whether `body` (the bytes after ESC [ or ESC O that one key took)
/// followed by `after` (the first byte not taken, if any) is one sequence:
/// parameter bytes and a final byte, or parameter bytes cut short.
bool IsSequenceBody(const uint8_t* body, std::size_t length, bool csi,
                    std::optional<unsigned char> after) {
  if (csi && length >= 1 && body[0] == '[') {
    // The Linux console's F1..F5: CSI [ and one final byte; any other
    // byte after CSI [ is left for the next key.
    if (length == 1) return !after || !IsFinal(*after);
    return length == 2 && IsFinal(body[1]);
  }
  // rxvt ends its Shift forms with '$', a parameter byte elsewhere.
  auto ends = [&](std::size_t i) { return IsFinal(body[i]) || (body[i] == '$' && i > 0); };
  std::size_t i = 0;
  while (i < length && IsParameter(body[i]) && !ends(i)) ++i;
  if (i == length) {
    // Cut short: at the end, before a byte no sequence holds, or too long.
    return !after || (!IsParameter(*after) && !IsFinal(*after)) || length == kLongestSequenceBody;
  }
  return i + 1 == length && ends(i);  // one final byte ends it
}

/// Whether the bytes an Esc key took (`tail`, after the ESC) are one key.
bool IsEscapeKey(const uint8_t* tail, std::size_t length, std::optional<unsigned char> after) {
  if (length == 0) return !after;  // a lone Esc: nothing followed in time
  unsigned char second = tail[0];
  if (second == '[' || second == 'O') {
    // Alone at the end this is Alt-[ or Alt-O; otherwise a sequence.
    return IsSequenceBody(tail + 1, length - 1, second == '[', after);
  }
  if (second == kEsc && length >= 2 && (tail[1] == '[' || tail[1] == 'O')) {
    // Alt with a cursor key (rxvt).
    return IsSequenceBody(tail + 2, length - 2, tail[1] == '[', after);
  }
  if (second >= 0x80) {
    if (length > 4) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if (!IsContinuation(tail[i])) return false;
    }
    return true;
  }
  return length == 1;  // Alt with one key
}

void CheckKey(const uint8_t* data, std::size_t size, std::size_t at, std::size_t taken,
              const Key& key, bool utf8) {
  unsigned char first = data[at];
  std::optional<unsigned char> after;
  if (at + taken < size) after = data[at + taken];
  if (first == kEsc) {
    if (!IsEscapeKey(data + at + 1, taken - 1, after)) {
      Fail("an Esc key takes more or less than one sequence", at);
    }
    return;
  }
  if (first >= 0x80) {
    if (taken > 4) Fail("a character takes more than four bytes", at);
    for (std::size_t i = 1; i < taken; ++i) {
      if (!IsContinuation(data[at + i])) {
        Fail("a character takes a byte that does not continue it", at);
      }
    }
    // One byte alone is no UTF-8 character: outside a UTF-8 locale it is
    // typed as it is.
    if (!utf8 && taken == 1 && key != tolvan::CharKey(first)) {
      Fail("a byte that is not UTF-8 is not typed as itself", at);
    }
    return;
  }
  if (taken != 1) Fail("a plain byte takes the bytes after it", at);
  int expected = first == 127 ? 8 : first;
  if (key.code != KeyCode::kCharacter || key.value != expected) {
    Fail("a plain byte does not come out as its character", at);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  bool utf8 = (data[0] & 1) != 0;
  const uint8_t* bytes = data + 1;
  std::size_t count = size - 1;
  FuzzBytes source(bytes, count);
  while (!source.AtEnd()) {
    std::size_t at = source.next();
    source.StartKey();
    Key key = tolvan::DecodeKey(source, utf8);
    std::size_t taken = source.next() - at;
    if (taken == 0) Fail("a key takes no byte", at);
    CheckKey(bytes, count, at, taken, key, utf8);
  }
  if (source.next() != count) Fail("takes bytes past the end", count);
  return 0;
}
