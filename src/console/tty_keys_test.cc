// Tests of the terminal key decoder and the key source on a descriptor.
#include "console/tty_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/input_bytes.h"
#include "kit/console/fake_keys.h"
#include "kit/failure_number.h"

namespace tolvan {
namespace {

// A value that no byte can have, so a script may hold every byte from 0 to 255 beside it; this is
// why scripts are vectors of int and not strings.
constexpr int kGap = -1;  // the typist stops here: no byte within any timeout
constexpr int kEsc = 27;

/// Bytes with gaps; a wait without limit passes a gap, a timed wait stops
/// at it.
class ScriptedBytes : public ByteSource {
 public:
  explicit ScriptedBytes(std::vector<int> script) : script_(std::move(script)) {}

  // Looks ahead without taking anything: `ahead` counts bytes from the first one not consumed. In
  // the script {27, kGap, 'a'}, peeking at 0 gives 27 and a timed peek at 1 meets the gap and
  // gives nothing. Once the 27 is consumed, an untimed peek at 0 steps over the gap and gives 'a'.
  std::optional<unsigned char> PeekByte(std::size_t ahead, int timeoutMs) override {
    // Only the wait for the first byte of a key may pass a gap. The gap is dropped for good by
    // moving next_, so later peeks for the same key count from the byte after it.
    if (timeoutMs < 0 && ahead == 0) {
      while (next_ < script_.size() && script_[next_] == kGap) ++next_;
    }
    std::size_t seen = 0;
    for (std::size_t i = next_; i < script_.size(); ++i) {
      // A gap hides all bytes behind it, even when `ahead` would reach one of them.
      if (script_[i] == kGap) return std::nullopt;
      if (seen++ == ahead) return static_cast<unsigned char>(script_[i]);
    }
    // The end of the script looks the same to the decoder as a gap.
    return std::nullopt;
  }
  // Fails the test when the decoder takes more than it could have seen: past the end of the
  // script, or across a gap. The assertions leave only this function, so the decoder runs on after
  // a failure.
  void Consume(std::size_t count) override {
    for (; count > 0; --count) {
      ASSERT_LT(next_, script_.size());
      ASSERT_NE(script_[next_], kGap);
      ++next_;
    }
  }
  // Skips closing gaps first, so a script that ends in kGap to force a timeout still counts as
  // read to its end.
  bool AtEnd() {
    while (next_ < script_.size() && script_[next_] == kGap) ++next_;
    return next_ == script_.size();
  }

 private:
  std::vector<int> script_;
  // Index of the first script element that is neither consumed nor skipped.
  std::size_t next_ = 0;
};

// The cast keeps bytes from 128 on positive where char is signed; without it 0xFF would turn into
// -1, which is kGap.
std::vector<int> Bytes(std::string_view text) {
  std::vector<int> bytes;
  for (char c : text) bytes.push_back(static_cast<unsigned char>(c));
  return bytes;
}
std::vector<Key> CharKeys(std::initializer_list<int> bytes) {
  std::vector<Key> keys;
  for (int byte : bytes) keys.push_back(CharKey(static_cast<unsigned char>(byte)));
  return keys;
}
// Puts one Esc before `rest`. Scripts of several sequences spell the later ones as \x1b inside the
// string.
std::vector<int> Esc(std::string_view rest) {
  std::vector<int> bytes{kEsc};
  for (char c : rest) bytes.push_back(static_cast<unsigned char>(c));
  return bytes;
}
// Lets a script mix strings with gaps and bare byte values, which the string helpers cannot
// express.
std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(DecodeKeyTest, Sequences) {
  using K = KeyCode;
  const Key other = SpecialKey(K::kOther);
  // `keys` must list every key the bytes give, in order, because its length sets how often the
  // decoder is called.
  struct Case {
    const char* name;
    std::vector<int> bytes;
    std::vector<Key> keys;
    bool utf8 = true;
  };
  // Some cases differ only in where a sequence breaks. 30 zeros, '1' and 'A' make 32 bytes and are
  // read as Up; with 31 zeros the 'A' is the 33rd byte and comes out as its own key. Esc O
  // followed by a gap is Alt with 'O', not the start of an SS3 sequence. The cut-off pair 0xE2
  // 0x96 is a single kOther in a UTF-8 locale but two character keys elsewhere. The ten bytes of
  // overlong and surrogate forms split 3, 4 and 3 into three keys.
  const Case cases[] = {
      {"plain bytes", Bytes("a\x03\x01"), {CharKey('a'), CharKey(3), CharKey(1)}},
      {"127 and 8 are Backspace", {127, 8}, {CharKey(8), CharKey(8)}},
      {"Enter, Ctrl-J and keypad Enter",
       Join({{13, 10}, Esc("OM")}),
       {CharKey(13), CharKey(10), CharKey(13)}},
      {"lone Esc by timeout", {kEsc, kGap, 'a'}, {CharKey(27), CharKey('a')}},
      {"Esc, timeout, then bytes of a sequence",
       {kEsc, kGap, '[', 'A'},
       {CharKey(27), CharKey('['), CharKey('A')}},
      {"Esc followed by a sequence",
       Join({{kEsc}, Esc("[A"), {kEsc}, Esc("OA")}),
       {SpecialKey(K::kAlt), SpecialKey(K::kAlt)}},
      {"cursor keys CSI",
       Esc("[A\x1b[B\x1b[C\x1b[D"),
       {SpecialKey(K::kUp), SpecialKey(K::kDown), SpecialKey(K::kRight), SpecialKey(K::kLeft)}},
      {"cursor keys SS3",
       Esc("OA\x1bOB\x1bOC\x1bOD"),
       {SpecialKey(K::kUp), SpecialKey(K::kDown), SpecialKey(K::kRight), SpecialKey(K::kLeft)}},
      {"Home and End",
       Esc("[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~"),
       {SpecialKey(K::kHome), SpecialKey(K::kEnd), SpecialKey(K::kHome), SpecialKey(K::kEnd),
        SpecialKey(K::kHome), SpecialKey(K::kEnd), SpecialKey(K::kHome), SpecialKey(K::kEnd)}},
      {"Ins Del PgUp PgDn",
       Esc("[2~\x1b[3~\x1b[5~\x1b[6~"),
       {SpecialKey(K::kIns), SpecialKey(K::kDel), SpecialKey(K::kPageUp),
        SpecialKey(K::kPageDown)}},
      {"F1-F4 SS3",
       Esc("OP\x1bOQ\x1bOR\x1bOS"),
       {SpecialKey(K::kFunction, 1), SpecialKey(K::kFunction, 2), SpecialKey(K::kFunction, 3),
        SpecialKey(K::kFunction, 4)}},
      {"F keys CSI ~",
       Esc("[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~"),
       {SpecialKey(K::kFunction, 1), SpecialKey(K::kFunction, 5), SpecialKey(K::kFunction, 6),
        SpecialKey(K::kFunction, 10), SpecialKey(K::kFunction, 11), SpecialKey(K::kFunction, 12)}},
      {"F1-F5 Linux console",
       Esc("[[A\x1b[[E"),
       {SpecialKey(K::kFunction, 1), SpecialKey(K::kFunction, 5)}},
      {"cut-off Linux console F key leaves a Return",
       Join({Esc("[["), {13}}),
       {other, CharKey(13)}},
      {"cut-off Linux console F key leaves the next sequence",
       Esc("[[\x1b[A"),
       {other, SpecialKey(K::kUp)}},
      {"Ctrl-Left, Ctrl-Right xterm",
       Esc("[1;5D\x1b[1;5C\x1b[5D"),
       {SpecialKey(K::kCtrlLeft), SpecialKey(K::kCtrlRight), SpecialKey(K::kCtrlLeft)}},
      {"a sequence of 32 bytes after CSI is read whole",
       Esc("[" + std::string(30, '0') + "1A"),
       {SpecialKey(K::kUp)}},
      {"one of 33 is cut off after 32, its final byte a key of its own",
       Esc("[" + std::string(31, '0') + "1A"),
       {other, CharKey('A')}},
      {"Ctrl-Left, Ctrl-Right rxvt",
       Esc("Od\x1bOc"),
       {SpecialKey(K::kCtrlLeft), SpecialKey(K::kCtrlRight)}},
      {"Ctrl-End, Ctrl-Home, Ctrl-PgDn",
       Esc("[1;5F\x1b[1;5H\x1b[4;5~\x1b[6;5~"),
       {SpecialKey(K::kCtrlEnd), SpecialKey(K::kCtrlHome), SpecialKey(K::kCtrlEnd),
        SpecialKey(K::kCtrlPageDown)}},
      {"rxvt Ctrl forms",
       Esc("[8^\x1b[7^\x1b[6^"),
       {SpecialKey(K::kCtrlEnd), SpecialKey(K::kCtrlHome), SpecialKey(K::kCtrlPageDown)}},
      {"modified keys give no character",
       Esc("[1;2A\x1b[1;2P\x1b[15;5~\x1b[11^\x1b[2$\x1b[a\x1b[1;3C\x1b[1;5A\x1bO2P"),
       {other, other, other, other, other, other, other, other, other}},
      {"Shift-Tab", Esc("[Z"), {SpecialKey(K::kShiftTab)}},
      {"application keypad",
       Esc("Op\x1bOy\x1bOj\x1bOo\x1bOX"),
       {CharKey('0'), CharKey('9'), CharKey('*'), CharKey('/'), CharKey('=')}},
      {"Alt combinations",
       Join({Esc("x"), Esc("O"), {kGap, kEsc, kEsc, kGap, 'b'}}),
       {SpecialKey(K::kAlt, 'x'), SpecialKey(K::kAlt, 'O'), SpecialKey(K::kAlt, 27), CharKey('b')}},
      {"unknown sequence consumed whole",
       Join({Esc("[99~"), Esc("[?1x"), Bytes("a")}),
       {other, other, CharKey('a')}},
      {"cut-off sequence", Join({Esc("[1;"), {kGap}, Bytes("a")}), {other, CharKey('a')}},
      {"byte that cannot be in a sequence is left", Join({Esc("[1"), {13}}), {other, CharKey(13)}},
      {"UTF-8 to code page 437",
       {0xC3, 0xA4, 0xC3, 0xA9, 0xE2, 0x96, 0x91, 0xE2, 0x95, 0x90},
       {CharKey(0x84), CharKey(0x82), CharKey(176), CharKey(205)}},
      {"characters whose lead byte is 0xC2", Bytes("£°±µ·½¼¿¡«»ªº²\u00A0¢¥¬"),
       CharKeys({0x9C, 0xF8, 0xF1, 0xE6, 0xFA, 0xAB, 0xAC, 0xA8, 0xAD, 0xAE, 0xAF, 0xA6, 0xA7, 0xFD,
                 0xFF, 0x9B, 0x9D, 0xAA})},
      {"glyphs of the bytes below 32 are characters, not control keys",
       Bytes("§¶☺♥↑←▼♪\x15"),
       {GlyphKey(21), GlyphKey(20), GlyphKey(1), GlyphKey(3), GlyphKey(24), GlyphKey(27),
        GlyphKey(31), GlyphKey(13), CharKey(21)}},
      {"glyphs outside a UTF-8 locale", Bytes("§"), {GlyphKey(21)}, false},
      {"character code page 437 lacks", {0xE2, 0x82, 0xAC, 'a'}, {other, CharKey('a')}},
      {"invalid UTF-8 in a UTF-8 locale",
       {0xC3, 'a', 0xA4, 0xE2, 0x96, kGap, 'b'},
       {other, CharKey('a'), other, other, CharKey('b')}},
      {"invalid UTF-8 elsewhere is the bytes typed",
       {0xE9, 'a', 0x84, 0xE2, 0x96, kGap},
       {CharKey(0xE9), CharKey('a'), CharKey(0x84), CharKey(0xE2), CharKey(0x96)},
       false},
      {"valid UTF-8 elsewhere still decodes", {0xC3, 0xA4}, {CharKey(0x84)}, false},
      {"the last character, U+10FFFF, is one key elsewhere too",
       {0xF4, 0x8F, 0xBF, 0xBF},
       {other},
       false},
      {"the first four-byte one, U+10000, is one key elsewhere too",
       {0xF0, 0x90, 0x80, 0x80},
       {other},
       false},
      {"overlong and surrogate forms",
       {0xE0, 0x81, 0x81, 0xF0, 0x80, 0x81, 0x81, 0xED, 0xA0, 0x80},
       {other, other, other}},
      {"four-byte characters are one key each, none in code page 437",
       {0xF4, 0x8F, 0xBF, 0xBF, 'a', 0xF0, 0x9F, 0x98, 0x80, 0xF4, 0x90, 0x80, 0x80, 'b'},
       {other, CharKey('a'), other, other, CharKey('b')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedBytes bytes(c.bytes);
    // A wrong key does not stop the loop, so one run shows every mismatch of the case.
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      Key key = DecodeKey(bytes, c.utf8);
      EXPECT_EQ(key, c.keys[i]) << "key " << i << ": got " << KeyCodeName(key.code) << " "
                                << key.value;
    }
    // Catches bytes left over, such as the tail of a sequence that was not consumed whole, which
    // comparing the expected keys alone would miss.
    EXPECT_TRUE(bytes.AtEnd());
  }
}

// Gives each test a pipe in place of a terminal: keys are typed into fds_[1] and read from
// fds_[0].
class TtyKeysTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    close(fds_[0]);
    // A test that closes the write end itself sets it to -1, so that the same number is not closed
    // twice.
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void Write(std::string_view bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int fds_[2] = {-1, -1};
};

TEST_F(TtyKeysTest, ReadsStartUpInputFirstThenTheDescriptor) {
  // "x" stands for input taken before the key source existed; it has to come out ahead of anything
  // in the pipe.
  DescriptorBytes bytes(fds_[0], "x");
  TtyKeys keys(bytes, true);
  // The last Esc has nothing after it while the write end stays open, so only the timeout can
  // settle it as the Esc key.
  Write("y\x1b[A\x1b");
  EXPECT_TRUE(keys.KeyWaiting());
  EXPECT_EQ(keys.ReadKey(), CharKey('x'));
  EXPECT_EQ(keys.ReadKey(), CharKey('y'));
  EXPECT_EQ(keys.ReadKey(), SpecialKey(KeyCode::kUp));
  EXPECT_EQ(keys.ReadKey(), CharKey(27));  // nothing follows within the timeout
  EXPECT_FALSE(keys.KeyWaiting());
}

TEST_F(TtyKeysTest, DiscardDropsEverythingTypedAhead) {
  DescriptorBytes bytes(fds_[0], "p");
  TtyKeys keys(bytes, true);
  Write("abc");
  EXPECT_EQ(keys.ReadKey(), CharKey('p'));  // reads "abc" into the buffer too
  // "abc" is now in the buffer and "def" still in the pipe, so the discard has to empty both
  // places.
  Write("def");
  keys.DiscardTypeAhead();
  EXPECT_FALSE(keys.KeyWaiting());
  // Shows that the source still reads after a discard and that no earlier byte comes before the
  // new one.
  Write("g");
  EXPECT_EQ(keys.ReadKey(), CharKey('g'));
}

TEST_F(TtyKeysTest, EndOfInputRaises62) {
  DescriptorBytes bytes(fds_[0]);
  TtyKeys keys(bytes, true);
  // With its only write end closed, the empty pipe reports end of input instead of blocking the
  // read.
  close(fds_[1]);
  fds_[1] = -1;
  EXPECT_EQ(FailureNumber([&] { keys.ReadKey(); }), 62);
}

}  // namespace
}  // namespace tolvan
