// Tests of the glyphs sent for terminals without UTF-8.
#include "console/glyphs.h"

#include <gtest/gtest.h>

namespace tolvan {
namespace {

// Runs a table of bytes through GlyphBytes in both fallback modes and compares each result with
// the expected string. SCOPED_TRACE names a failing byte by its number; 201, for example, must
// give "+" in ASCII and "\xC9" in code page 437.
TEST(AnsiGlyphTest, FallbackCharacterSets) {
  struct Row {
    unsigned char byte;
    const char* ascii;
    const char* cp437;
  };
  const Row rows[] = {
      {'A', "A", "A"},    {0, " ", " "},      {177, "#", "\xB1"},  {186, "|", "\xBA"},
      {205, "=", "\xCD"}, {201, "+", "\xC9"}, {0x84, "a", "\x84"}, {16, ">", ">"},
      {1, "?", "?"},      {127, "?", "?"},    {128, "C", "\x80"},  {165, "N", "\xA5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.byte));
    EXPECT_EQ(GlyphBytes(row.byte, GlyphMode::kAscii), row.ascii);
    EXPECT_EQ(GlyphBytes(row.byte, GlyphMode::kCp437), row.cp437);
  }
}

}  // namespace
}  // namespace tolvan
