// The keys the answer input reads and the interface of every key source
// (the terminal, standard input that is not a terminal, scripted tests).
#ifndef TOLVAN_CONSOLE_KEYS_H_
#define TOLVAN_CONSOLE_KEYS_H_

namespace tolvan {

class Screen;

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
  kAlt,       // Alt with a key; `value` is the byte of the key when known
  kBreak,     // Ctrl-Break, where a keyboard delivers it
  kOther,     // any other key that gives no character (unknown sequences,
              // modified function keys, a character code page 437 lacks)
  kGlyph,     // a character typed as its glyph whose code page 437 byte is
              // below 32 (U+00A7 gives 21): `value` is that byte, a
              // character and never the control key of the same number
};

struct Key {
  KeyCode code = KeyCode::kCharacter;
  int value = 0;
  bool operator==(const Key&) const = default;
};

inline constexpr Key CharKey(unsigned char byte) {
  return Key{KeyCode::kCharacter, byte};
}
inline constexpr Key GlyphKey(unsigned char byte) {
  return Key{KeyCode::kGlyph, byte};
}
inline constexpr Key SpecialKey(KeyCode code, int value = 0) {
  return Key{code, value};
}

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
};

/// Waits until `fd` has input. Before waiting the screen (if any) is
/// flushed; while waiting a recorded signal flushes it again (the console
/// acts on resizes, stops and continues there) and a termination throws
/// Terminated. `timeoutMs` < 0 waits without limit. Returns
/// false when the time ran out with nothing to read.
bool WaitForInput(int fd, int timeoutMs, Screen* screen);

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_KEYS_H_
