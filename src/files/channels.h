// Line-oriented text files on numbered channels 1 to 255.
#ifndef TOLVAN_FILES_CHANNELS_H_
#define TOLVAN_FILES_CHANNELS_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "files/host.h"
#include "text/text.h"

namespace tolvan {

class Host;
class HostRefusal;

// Where in a block of input the bytes lie that ReadLine looks at one by one:
// shared by ReadLine's quick path here and its reading in channels.cc.
namespace line_marks {
inline constexpr char kCr = 13;
inline constexpr char kLf = 10;
inline constexpr char kEndOfFile = 26;
inline constexpr std::size_t kBlock = 512;
// A block read ahead, and before it room for the start of a line that the
// block before left unfinished, so that the line lies in one piece.
inline constexpr std::size_t kCarried = kBlock;
inline constexpr std::size_t kBuffer = kCarried + kBlock;
inline constexpr std::size_t kBits = 64;
inline constexpr std::size_t kWords = kBuffer / kBits;
// One bit for each byte of the buffer, set for the bytes at or below 26, and
// two words more, so that the words after any word can be read.
using Marks = std::array<std::uint64_t, kWords + 2>;

// Marks the bytes at or below 26 among the first `fill` bytes of `buffer`, in
// whole words (the marks past `fill` mean nothing).
void MarkLineBytes(const char* buffer, std::size_t fill, Marks& marks);

inline bool IsLineByte(char c) { return c == kCr || c == kLf || c == '\0' || c == kEndOfFile; }

// The position of the first byte that ReadLine looks at, at or after `from`
// (below `fill`), or `fill`. The other bytes at or below 26 are data.
inline std::size_t Next(const char* block, const Marks& marks, std::size_t from, std::size_t fill) {
  std::size_t word = from / kBits;
  std::uint64_t bits = marks[word] & (~std::uint64_t{0} << (from % kBits));
  // The first mark within three words, chosen without a branch: most lines
  // end there, and whether a line end lies in the first word or the second
  // is as good as random.
  {
    const std::uint64_t second = marks[word + 1];
    const std::uint64_t third = marks[word + 2];
    const std::size_t inThird = 2 * kBits + static_cast<std::size_t>(std::countr_zero(third));
    const std::size_t inSecond =
        second != 0 ? kBits + static_cast<std::size_t>(std::countr_zero(second)) : inThird;
    const std::size_t at =
        word * kBits + (bits != 0 ? static_cast<std::size_t>(std::countr_zero(bits)) : inSecond);
    if (at < fill && IsLineByte(block[at])) return at;
  }
  for (;;) {
    while (bits == 0) {
      if (++word == kWords) return fill;
      bits = marks[word];
    }
    const std::size_t at = word * kBits + static_cast<std::size_t>(std::countr_zero(bits));
    if (at >= fill) return fill;
    if (IsLineByte(block[at])) return at;
    bits &= bits - 1;
  }
}
}  // namespace line_marks

/// A line as ReadLine keeps it. Reused from line to line, so that reading
/// allocates only while lines grow longer than any before them.
///
/// How much of a line is kept is the caller's choice: a run of blanks
/// (byte 32) is kept up to `blankRunKept` blanks, and at most `lineKept`
/// bytes are kept in all; blanks after them are dropped. `cut` tells that a
/// byte other than a blank came after the kept bytes. Unless the caller
/// bounds them, lines are kept whole.
///
/// `text` views the line where it lies, in the channel's block or in
/// `storage`: it stays valid until the next ReadLine on that channel or with
/// this InputLine, or until the channel is closed. A caller that keeps any
/// of it copies it.
struct InputLine {
  static constexpr std::size_t kWhole = static_cast<std::size_t>(-1) / 2;

  InputLine() = default;
  InputLine(std::size_t blankRunBound, std::size_t lineBound)
      : blankRunKept(blankRunBound), lineKept(lineBound) {}

  std::size_t blankRunKept = kWhole;
  std::size_t lineKept = kWhole;
  std::string_view text;
  bool cut = false;
  // Where a line is gathered that does not lie within one block as read.
  std::string storage;
};

/// The table of open channels. Every operation either completes or raises
/// one numbered failure (base/failure.h); what survives a failure is stated
/// with each operation. A failure of a file's open, read, write or closing
/// names the file (Failure::file).
class Channels {
 public:
  /// Bytes read ahead, or collected before writing, per channel.
  static constexpr std::size_t kBlockSize = line_marks::kBlock;

  /// `host` must outlive the table.
  explicit Channels(Host& host);
  /// Closes the channels still open as CloseAll does, dropping failures.
  ~Channels();
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  /// Opens an existing file for reading. Raises 52 (channel above 255 or
  /// below 0, before the name is looked at; channel 0 after it is
  /// normalised), the normalisation failures 52, 64, 68, then 55 (channel
  /// open, or the file open for output on another channel), then the
  /// refusals 53, 67, 70, 75, 76, or 7. A failed open leaves the channel free
  /// and touches no file. Two input channels may hold one file. A channel
  /// holds "the same file" by name, and also when the host file it opened is
  /// the one the name reaches by another route (another drive letter for
  /// the folder, a link); that is found before any file is opened, created
  /// or emptied.
  void OpenInput(int channel, std::string_view name);
  /// Creates or empties a file for writing. Raises as OpenInput, 55 also
  /// when any channel holds the same file or when it is one of the host's
  /// StandardStreamFiles, and the refusals 53, 67, 70, 71, 75, 76. A failed
  /// open creates or empties no file, except after 7.
  void OpenOutput(int channel, std::string_view name);
  /// Reads the next line, without its line end, into `line` as InputLine
  /// says: CR or CR LF ends a line, except a CR right after an LF, which is
  /// data; LF is data; NUL is dropped; the first byte 26 or the end of the
  /// data ends the file. The line is scanned to its end whatever its length.
  /// Raises 52 (not open), 62 (open for output, or at end of file; nothing
  /// changes, `line` included, though the block its text viewed may have
  /// been read over, as after any later ReadLine), 70 or 75 (read refused;
  /// channel stays open, the bytes of the line gathered so far are lost), 14
  /// (no storage for the line). Before each block it reads, the signals'
  /// owner checks the signals (CheckSignals): a termination leaves the same
  /// way as a refused read, as Terminated.
  void ReadLine(int channel, InputLine& line);
  /// Writes the text and CR LF through the channel's 512-byte buffer; a full
  /// buffer is written at once. Raises 52, 54 (open for input), 61 (medium
  /// full: channel closed and released, the earlier blocks stay in the
  /// file), 70 or 75 (write refused: channel stays open). After 61, 70 or 75
  /// the bytes of that buffer and the rest of the text are lost.
  void WriteLine(int channel, std::string_view text);
  /// Writes `first` and `second` as WriteLine writes one and then the other.
  void WriteLines(int channel, std::string_view first, std::string_view second);
  /// Writes the output channel's buffered bytes to its file now, so that the
  /// file holds every line written so far. A write that fails (61, 70, 75)
  /// is held instead of raised: its bytes are lost, the channel stays open
  /// and takes further lines, and closing it raises the failure (CloseAll
  /// returns it). Raises 52 (not open), 54 (open for input).
  void FlushOutput(int channel);
  /// Closes the listed channels that are open, last entry first, writing
  /// buffered output; entries that are not open are skipped. A failure (61,
  /// 70, 75, or one that FlushOutput held) still releases that channel and
  /// leaves the entries not yet worked through open.
  ///
  /// A host that gives up a wait for a termination signal (Refusal::
  /// kInterrupted) makes an open, a read, a write and CloseChannels throw
  /// Terminated (base/signals.h) instead of raising a failure; CloseAll
  /// counts it as a failure 75.
  void CloseChannels(std::initializer_list<int> channels);
  /// Closes every open channel as CloseChannels does (the closing that ends
  /// the program), and returns the first failure after trying all of them;
  /// it raises nothing and throws nothing but what the host throws beyond
  /// its refusals.
  std::optional<Failure> CloseAll();
  bool IsOpen(int channel) const;

 private:
  struct Channel {
    bool forOutput = false;
    std::unique_ptr<HostFile> file;
    std::string name;
    // The host file opened, when the host could tell it.
    std::optional<FileIdentity> identity;
    // Output fills the first kBlockSize bytes. Input: the bytes read lie from
    // 0 to `fill`, which passes kBlockSize only after a carried line start.
    char buffer[line_marks::kBuffer];
    // Input: where in the buffer the bytes ReadLine looks at lie.
    line_marks::Marks marks{};
    std::size_t fill = 0;
    std::size_t position = 0;
    bool atEnd = false;
    // The line before ended in CR at the end of a block: an LF that starts
    // the next block still belongs to that line end.
    bool dropLf = false;
    // Output: the failure of a flush, raised when the channel is closed.
    std::optional<FailureCode> heldFailure;
  };
  static constexpr int kChannelCount = 256;

  void Open(int channel, std::string_view name, bool forOutput);
  Channel* Find(int channel) const {
    if (channel < 0 || channel >= kChannelCount) return nullptr;
    return channels_[channel].get();
  }
  // ReadLine's quick path: most lines end within the block read ahead, in a
  // CR that is the first of the bytes looked at and that has a byte after it
  // in the block, and are taken where they lie. False, with nothing
  // changed, for any other line. (A 26 at the line's start is such a byte.)
  [[gnu::always_inline]] static bool TakeInBlock(Channel& c, InputLine& line) {
    if (c.position >= c.fill) return false;
    const std::size_t stop = line_marks::Next(c.buffer, c.marks, c.position, c.fill);
    const std::size_t count = stop - c.position;
    if (stop + 1 >= c.fill || c.buffer[stop] != line_marks::kCr || count > line.blankRunKept ||
        count > line.lineKept) {
      return false;
    }
    line.text = std::string_view(c.buffer + c.position, count);
    line.cut = false;
    c.position = stop + (c.buffer[stop + 1] == line_marks::kLf ? 2 : 1);
    return true;
  }
  // ReadLine and WriteLine for every case: what their quick paths leave.
  [[gnu::noinline]] void ReadAnyLine(int channel, InputLine& line);
  [[gnu::noinline]] void WriteAnyLine(int channel, std::string_view text);
  // False at end of file; reads the next block when the buffer is used up.
  static bool EnsureByte(Channel& c);
  // For a line that the block read ahead leaves unfinished, with no byte
  // looked at on its own in it but a CR at its very end: moves its start to
  // the front of the buffer and reads the next block after it. False, with
  // nothing changed, where that does not apply; false also at end of file,
  // the start of the line moved.
  static bool CarryLine(Channel& c);
  // The bytes of the line at c.position into line.storage, within its
  // bounds, up to the line's end: the end of the file, or a CR that does
  // not come straight after an LF.
  static void GatherLine(Channel& c, InputLine& line);
  // After a line's CR: takes the LF that follows it, or leaves it to the
  // next read when the CR ends the buffer.
  static void TakeLfAfterCr(Channel& c);
  // Reads the next block to `at`: the signals checked, then the file's
  // read. Whatever either throws leaves the buffer used up.
  static std::size_t ReadBlock(Channel& c, std::size_t at);
  // Adds bytes of a line to line.storage within its bounds; `blankRun`
  // counts the blanks that end it once it is past line.blankRunKept.
  static void KeepBounded(InputLine& line, std::size_t& blankRun, const char* from, const char* to);
  // Appends to the output buffer, writing each block that fills.
  void Put(int channel, Channel& c, std::string_view bytes);
  // Writes the output buffer; empties it whatever happens.
  void Flush(int channel, Channel& c);
  // Releases the channel, then writes its buffer and closes its file; the
  // failure held, else the first failure of the two. `interrupted`: a wait
  // was given up for a termination signal.
  std::optional<FailureCode> Close(int channel, bool& interrupted);
  // Throws Terminated for a wait given up for a termination signal.
  static void EndIfInterrupted(const HostRefusal& refusal);

  Host& host_;
  std::unique_ptr<Channel> channels_[kChannelCount];
};

// The quick paths of ReadLine and WriteLine, inline: the conversion reads
// and writes every line through them.

[[gnu::always_inline]] inline void Channels::ReadLine(int channel, InputLine& line) {
  Channel* c = Find(channel);
  if (c && !c->forOutput && !c->dropLf && TakeInBlock(*c, line)) {
    return;
  }
  ReadAnyLine(channel, line);
}

[[gnu::always_inline]] inline void Channels::WriteLine(int channel, std::string_view text) {
  // Most lines fit in the buffer with their line end, leaving room.
  Channel* c = Find(channel);
  if (c && c->forOutput && c->fill + text.size() + 2 < kBlockSize) {
    CopyBytes(c->buffer + c->fill, text.data(), text.size());
    c->fill += text.size();
    c->buffer[c->fill++] = '\r';
    c->buffer[c->fill++] = '\n';
    return;
  }
  WriteAnyLine(channel, text);
}

[[gnu::always_inline]] inline void Channels::WriteLines(int channel, std::string_view first,
                                                        std::string_view second) {
  Channel* c = Find(channel);
  if (c && c->forOutput && c->fill + first.size() + second.size() + 4 < kBlockSize) {
    char* to = c->buffer + c->fill;
    CopyBytes(to, first.data(), first.size());
    to += first.size();
    to[0] = '\r';
    to[1] = '\n';
    CopyBytes(to + 2, second.data(), second.size());
    to += 2 + second.size();
    to[0] = '\r';
    to[1] = '\n';
    c->fill += first.size() + second.size() + 4;
    return;
  }
  WriteLine(channel, first);
  WriteLine(channel, second);
}

}  // namespace tolvan

#endif  // TOLVAN_FILES_CHANNELS_H_
