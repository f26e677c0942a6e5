// Decoding terminal bytes into keys.
//
// Sequences understood (ESC = 27, CSI = ESC [, SS3 = ESC O):
//   cursor keys   CSI A..D, SS3 A..D; with modifiers CSI 1;m A..D, CSI m A..D,
//                 SS3 m A..D; rxvt Ctrl SS3 a..d, Shift CSI a..d
//   Home / End    CSI H / F, SS3 H / F, CSI 1~ / 4~, CSI 7~ / 8~ (rxvt),
//                 with modifiers CSI 1;m H, CSI 1;m ~, rxvt CSI 7^ / 8^
//   Ins Del PgUp PgDn   CSI 2~ 3~ 5~ 6~ (modifiers as for ~)
//   F1..F12       SS3 P..S, CSI 11~..15~ 17~..21~ 23~ 24~, Linux CSI [A..[E;
//                 modified CSI 1;m P..S, CSI n;m ~, rxvt CSI n^ n$ n@
//   Shift-Tab     CSI Z;  keypad Enter SS3 M, keypad digits SS3 j..y, X
//   Alt           ESC followed by a key within the timeout
// Modifier m is 1 + (1 Shift, 2 Alt, 4 Ctrl); only Ctrl alone (5) has a
// meaning of its own, every other modified key gives kOther.
#include "console/tty_keys.h"

#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"

namespace tolvan {
namespace {

constexpr std::size_t kLongestSequence = 32;
constexpr int kPlainModifier = 1;
constexpr int kCtrlModifier = 5;

/// Looks ahead through a ByteSource and takes what was looked at at once.
class Lookahead {
 public:
  explicit Lookahead(ByteSource& bytes) : bytes_(bytes) {}
  std::optional<unsigned char> Peek(int timeoutMs) { return bytes_.PeekByte(seen_, timeoutMs); }
  void Advance() { ++seen_; }
  std::optional<unsigned char> Next(int timeoutMs) {
    auto byte = Peek(timeoutMs);
    if (byte) Advance();
    return byte;
  }
  std::size_t seen() const { return seen_; }
  void Take(std::size_t count) {
    bytes_.Consume(count);
    seen_ = 0;
  }
  void TakeSeen() { Take(seen_); }

 private:
  ByteSource& bytes_;
  std::size_t seen_ = 0;
};

struct ControlSequence {
  std::vector<int> params;  // -1 for an empty parameter
  unsigned char final = 0;
};

/// The numbers of a sequence's parameter bytes, split at each ';': -1 for
/// an empty one, 9999 for a longer one; none for no bytes at all.
std::vector<int> SplitParams(std::string_view params) {
  std::vector<int> numbers;
  if (params.empty()) return numbers;
  int value = -1;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 9999) value = 9999;
    } else if (c == ';') {
      numbers.push_back(value);
      value = -1;
    }
  }
  numbers.push_back(value);
  return numbers;
}

/// Reads parameter, intermediate and final bytes after CSI or SS3. False
/// when the sequence is cut off or holds a byte no sequence may hold; the
/// bytes read so far stay seen (the caller takes them).
bool ReadControlSequence(Lookahead& in, ControlSequence& sequence) {
  std::string params;
  for (std::size_t i = 0; i < kLongestSequence; ++i) {
    auto byte = in.Peek(kSequenceTimeoutMs);
    if (!byte) return false;
    unsigned char b = *byte;
    // rxvt ends Shift forms with '$', which is an intermediate byte
    // elsewhere.
    bool final = (b >= 0x40 && b <= 0x7E) || (b == '$' && !params.empty());
    if (!final && (b < 0x20 || b > 0x3F)) return false;
    in.Advance();
    if (final) {
      sequence.final = b;
      sequence.params = SplitParams(params);
      return true;
    }
    params.push_back(static_cast<char>(b));
  }
  return false;
}

int Param(const ControlSequence& sequence, std::size_t index, int fallback) {
  if (index >= sequence.params.size() || sequence.params[index] < 0) {
    return fallback;
  }
  return sequence.params[index];
}

/// A key with a modifier: Ctrl alone has its own keys, the plain key is
/// itself, everything else gives no character.
Key Modified(KeyCode plain, int modifier) {
  if (modifier == kPlainModifier) return SpecialKey(plain);
  if (modifier == kCtrlModifier) {
    switch (plain) {
      case KeyCode::kLeft: return SpecialKey(KeyCode::kCtrlLeft);
      case KeyCode::kRight: return SpecialKey(KeyCode::kCtrlRight);
      case KeyCode::kHome: return SpecialKey(KeyCode::kCtrlHome);
      case KeyCode::kEnd: return SpecialKey(KeyCode::kCtrlEnd);
      case KeyCode::kPageDown: return SpecialKey(KeyCode::kCtrlPageDown);
      default: break;
    }
  }
  return SpecialKey(KeyCode::kOther);
}

/// Finals A..D, H, F: the cursor keys, Home and End.
std::optional<KeyCode> CursorFinal(unsigned char final) {
  switch (final) {
    case 'A': return KeyCode::kUp;
    case 'B': return KeyCode::kDown;
    case 'C': return KeyCode::kRight;
    case 'D': return KeyCode::kLeft;
    case 'H': return KeyCode::kHome;
    case 'F': return KeyCode::kEnd;
    default: return std::nullopt;
  }
}

/// The modifier of a cursor or F1..F4 final: "1;m", or a lone "m" as older
/// xterms send it.
int CursorModifier(const ControlSequence& sequence) {
  if (sequence.params.size() >= 2) return Param(sequence, 1, kPlainModifier);
  return Param(sequence, 0, kPlainModifier);
}

Key FunctionOrOther(int number, int modifier) {
  if (modifier != kPlainModifier) return SpecialKey(KeyCode::kOther);
  return SpecialKey(KeyCode::kFunction, number);
}

/// CSI n ~ (and rxvt's n ^, n $, n @).
Key TildeKey(const ControlSequence& sequence) {
  int modifier = Param(sequence, 1, kPlainModifier);
  if (sequence.final == '^') modifier = kCtrlModifier;
  if (sequence.final == '$') modifier = 2;
  if (sequence.final == '@') modifier = 6;
  int n = Param(sequence, 0, 0);
  switch (n) {
    case 1:
    case 7: return Modified(KeyCode::kHome, modifier);
    case 2: return Modified(KeyCode::kIns, modifier);
    case 3: return Modified(KeyCode::kDel, modifier);
    case 4:
    case 8: return Modified(KeyCode::kEnd, modifier);
    case 5: return Modified(KeyCode::kPageUp, modifier);
    case 6: return Modified(KeyCode::kPageDown, modifier);
    default: break;
  }
  if (n >= 11 && n <= 15) return FunctionOrOther(n - 10, modifier);
  if (n >= 17 && n <= 21) return FunctionOrOther(n - 11, modifier);
  if (n == 23 || n == 24) return FunctionOrOther(n - 12, modifier);
  return SpecialKey(KeyCode::kOther);
}

// The cursor keys and F1 to F4, which CSI and SS3 sequences share.
std::optional<Key> CursorOrFunctionKey(const ControlSequence& sequence) {
  unsigned char final = sequence.final;
  if (auto plain = CursorFinal(final)) {
    return Modified(*plain, CursorModifier(sequence));
  }
  if (final >= 'P' && final <= 'S') {
    return FunctionOrOther(final - 'P' + 1, CursorModifier(sequence));
  }
  return std::nullopt;
}

Key CsiKey(const ControlSequence& sequence) {
  if (auto key = CursorOrFunctionKey(sequence)) return *key;
  unsigned char final = sequence.final;
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    return TildeKey(sequence);
  }
  if (final == 'Z') return SpecialKey(KeyCode::kShiftTab);
  return SpecialKey(KeyCode::kOther);
}

Key Ss3Key(const ControlSequence& sequence) {
  if (auto key = CursorOrFunctionKey(sequence)) return *key;
  unsigned char final = sequence.final;
  switch (final) {
    case 'M': return CharKey(13);
    case 'c': return SpecialKey(KeyCode::kCtrlRight);
    case 'd': return SpecialKey(KeyCode::kCtrlLeft);
    case 'j': return CharKey('*');
    case 'k': return CharKey('+');
    case 'l': return CharKey(',');
    case 'm': return CharKey('-');
    case 'n': return CharKey('.');
    case 'o': return CharKey('/');
    case 'X': return CharKey('=');
    default: break;
  }
  if (final >= 'p' && final <= 'y') return CharKey('0' + (final - 'p'));
  return SpecialKey(KeyCode::kOther);
}

/// After ESC [ or ESC O (already seen).
Key SequenceKey(Lookahead& in, bool ss3) {
  if (!ss3) {
    auto first = in.Peek(kSequenceTimeoutMs);
    if (first && *first == '[') {  // Linux console F1..F5: CSI [ A..E
      in.Advance();
      // Only a final byte belongs to the sequence: a Return or the Esc of
      // the next key after a cut-off "ESC [ [" stays for the next key.
      auto letter = in.Peek(kSequenceTimeoutMs);
      if (letter && *letter >= 0x40 && *letter <= 0x7E) in.Advance();
      in.TakeSeen();
      if (letter && *letter >= 'A' && *letter <= 'E') {
        return SpecialKey(KeyCode::kFunction, *letter - 'A' + 1);
      }
      return SpecialKey(KeyCode::kOther);
    }
  }
  ControlSequence sequence;
  bool complete = ReadControlSequence(in, sequence);
  in.TakeSeen();
  if (!complete) return SpecialKey(KeyCode::kOther);
  return ss3 ? Ss3Key(sequence) : CsiKey(sequence);
}

/// The code point of a UTF-8 sequence whose lead byte is seen; nullopt
/// when it is not valid UTF-8 (the bytes looked at stay seen).
std::optional<char32_t> ReadUtf8(Lookahead& in, unsigned char lead) {
  int more;
  char32_t code;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    code = lead & 0x07;
  } else {
    return std::nullopt;
  }
  int length = more + 1;
  for (; more > 0; --more) {
    auto next = in.Peek(kSequenceTimeoutMs);
    if (!next || (*next & 0xC0) != 0x80) return std::nullopt;
    in.Advance();
    code = (code << 6) | (*next & 0x3F);
  }
  if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
      (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
    return std::nullopt;
  }
  return code;
}

/// A decoded character as a key: its code page 437 byte, typed. A glyph of
/// the bytes below 32 (the section sign is 21, the arrows 24 to 27) is a
/// character and not the control key with its number.
Key CharacterKey(char32_t code) {
  int byte = UnicodeToCp437(code);
  if (byte < 0) return SpecialKey(KeyCode::kOther);
  if (byte < 32) return GlyphKey(static_cast<unsigned char>(byte));
  return CharKey(static_cast<unsigned char>(byte));
}

/// A byte from 128 on (seen): a UTF-8 character or a raw byte.
Key HighByteKey(Lookahead& in, unsigned char lead, bool utf8) {
  auto code = ReadUtf8(in, lead);
  if (code) {
    in.TakeSeen();
    return CharacterKey(*code);
  }
  if (utf8) {
    in.TakeSeen();
    return SpecialKey(KeyCode::kOther);
  }
  in.Take(1);
  return CharKey(lead);
}

Key PlainKey(Lookahead& in, unsigned char byte, bool utf8) {
  if (byte >= 0x80) return HighByteKey(in, byte, utf8);
  in.TakeSeen();
  if (byte == 127) return CharKey(8);
  return CharKey(byte);
}

}  // namespace

Key DecodeKey(ByteSource& bytes, bool utf8) {
  Lookahead in(bytes);
  unsigned char first = *in.Next(-1);
  if (first != 27) return PlainKey(in, first, utf8);

  auto second = in.Peek(kSequenceTimeoutMs);
  if (!second) {
    in.TakeSeen();
    return CharKey(27);
  }
  in.Advance();
  if (*second == '[' || *second == 'O') {
    if (!in.Peek(kSequenceTimeoutMs)) {  // Alt-[ or Alt-O typed alone
      in.TakeSeen();
      return SpecialKey(KeyCode::kAlt, *second);
    }
    return SequenceKey(in, *second == 'O');
  }
  if (*second == 27) {  // rxvt's Alt with a cursor key: ESC ESC [ A
    auto third = in.Peek(kSequenceTimeoutMs);
    if (third && (*third == '[' || *third == 'O')) {
      in.Advance();
      SequenceKey(in, *third == 'O');
      return SpecialKey(KeyCode::kAlt);
    }
    in.TakeSeen();
    return SpecialKey(KeyCode::kAlt, 27);
  }
  if (*second >= 0x80) {
    auto code = ReadUtf8(in, *second);
    if (!code && !utf8) {
      in.Take(2);
      return SpecialKey(KeyCode::kAlt, *second);
    }
    in.TakeSeen();
    int byte = code ? UnicodeToCp437(*code) : -1;
    return SpecialKey(KeyCode::kAlt, byte < 0 ? 0 : byte);
  }
  in.TakeSeen();
  return SpecialKey(KeyCode::kAlt, *second);
}

Key DecodeCharacter(ByteSource& bytes, bool utf8) {
  Lookahead in(bytes);
  unsigned char first = *in.Next(-1);
  if (first >= 0x80) return HighByteKey(in, first, utf8);
  in.TakeSeen();
  return CharKey(first);
}

}  // namespace tolvan
