// The code page 437 glyph table and its reverse.
#include "console/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tolvan {
namespace {

// Translates between code page 437 bytes and Unicode code points, and encodes code points as
// UTF-8. The forward direction indexes two constant tables and passes ASCII through; the reverse
// searches a sorted array built from the forward results on first use, so a changed glyph carries
// over to both directions. Aliases take part only in the reverse: 0x03BC gives 230, but 230 gives
// 0x00B5.
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Indexed by byte - 128, so the order of the entries is the mapping: byte 225 reads entry 97,
// 0x00DF.
constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Look-alike characters a keyboard may send for a glyph of the table.
constexpr std::pair<char32_t, unsigned char> kAliases[] = {
    {0x03B2, 225},  // Greek beta for sharp s
    {0x03BC, 230},  // Greek mu for micro sign
    {0x2126, 234},  // ohm sign for omega
    {0x2205, 237},  // empty set for phi
    {0x00F8, 237},  // o with stroke for phi
    {0x2208, 238},  // element of for epsilon
};

using ReverseTable = std::array<std::pair<char32_t, unsigned char>, 255 + std::size(kAliases)>;

ReverseTable BuildReverse() {
  ReverseTable table{};
  size_t n = 0;
  // Byte 0 is left out: blank is byte 32.
  for (int byte = 1; byte < 256; ++byte) {
    table[n++] = {Cp437ToUnicode(static_cast<unsigned char>(byte)),
                  static_cast<unsigned char>(byte)};
  }
  // The 255 glyphs and the aliases fill the array exactly. An alias must not repeat a code point
  // that is already there, or the search would find only the lower of the two bytes.
  for (const auto& alias : kAliases) table[n++] = alias;
  // Pairs compare by code point first, the order the binary search in UnicodeToCp437 depends on.
  std::sort(table.begin(), table.end());
  return table;
}

}  // namespace

char32_t Cp437ToUnicode(unsigned char byte) {
  if (byte < 32) return kLow[byte];
  // 127 lies between the two tables and is the one byte below 128 and above 31 that is not its own
  // code point.
  if (byte == 127) return 0x2302;
  if (byte < 128) return byte;
  return kHigh[byte - 128];
}

int UnicodeToCp437(char32_t code) {
  // Code 127 is kept out of this shortcut: no entry holds it, so it ends as -1.
  if (code >= 32 && code < 127) return static_cast<int>(code);
  static const ReverseTable table = BuildReverse();
  const auto* it = std::lower_bound(table.begin(), table.end(), code,
                                    [](const auto& entry, char32_t c) { return entry.first < c; });
  // lower_bound stops at the first entry not below the code, which may be another character:
  // 0x20AC lands on 0x2126 and gives -1.
  if (it == table.end() || it->first != code) return -1;
  return it->second;
}

std::string EncodeUtf8(char32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // Four, six and six bits: 0x2592 becomes E2 96 92.
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

std::string Cp437ToUtf8(unsigned char byte) { return EncodeUtf8(Cp437ToUnicode(byte)); }

}  // namespace tolvan
