// The keys the answer input reads, the interface of every key source (the
// console session, scripted tests) and the bytes the key decoders look at.
#ifndef TOLVAN_CONSOLE_KEYS_H_
#define TOLVAN_CONSOLE_KEYS_H_

#include <cstddef>
#include <optional>

namespace tolvan {

enum class KeyCode {
  kCharacter,  // `value` is the byte 0..255: typed bytes and control keys
               // (Enter 13, Backspace 8, Tab 9, Esc 27, Ctrl-C 3, ...)
  kIns,
  kDel,
  kLeft,
  kRight,
  kUp,
  kDown,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kCtrlLeft,
  kCtrlRight,
  kCtrlHome,
  kCtrlEnd,
  kCtrlPageDown,
  kFunction,  // F1..F12 without Shift, Ctrl or Alt; `value` is 1..12
  kShiftTab,
  kAlt,    // Alt with a key; `value` is the byte of the key when known
  kBreak,  // Ctrl-Break, where a keyboard delivers it
  kOther,  // any other key that gives no character (unknown sequences,
           // modified function keys, a character code page 437 lacks)
  kGlyph,  // a character typed as its glyph whose code page 437 byte is
           // below 32 (U+00A7 gives 21): `value` is that byte, a
           // character and never the control key of the same number
};

struct Key {
  KeyCode code = KeyCode::kCharacter;
  int value = 0;
  bool operator==(const Key&) const = default;
};

inline constexpr Key CharKey(unsigned char byte) { return Key{KeyCode::kCharacter, byte}; }
inline constexpr Key GlyphKey(unsigned char byte) { return Key{KeyCode::kGlyph, byte}; }
inline constexpr Key SpecialKey(KeyCode code, int value = 0) { return Key{code, value}; }

/// The printable name of a key, for test messages and traces.
const char* KeyCodeName(KeyCode code);

class KeySource {
 public:
  virtual ~KeySource() = default;

  /// The next key, waiting as long as it takes. Raises 62 when the input
  /// has ended; a termination signal noticed while waiting throws
  /// Terminated (base/signals.h).
  virtual Key ReadKey() = 0;

  /// True when a key (or the start of one) has arrived and not been read,
  /// so ReadKey would not have to wait for the typist.
  virtual bool KeyWaiting() = 0;

  /// Drops every key typed ahead and not read yet.
  virtual void DiscardTypeAhead() = 0;

  /// What a wait for a key does before it waits, without waiting: the
  /// screen sent to the terminal and what happened to the terminal meanwhile
  /// (a stop, a continue, a resize, a termination) acted on. Long work with
  /// no key awaited calls it once per frame.
  virtual void SendScreen() {}

  /// A pause of `ms` milliseconds in which the keys that arrive are kept
  /// and what happens to the terminal is acted on as at a wait for a key.
  /// A source with no terminal to attend to just sleeps.
  virtual void PauseFor(int ms);
};

/// Bytes for a key decoder, looked at before they are taken.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// The byte `ahead` places after the next one, without taking it; waits
  /// up to `timeoutMs` for it (< 0: without limit). nullopt when it did not
  /// arrive in time. A wait without limit at the end of the input raises 62.
  virtual std::optional<unsigned char> PeekByte(std::size_t ahead, int timeoutMs) = 0;
  /// Takes the next `count` bytes, all of them seen by PeekByte.
  virtual void Consume(std::size_t count) = 0;
};

/// The bytes of one input as the key sources see them: besides looking
/// ahead, whether one is there without waiting, and dropping them.
class InputBytes : public ByteSource {
 public:
  /// True when a byte has arrived and not been taken, or the input has
  /// ended (the next read then raises at once); never waits.
  virtual bool Waiting() = 0;
  /// Drops every byte that has arrived and not been taken.
  virtual void Discard() = 0;
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_KEYS_H_
