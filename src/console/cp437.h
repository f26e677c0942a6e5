// Code page 437: the glyph of every byte 0 to 255 as Unicode, and back.
#ifndef TOLVAN_CONSOLE_CP437_H_
#define TOLVAN_CONSOLE_CP437_H_

#include <string>

namespace tolvan {

/// The glyph a PC text screen shows for `byte`. Byte 0 shows blank (U+0020);
/// 1 to 31 are the PC glyphs (smileys, card suits, arrows ...), 127 is the
/// house U+2302, 128 to 255 the accented letters, box lines and shades.
char32_t Cp437ToUnicode(unsigned char byte);

/// The byte whose glyph is `code`, or -1 when code page 437 has none.
/// ASCII 32 to 126 map to themselves; control codes below 32 give -1 except
/// where a PC glyph is meant (U+263A gives 1 ...).
int UnicodeToCp437(char32_t code);

/// Cp437ToUnicode(byte) encoded as UTF-8 (one to three bytes).
std::string Cp437ToUtf8(unsigned char byte);

/// Encodes one code point as UTF-8.
std::string EncodeUtf8(char32_t code);

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_CP437_H_
