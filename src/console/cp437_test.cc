// Tests of the code page 437 glyph table.
#include "console/cp437.h"

#include <gtest/gtest.h>

namespace tolvan {
namespace {

TEST(Cp437Test, GlyphsTheScreensUse) {
  struct Row {
    unsigned char byte;
    char32_t code;
  };
  const Row rows[] = {
      {0, 0x0020},   {1, 0x263A},   {16, 0x25BA},  {27, 0x2190},  {65, 'A'},
      {127, 0x2302}, {0x80, 0x00C7}, {0x84, 0x00E4}, {0x94, 0x00F6}, {0x9E, 0x20A7},
      {176, 0x2591}, {177, 0x2592}, {178, 0x2593}, {186, 0x2551}, {187, 0x2557},
      {188, 0x255D}, {200, 0x255A}, {201, 0x2554}, {205, 0x2550}, {219, 0x2588},
      {225, 0x00DF}, {254, 0x25A0}, {255, 0x00A0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.byte));
    EXPECT_EQ(Cp437ToUnicode(row.byte), row.code);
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
