// The terminal key source: raw bytes from the terminal decoded into keys
// (escape sequences of xterm, VT220, rxvt and the Linux console, UTF-8).
#ifndef TOLVAN_CONSOLE_TTY_KEYS_H_
#define TOLVAN_CONSOLE_TTY_KEYS_H_

#include "console/keys.h"

namespace tolvan {

/// How long an Esc waits for the rest of a sequence before it counts as the
/// Esc key; also the wait for each further byte of a sequence.
inline constexpr int kSequenceTimeoutMs = 50;

/// Reads one key, waiting for its first byte. Every byte of a sequence is
/// taken, known or not; an unknown or cut-off sequence gives kOther. 127
/// and 8 give Backspace (8); SS3 M gives Enter (13). Bytes from 128 on are
/// decoded as UTF-8 and give their code page 437 byte (kGlyph when it is
/// below 32), or kOther when it has none. Bytes that are not valid UTF-8
/// give kOther when `utf8` (the locale's character set is UTF-8) and are
/// taken as typed otherwise.
Key DecodeKey(ByteSource& bytes, bool utf8);

/// One character, no escape sequence: bytes below 128 as they are, bytes
/// from 128 on as DecodeKey takes them. The decoding of piped keys.
Key DecodeCharacter(ByteSource& bytes, bool utf8);

class TtyKeys : public KeySource {
 public:
  /// Decodes the bytes of a terminal in raw mode; `bytes` must outlive the
  /// key source.
  TtyKeys(InputBytes& bytes, bool utf8) : bytes_(bytes), utf8_(utf8) {}

  /// Raises 62 when the terminal is gone (end of input or a read fault).
  Key ReadKey() override { return DecodeKey(bytes_, utf8_); }
  bool KeyWaiting() override { return bytes_.Waiting(); }
  /// Drops the bytes read and not decoded, and the terminal's input queue.
  void DiscardTypeAhead() override { bytes_.Discard(); }

 private:
  InputBytes& bytes_;
  bool utf8_;
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_TTY_KEYS_H_
