// How code page 437 glyphs are sent to the terminal, and the one check of
// the locale's character set that decides it.
#ifndef TOLVAN_CONSOLE_GLYPHS_H_
#define TOLVAN_CONSOLE_GLYPHS_H_

#include <string>
#include <string_view>

namespace tolvan {

/// How the glyph of a byte is sent to the terminal.
enum class GlyphMode {
  kUtf8,   // the locale's character set is UTF-8: every glyph as UTF-8
  kCp437,  // the terminal takes code page 437 itself: bytes 32-126 and
           // 128-255 as they are, the rest as in kAscii
  kAscii,  // any other character set: ASCII 32-126 as they are; accented
           // letters as their base letter, shades and blocks '#', box lines
           // '|' '-' '=' and '+', arrows '>' '<' '^' 'v', byte 0 and 255
           // blank, everything else '?'
};

/// The bytes that show the glyph of `byte` in `mode`.
std::string GlyphBytes(unsigned char byte, GlyphMode mode);
/// The glyphs of each byte of `bytes` in `mode`, as one text.
std::string TextInGlyphs(std::string_view bytes, GlyphMode mode);

/// The glyph mode of the locale's character set (LC_CTYPE from the
/// environment; the program's own locale is left as it was). The key
/// decoder asks the same question: UTF-8 or not.
GlyphMode GlyphModeFromLocale();

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_GLYPHS_H_
