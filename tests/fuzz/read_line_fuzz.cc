// Fuzz target: reading lines from arbitrary bytes that the host hands over
// in reads of arbitrary sizes, checked against the line rules read plainly.
//
// Input: eight bytes that give the sizes of the host's successive reads
// (byte + 1, so 1 to 256 bytes, cycling; after kSizedReads reads the host
// hands over all that the reader asks for), then the file. In the file, 0xFE
// followed by two bytes n and b stands for a run of RunLength(n) copies of
// b; an 0xFE with fewer than two bytes after it is itself, and a literal
// 0xFE is the run 0xFE 0x01 0xFE.
//
// The length byte works like a small floating-point number: n / 8 picks a
// step on a scale of half octaves (4, 6, 8, 12, 16, ... 2^15, 3 * 2^14, 2^16,
// 3 * 2^15, 2^17, 3 * 2^16) and n % 8 adds -4 to +3, so that one run reaches
// each bound the reader works to exactly or a few bytes either side of it:
// its block (512, n = 0x74), kBlankRunKept (2^15, n = 0xD4) and kLineKept
// (2^17, n = 0xF4).
//
// What one input costs is capped: the file ends at kFileLimit bytes,
// whatever the input holds beyond, and a run of CR, LF or NUL at
// kOneByOneRunLimit bytes. The reader takes each byte of a line past
// kBlankRunKept on its own, and each CR, LF and NUL anywhere, so those bytes
// are what an input costs; the longest path, a line cut past kLineKept, needs
// little more than kLineKept of them, and a run of CR, LF or NUL longer than
// the reader's buffer takes no path that a shorter one does not. The model
// that checks the reader carries no coverage counters, and the fuzzer is
// told to weigh inputs by their time (LLVMFuzzerInitialize).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "files/channels.h"
#include "files/host.h"
#include "fuzz_check.h"

namespace tolvan {
namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr std::size_t kTextLimit = 32767;
// The bounds the conversion reads its lines with.
constexpr std::size_t kBlankRunKept = kTextLimit + 1;
constexpr std::size_t kLineKept = 4 * kBlankRunKept;
// A line cut past kLineKept, with room around it for a few lines more.
constexpr std::size_t kFileLimit = kLineKept + 8192;
// A run through the whole of the reader's buffer, two blocks.
constexpr std::size_t kOneByOneRunLimit = 1024;
// Enough reads of 256 bytes to hand over the longest file, so that only
// reads of fewer than 136 bytes on average stop taking their sizes before
// its end: one-byte reads of a long file cost 1024 reads, not one a byte.
constexpr int kSizedReads = 1024;

constexpr std::size_t RunLength(std::uint8_t n) {
  const std::size_t step = n / 8u;
  const std::size_t base = (step % 2 == 0 ? 4u : 6u) << (step / 2);
  return base + n % 8u - 4;
}
static_assert(RunLength(0x01) == 1 && RunLength(0x74) == 512);
static_assert(RunLength(0xD4) == kBlankRunKept && RunLength(0xF4) == kLineKept);
static_assert(RunLength(0xFF) >= kFileLimit);
static_assert(std::size_t{kSizedReads} * 256 >= kFileLimit);

// The model and the host below carry no coverage counters: how they went
// is no news about the reader, and a counter on each of their comparisons
// would cost more than the comparison. The std::string_view members they
// would call are compiled here, with the counters, so they use the helpers
// further down in their place.
#if defined(__clang__)
#define UNCOUNTED [[clang::no_sanitize("coverage"), gnu::noinline]]
#else
#define UNCOUNTED
#endif

class ChunkedFile : public HostFile {
 public:
  ChunkedFile(std::string_view bytes, const std::vector<std::size_t>& sizes, int& reads)
      : bytes_(bytes), sizes_(sizes), reads_(reads) {}
  UNCOUNTED std::size_t Read(char* buffer, std::size_t size) override {
    ++reads_;
    const std::size_t chunk = reads_ <= kSizedReads ? sizes_[reads_ % sizes_.size()] : size;
    const std::size_t n = std::min(std::min(size, chunk), bytes_.size() - position_);
    if (n != 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  void Write(std::string_view) override {}
  void Close() override {}

 private:
  std::string_view bytes_;
  const std::vector<std::size_t>& sizes_;
  int& reads_;
  std::size_t position_ = 0;
};

// One file, C:\IN, on one drive.
class ChunkedHost : public Host {
 public:
  ChunkedHost(std::string_view bytes, std::vector<std::size_t> sizes)
      : bytes_(bytes), sizes_(std::move(sizes)) {}
  char CurrentDrive() const override { return 'C'; }
  bool DriveExists(char letter) const override { return letter == 'C'; }
  std::optional<std::string> CurrentDirectory(char) const override { return ""; }
  std::unique_ptr<HostFile> OpenForReading(std::string_view) override {
    return std::make_unique<ChunkedFile>(bytes_, sizes_, reads_);
  }
  std::unique_ptr<HostFile> CreateForWriting(std::string_view) override {
    return std::make_unique<ChunkedFile>(bytes_, sizes_, reads_);
  }
  std::optional<FileIdentity> IdentifyFile(std::string_view) override { return FileIdentity{1, 1}; }

 private:
  std::string_view bytes_;
  std::vector<std::size_t> sizes_;
  int reads_ = 0;
};

// The model below costs little beside the reader it checks. It works a
// stretch at a time (memchr, strspn, memcmp), into buffers kept from input
// to input; each is as large as it will ever need to be from the start, as
// an input that allocated more than it freed would be run once more to look
// for a leak.
constexpr std::size_t kNone = std::string_view::npos;

// The first `c` in `text` at or after `from`, or kNone.
UNCOUNTED std::size_t Find(std::string_view text, char c, std::size_t from) {
  if (from >= text.size()) return kNone;
  const void* found = std::memchr(text.data() + from, c, text.size() - from);
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : kNone;
}

UNCOUNTED bool Same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// The bytes of `text` from `from` on, `count` of them at most.
UNCOUNTED std::string_view Slice(std::string_view text, std::size_t from,
                                 std::size_t count = kNone) {
  from = std::min(from, text.size());
  return {text.data() + from, std::min(count, text.size() - from)};
}

std::string Reserved(std::size_t capacity) {
  std::string buffer;
  buffer.reserve(capacity);
  return buffer;
}

// The file the input stands for, up to kFileLimit bytes. Being a string, it
// has a NUL after its last byte.
UNCOUNTED const std::string& Expand(const std::uint8_t* data, std::size_t size) {
  static std::string bytes = Reserved(kFileLimit);
  bytes.clear();
  const char* at = reinterpret_cast<const char*>(data);
  const char* const end = at + size;
  while (at < end && bytes.size() < kFileLimit) {
    const std::size_t room = kFileLimit - bytes.size();
    const void* found = std::memchr(at, 0xFE, static_cast<std::size_t>(end - at));
    const char* mark = found ? static_cast<const char*>(found) : end;
    if (mark != end && end - mark < 3) mark = end;
    bytes.append(at, std::min(static_cast<std::size_t>(mark - at), room));
    if (mark == end) break;
    const char b = mark[2];
    std::size_t run = RunLength(static_cast<std::uint8_t>(mark[1]));
    if (b == kCr || b == kLf || b == '\0') {
      run = std::min(run, kOneByOneRunLimit);
    }
    bytes.append(std::min(run, kFileLimit - bytes.size()), b);
    at = mark + 3;
  }
  return bytes;
}

// The lines of the data as the rules say, each whole, one at a time from
// `start` on: up to the first 26 (cut off by the caller). A line ends at a
// CR that does not follow an LF (an LF before it makes it data), and an LF
// right after that CR goes with it; NUL bytes are dropped. A line without
// NUL is viewed where it lies in the data, so that the byte after it is
// never a blank (a CR, the 26, or the NUL after the file); one with NUL is
// gathered without them, in a buffer that the next line reuses.
UNCOUNTED bool NextPlainLine(std::string_view data, bool withNul, std::size_t& start,
                             std::string_view& line) {
  if (start >= data.size()) return false;
  std::size_t end = Find(data, kCr, start);
  while (end != kNone && end > start && data[end - 1] == kLf) {
    end = Find(data, kCr, end + 1);
  }
  const bool ended = end != kNone;
  if (!ended) end = data.size();
  line = Slice(data, start, end - start);
  if (withNul && Find(line, '\0', 0) != kNone) {
    static std::string gathered = Reserved(kFileLimit);
    gathered.clear();
    for (std::size_t from = 0; from < line.size();) {
      const std::size_t nul = std::min(Find(line, '\0', from), line.size());
      gathered.append(line.data() + from, nul - from);
      from = nul + 1;
    }
    line = gathered;
  }
  start = end + (ended ? 1 : 0);
  if (ended && start < data.size() && data[start] == kLf) ++start;
  return true;
}

// What is kept of a whole line: each run of blanks up to kBlankRunKept, and
// the whole up to kLineKept bytes; a byte other than a blank past that cuts
// the line. A line no longer than a run's bound is kept as it is.
struct KeptLine {
  std::string_view text;
  bool cut = false;
};
UNCOUNTED KeptLine Kept(std::string_view line) {
  if (line.size() <= kBlankRunKept) return {line, false};
  static std::string text = Reserved(kLineKept);
  text.clear();
  KeptLine kept;
  std::size_t at = 0;
  while (at < line.size()) {
    // No blank follows the line (NextPlainLine): strspn ends within it.
    const bool blanks = line[at] == ' ';
    std::size_t end = blanks ? at + std::strspn(line.data() + at, " ") : Find(line, ' ', at);
    end = std::min(end, line.size());
    const std::size_t room = kLineKept - text.size();
    if (blanks) {
      text.append(std::min(std::min(end - at, kBlankRunKept), room), ' ');
    } else {
      text.append(line.data() + at, std::min(end - at, room));
      if (end - at > room) {
        kept.cut = true;
        break;
      }
    }
    at = end;
  }
  kept.text = text;
  return kept;
}

UNCOUNTED std::size_t TrimmedLength(std::string_view text) {
  std::size_t first = 0;
  std::size_t end = text.size();
  while (first < end && text[first] == ' ') ++first;
  while (end > first && text[end - 1] == ' ') --end;
  return end - first;
}

// Checks the line as read against the whole line of the data.
UNCOUNTED void CheckLine(std::string_view whole, const InputLine& line) {
  const KeptLine kept = Kept(whole);
  FUZZ_CHECK(Same(line.text, kept.text) && line.cut == kept.cut, "a line is kept as the rules say");
  FUZZ_CHECK(line.text.size() <= kLineKept, "no line is kept past its bound");
  for (std::size_t cr = Find(line.text, kCr, 0); cr != kNone; cr = Find(line.text, kCr, cr + 1)) {
    FUZZ_CHECK(cr > 0 && line.text[cr - 1] == kLf, "a CR in a line comes right after an LF");
  }
  if (line.cut) {
    FUZZ_CHECK(TrimmedLength(whole) > kTextLimit &&
                   TrimmedLength(Slice(whole, kTextLimit - 1)) > kTextLimit,
               "a cut line is too long from each column up to the text limit");
  }
}

// Without NUL bytes and while the lines are within the bounds, the lines as
// read and their ends (CR, or CR LF) give back the data up to the first 26:
// takes the line as read, and its end, from `at` on.
UNCOUNTED void CheckGivesBack(std::string_view data, std::string_view text, std::size_t& at) {
  FUZZ_CHECK(Same(Slice(data, at, text.size()), text), "the lines give back the data");
  at += text.size();
  if (at < data.size()) {
    FUZZ_CHECK(data[at] == kCr, "a CR ends each line but the last");
    ++at;
    if (at < data.size() && data[at] == kLf) ++at;
  }
}

}  // namespace
}  // namespace tolvan

// A line cut past kLineKept costs the reader some 2 ms with the counters on
// (it takes each byte past kBlankRunKept on its own), a short file a few
// microseconds: the fuzzer is told to give an input less of its time the
// longer it takes, so that the long inputs, which it keeps for their paths,
// do not take most of it. Flags given on the command line come after this
// one and win.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static char flag[] = "-entropic_scale_per_exec_time=1";
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + (args.empty() ? 0 : 1), flag);
  args.push_back(nullptr);
  *argv = args.data();
  *argc += 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvan;
  if (size < 8) return 0;
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < 8; ++i) sizes.push_back(data[i] + 1u);
  const std::string& bytes = Expand(data + 8, size - 8);
  const std::string_view data26 = std::string_view(bytes).substr(0, bytes.find('\x1a'));
  const bool withNul = data26.find('\0') != std::string_view::npos;

  ChunkedHost host(bytes, sizes);
  Channels channels(host);
  channels.OpenInput(2, "C:\\IN");
  InputLine line{kBlankRunKept, kLineKept};
  // Where the next line starts in the data, while the lines give it back.
  bool givesBack = !withNul;
  std::size_t at = 0;
  std::size_t next = 0;
  for (std::string_view whole; NextPlainLine(data26, withNul, next, whole);) {
    channels.ReadLine(2, line);
    CheckLine(whole, line);
    givesBack = givesBack && whole.size() < kBlankRunKept;
    if (givesBack) CheckGivesBack(data26, line.text, at);
  }
  FUZZ_CHECK(!givesBack || at == data26.size(), "the lines give back the whole data");
  bool atEnd = false;
  try {
    channels.ReadLine(2, line);
  } catch (const Failure& failure) {
    atEnd = failure.number() == 62;
  }
  FUZZ_CHECK(atEnd, "the lines end where the data does");
  return 0;
}
