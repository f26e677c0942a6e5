// Tests of the code page 437 glyph table.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tolvan {
namespace {

/// The characters of a UTF-8 text, each as its bytes.
std::vector<std::string> Characters(std::string_view utf8) {
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    characters.emplace_back(utf8.substr(i, length));
    i += length;
  }
  return characters;
}

/// The code point of one UTF-8 character.
char32_t CodeOf(std::string_view character) {
  auto lead = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return lead;
  char32_t code = lead & (0x7F >> character.size());
  for (std::size_t k = 1; k < character.size(); ++k) {
    code = (code << 6) | (static_cast<unsigned char>(character[k]) & 0x3F);
  }
  return code;
}

// The IBM PC's glyphs, sixteen bytes a row: byte 0 shows blank, 1 to 31 and
// 127 the PC's symbols, 32 to 126 ASCII, 128 to 255 as Unicode maps code
// page 437 (255 the no-break space).
TEST(Cp437Test, EveryByteShowsItsPcGlyph) {
  const char* const rows[16] = {
      " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",  " !\"#$%&'()*+,-./", "0123456789:;<=>?",
      "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno",  "pqrstuvwxyz{|}~⌂",
      "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  "áíóúñÑªº¿⌐¬½¼¡«»",  "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
      "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  "αßΓπΣσµτΦΘΩδ∞φε∩",  "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
  };
  for (int high = 0; high < 16; ++high) {
    const std::vector<std::string> glyphs = Characters(rows[high]);
    ASSERT_EQ(glyphs.size(), 16u) << "row " << high;
    for (int low = 0; low < 16; ++low) {
      const auto byte = static_cast<unsigned char>(high * 16 + low);
      SCOPED_TRACE(static_cast<int>(byte));
      EXPECT_EQ(Cp437ToUtf8(byte), glyphs[low]);
      EXPECT_EQ(Cp437ToUnicode(byte), CodeOf(glyphs[low]));
    }
  }
}

TEST(Cp437Test, EveryGlyphMapsBackToItsByte) {
  EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(0)), 32);
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<unsigned char>(byte))), byte);
  }
}

TEST(Cp437Test, CharactersWithoutGlyph) {
  EXPECT_EQ(UnicodeToCp437(0x20AC), -1);  // euro sign
  EXPECT_EQ(UnicodeToCp437(0x00C0), -1);  // A with grave
  EXPECT_EQ(UnicodeToCp437(0x0007), -1);
  EXPECT_EQ(UnicodeToCp437(0x03BC), 230);  // Greek mu typed for micro sign
}

TEST(Cp437Test, Utf8Encoding) {
  EXPECT_EQ(Cp437ToUtf8('a'), "a");
  EXPECT_EQ(Cp437ToUtf8(0x84), "\xC3\xA4");
  EXPECT_EQ(Cp437ToUtf8(177), "\xE2\x96\x92");
  EXPECT_EQ(EncodeUtf8(0x1F600), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace tolvan
