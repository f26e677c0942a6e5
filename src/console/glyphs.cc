// Glyph encoding for the terminal's character set, and the locale check.
#include "console/glyphs.h"

#include <langinfo.h>

#include <cctype>
#include <clocale>

#include "console/cp437.h"

namespace tolvan {
namespace {

char AsciiStandIn(unsigned char byte) {
  static constexpr char kLetters[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounN";
  switch (byte) {
    case 0:
    case 255: return ' ';
    case 16:
    case 26: return '>';
    case 17:
    case 27: return '<';
    case 24:
    case 30: return '^';
    case 25:
    case 31: return 'v';
    case 179:
    case 186: return '|';
    case 196: return '-';
    case 205: return '=';
    default: break;
  }
  if (byte >= 32 && byte < 127) return static_cast<char>(byte);
  // One letter for each byte from 128 to 165: 132 reads index 4, 'a'.
  if (byte >= 128 && byte <= 165) return kLetters[byte - 128];
  if ((byte >= 176 && byte <= 178) || (byte >= 219 && byte <= 223)) return '#';
  if (byte >= 180 && byte <= 218) return '+';
  return '?';
}

}  // namespace

std::string GlyphBytes(unsigned char byte, GlyphMode mode) {
  switch (mode) {
    case GlyphMode::kUtf8: return Cp437ToUtf8(byte);
    case GlyphMode::kCp437:
      // Bytes below 32 and 127 would act as control codes; 27, the escape character, goes out as
      // '<' instead.
      if (byte >= 32 && byte != 127 && byte != 255) return std::string(1, static_cast<char>(byte));
      return std::string(1, AsciiStandIn(byte));
    case GlyphMode::kAscii: break;
  }
  return std::string(1, AsciiStandIn(byte));
}

std::string TextInGlyphs(std::string_view bytes, GlyphMode mode) {
  std::string text;
  for (char c : bytes) text += GlyphBytes(static_cast<unsigned char>(c), mode);
  return text;
}

GlyphMode GlyphModeFromLocale() {
  // Copied, because a later setlocale call may overwrite the string it returned.
  std::string previous = std::setlocale(LC_CTYPE, nullptr);
  GlyphMode mode = GlyphMode::kAscii;
  // On failure the locale is unchanged and the mode stays ASCII.
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    std::string codeset = nl_langinfo(CODESET);
    for (char& c : codeset) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (codeset == "UTF-8" || codeset == "UTF8") {
      mode = GlyphMode::kUtf8;
    } else if (codeset == "IBM437" || codeset == "CP437") {
      mode = GlyphMode::kCp437;
    }
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return mode;
}

}  // namespace tolvan
