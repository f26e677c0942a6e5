// Fuzz target: reading lines from arbitrary bytes that the host hands over
// in reads of arbitrary sizes, checked against the line rules read plainly.
//
// Input: eight bytes that give the sizes of the host's successive reads
// (1 to 256 bytes, cycling), then the file. In the file, 0xFE followed by
// two bytes n and b stands for (n + 1) * 1024 copies of b (while the file is
// short), so that lines past the kept bounds are within reach.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "files/channels.h"
#include "files/host.h"

namespace tolvan {
namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr std::size_t kTextLimit = 32767;
// The bounds the conversion reads its lines with.
constexpr std::size_t kBlankRunKept = kTextLimit + 1;
constexpr std::size_t kLineKept = 4 * kBlankRunKept;

void Check(bool holds) {
  if (!holds) std::abort();
}

class ChunkedFile : public HostFile {
 public:
  ChunkedFile(const std::string& bytes, const std::vector<std::size_t>& sizes,
              int& reads)
      : bytes_(bytes), sizes_(sizes), reads_(reads) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    ++reads_;
    const std::size_t chunk = sizes_[reads_ % sizes_.size()];
    const std::size_t n = bytes_.copy(buffer, std::min(size, chunk), position_);
    position_ += n;
    return n;
  }
  void Write(std::string_view) override {}
  void Close() override {}

 private:
  const std::string& bytes_;
  const std::vector<std::size_t>& sizes_;
  int& reads_;
  std::size_t position_ = 0;
};

// One file, C:\IN, on one drive.
class ChunkedHost : public Host {
 public:
  ChunkedHost(std::string bytes, std::vector<std::size_t> sizes)
      : bytes_(std::move(bytes)), sizes_(std::move(sizes)) {}
  char CurrentDrive() const override { return 'C'; }
  bool DriveExists(char letter) const override { return letter == 'C'; }
  std::optional<std::string> CurrentDirectory(char) const override {
    return "";
  }
  std::unique_ptr<HostFile> OpenForReading(std::string_view) override {
    return std::make_unique<ChunkedFile>(bytes_, sizes_, reads_);
  }
  std::unique_ptr<HostFile> CreateForWriting(std::string_view) override {
    return std::make_unique<ChunkedFile>(bytes_, sizes_, reads_);
  }
  std::optional<FileIdentity> IdentifyFile(std::string_view) override {
    return FileIdentity{1, 1};
  }
  int reads() const { return reads_; }

 private:
  std::string bytes_;
  std::vector<std::size_t> sizes_;
  int reads_ = 0;
};

// The lines of the data as the rules say, each whole: up to the first 26.
// A line ends at a CR that does not follow an LF (an LF before it makes it
// data), and an LF right after that CR goes with it; NUL bytes are dropped.
// Taken a stretch at a time, so that the model costs little beside the
// reader it checks.
std::vector<std::string> PlainLines(std::string_view data) {
  data = data.substr(0, data.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t end = data.find(kCr, start);
    while (end != std::string_view::npos && end > start && data[end - 1] == kLf) {
      end = data.find(kCr, end + 1);
    }
    const bool ended = end != std::string_view::npos;
    if (!ended) end = data.size();
    std::string line(data.substr(start, end - start));
    if (line.find('\0') != std::string::npos) std::erase(line, '\0');
    lines.push_back(std::move(line));
    start = end + (ended ? 1 : 0);
    if (ended && start < data.size() && data[start] == kLf) ++start;
  }
  return lines;
}

// What is kept of a whole line: each run of blanks up to kBlankRunKept, and
// the whole up to kLineKept bytes; a byte other than a blank past that cuts
// the line.
struct KeptLine {
  std::string text;
  bool cut = false;
};
KeptLine Kept(const std::string& line) {
  KeptLine kept;
  std::size_t at = 0;
  while (at < line.size()) {
    // The line holds no NUL (PlainLines drops them): strspn finds the end
    // of a run of blanks as memchr finds the next blank, at libc's speed.
    const bool blanks = line[at] == ' ';
    std::size_t end = blanks ? at + std::strspn(line.c_str() + at, " ") : line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    const std::size_t room = kLineKept - kept.text.size();
    if (blanks) {
      kept.text.append(std::min({end - at, kBlankRunKept, room}), ' ');
    } else {
      kept.text.append(line, at, std::min(end - at, room));
      if (end - at > room) {
        kept.cut = true;
        break;
      }
    }
    at = end;
  }
  return kept;
}

std::size_t TrimmedLength(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  return text.find_last_not_of(' ') - first + 1;
}

// Beyond this many bytes the runs are no longer expanded: one input stays
// quick to check.
constexpr std::size_t kExpandedLimit =
    kLineKept + 2 * kBlankRunKept;

std::string Expand(const std::uint8_t* data, std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFE && i + 2 < size && bytes.size() < kExpandedLimit) {
      bytes.append((data[i + 1] + 1u) * 1024u, static_cast<char>(data[i + 2]));
      i += 2;
    } else {
      bytes += static_cast<char>(data[i]);
    }
  }
  return bytes;
}

}  // namespace
}  // namespace tolvan

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace tolvan;
  if (size < 8) return 0;
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < 8; ++i) sizes.push_back(data[i] + 1u);
  const std::string bytes = Expand(data + 8, size - 8);
  const std::vector<std::string> plain = PlainLines(bytes);

  ChunkedHost host(bytes, sizes);
  Channels channels(host);
  channels.OpenInput(2, "C:\\IN");
  InputLine line{kBlankRunKept, kLineKept};
  for (const std::string& whole : plain) {
    channels.ReadLine(2, line);
    const KeptLine kept = Kept(whole);
    Check(line.text == kept.text && line.cut == kept.cut);
    Check(line.text.size() <= kLineKept);
    // A CR in a line is data: an LF comes right before it.
    for (std::size_t cr = line.text.find(kCr); cr != std::string::npos;
         cr = line.text.find(kCr, cr + 1)) {
      Check(cr > 0 && line.text[cr - 1] == kLf);
    }
    // A cut line is too long from any column up to the text limit on.
    if (line.cut) {
      Check(TrimmedLength(whole) > kTextLimit);
      Check(TrimmedLength(std::string_view(whole).substr(kTextLimit - 1)) >
            kTextLimit);
    }
  }
  bool atEnd = false;
  try {
    channels.ReadLine(2, line);
  } catch (const Failure& failure) {
    atEnd = failure.number() == 62;
  }
  Check(atEnd);

  // Without NUL bytes and within the bounds, the lines and their ends (CR,
  // or CR LF) give back the data up to the first 26.
  const std::string_view data26 =
      std::string_view(bytes).substr(0, bytes.find('\x1a'));
  bool plainData = data26.find('\0') == std::string_view::npos;
  for (const std::string& whole : plain) {
    plainData = plainData && whole.size() < kBlankRunKept;
  }
  if (plainData) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      Check(data26.substr(at, plain[i].size()) == plain[i]);
      at += plain[i].size();
      if (at == data26.size()) break;
      Check(data26[at] == kCr);
      ++at;
      if (at < data26.size() && data26[at] == kLf) ++at;
    }
    Check(at == data26.size());
  }
  return 0;
}
