// The terminal key source: raw bytes from the terminal decoded into keys
// (escape sequences of xterm, VT220, rxvt and the Linux console, UTF-8).
#ifndef TOLVAN_CONSOLE_TTY_KEYS_H_
#define TOLVAN_CONSOLE_TTY_KEYS_H_

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "console/keys.h"

namespace tolvan {

/// How long an Esc waits for the rest of a sequence before it counts as the
/// Esc key; also the wait for each further byte of a sequence.
inline constexpr int kSequenceTimeoutMs = 50;

/// Bytes for the decoder, looked at before they are taken.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// The byte `ahead` places after the next one, without taking it; waits
  /// up to `timeoutMs` for it (< 0: without limit). nullopt when it did not
  /// arrive in time.
  virtual std::optional<unsigned char> PeekByte(std::size_t ahead,
                                                int timeoutMs) = 0;
  /// Takes the next `count` bytes, all of them seen by PeekByte.
  virtual void TakeBytes(std::size_t count) = 0;
};

/// Reads one key, waiting for its first byte. Every byte of a sequence is
/// taken, known or not; an unknown or cut-off sequence gives kOther. 127
/// and 8 give Backspace (8); SS3 M gives Enter (13). Bytes from 128 on are
/// decoded as UTF-8 and give their code page 437 byte (kGlyph when it is
/// below 32), or kOther when it has none. Bytes that are not valid UTF-8
/// give kOther when `utf8` (the locale's character set is UTF-8) and are
/// taken as typed otherwise.
Key DecodeKey(ByteSource& bytes, bool utf8);

class TtyKeys : public KeySource {
 public:
  /// Reads keys from `fd`, a terminal in raw mode, taking `typedAtStart`
  /// (the bytes read from it before the key source existed) first. `screen`
  /// may be null; otherwise it is flushed before each wait and whenever a
  /// signal is recorded.
  TtyKeys(int fd, Screen* screen, bool utf8, std::string typedAtStart = "");

  /// Raises 62 when the terminal is gone (end of input or a read fault). A
  /// read refused because the process left the terminal's foreground waits
  /// until it is back.
  Key ReadKey() override;
  bool KeyWaiting() override;
  /// Drops the bytes read and not decoded, and the terminal's input queue.
  void DiscardTypeAhead() override;

 private:
  class Bytes : public ByteSource {
   public:
    explicit Bytes(TtyKeys& owner) : owner_(owner) {}
    std::optional<unsigned char> PeekByte(std::size_t ahead,
                                          int timeoutMs) override;
    void TakeBytes(std::size_t count) override;

   private:
    TtyKeys& owner_;
  };

  /// Reads what the terminal has into buffer_; false on timeout.
  bool Fill(int timeoutMs);

  int fd_;
  Screen* screen_;
  bool utf8_;
  std::deque<unsigned char> buffer_;
  Bytes bytes_{*this};
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_TTY_KEYS_H_
