// Throughput of the index conversion through the file layer, against a
// plain block copy of the same generated index.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "converter/conversion.h"
#include "converter/settings.h"
#include "files/channels.h"
#include "files/posix_host.h"
#include "kit/file_lines.h"
#include "kit/files/fake_host.h"

namespace tolvan {
namespace {

namespace fs = std::filesystem;

// 41,943,040 bytes. Generate tests this floor between sections, so the index ends with a whole
// section and runs somewhat past it.
constexpr std::size_t kIndexBytes = 40u << 20;

// A generated index in a temporary folder, with the output it must give
// built from the same data, independently of the converter.
class GeneratedIndex {
 public:
  // mkdtemp replaces the X's in place, so the pattern is a mutable string, and folder_ is taken
  // from it only afterwards. The folder must exist before Generate opens its two files there.
  GeneratedIndex() {
    std::string pattern = (fs::temp_directory_path() / "tolvan_bench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    folder_ = pattern;
    Generate();
  }
  // Also takes away OUT.DIR and COPY.DIR, which ConvertOnce and CopyOnce leave in the same folder.
  ~GeneratedIndex() { fs::remove_all(folder_); }

  const fs::path& folder() const { return folder_; }
  fs::path index() const { return folder_ / "INDEX.TXT"; }
  fs::path expected() const { return folder_ / "EXPECT.DIR"; }
  std::int64_t bytes() const { return bytes_; }
  std::int64_t lines() const { return lines_; }
  std::int64_t fileLines() const { return fileLines_; }
  std::int64_t sections() const { return sections_; }

 private:
  // Index lines go through here so that the totals stay true; the 2 is the CR and LF. The expected
  // output is written directly and is not counted.
  void Line(std::ofstream& out, const std::string& text) {
    out << text << "\r\n";
    bytes_ += static_cast<std::int64_t>(text.size()) + 2;
    ++lines_;
  }

  static std::string Words(std::mt19937& random, std::size_t count) {
    // Some words hold bytes above 0x7F, which the expected output repeats unchanged. Two begin
    // with a digit, which brings the underscore case of Generate into play.
    static const char* const kWords[] = {
        "OS/2",    "Warp",    "utility", "for",    "the",      "Presentation", "Manager",
        "32-bit",  "version", "with",    "source", "freeware", "K\x84se",      "Gr\x94\xE1\x65",
        "f\x81r",  "HPFS",    "REXX",    "driver", "update",   "(c)",          "1996",
        "archive", "viewer",  "editor"};
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) text += ' ';
      text += kWords[random() % std::size(kWords)];
    }
    return text;
  }

  void Generate() {
    // The fixed seed gives the same index on every run of one build, so timings can be compared.
    std::mt19937 random(1996);
    // The local stream hides the method of the same name, hence this->. Both streams flush and
    // close when Generate returns, before the files are read.
    std::ofstream index(this->index(), std::ios::binary);
    std::ofstream expected(this->expected(), std::ios::binary);
    expected << kDefaultImportHeader;
    Line(index, "Hobbes OS/2 Archive - index of all files");
    Line(index, "");
    char buffer[128];
    while (static_cast<std::size_t>(bytes_) < kIndexBytes) {
      ++sections_;
      const std::string path =
          "\\OS2\\AREA" + std::to_string(sections_ % 97) + "\\SUB" + std::to_string(sections_);
      // The index has a closing backslash and no drive, the output the reverse. For section 98,
      // "Path: \OS2\AREA1\SUB98\" must become "PATH[98]: F:\OS2\AREA1\SUB98".
      Line(index, "Path: " + path + "\\");
      expected << "PATH[" << sections_ << "]: F:" << path << "\r\n";
      Line(index, "");
      Line(index, "Filename          Size Date     Description");
      Line(index, "============ ========= ======== ==============================");
      const int files = 20 + static_cast<int>(random() % 60);
      for (int f = 0; f < files; ++f) {
        // The widths are fixed: 12 for the name, a space, 9 for the size, a space, 8 for the date
        // and a space make 32. The file number stays below 80, so two digits hold it.
        std::snprintf(
            buffer, sizeof buffer, "F%05d%02d.ZIP %9u %02u-%02u-96 ",
            static_cast<int>(sections_ % 100000), f, static_cast<unsigned>(random() % 9999999),
            static_cast<unsigned>(1 + random() % 12), static_cast<unsigned>(1 + random() % 28));
        const std::string head = buffer;  // 32 bytes: name, size, date
        // One to nine words, never none, so description[0] below is a real character.
        const std::string description = Words(random, 1 + random() % 9);
        Line(index, head + description);
        ++fileLines_;
        std::string entry = "#DESC: ";
        // A description that starts with a digit is expected with an underscore: "32-bit driver"
        // gives "#DESC: _32-bit driver". Continuation text gets none, whatever it starts with.
        if (description[0] >= '0' && description[0] <= '9') entry += '_';
        entry += description;
        const unsigned roll = random() % 10;
        // Rolls 0 to 6 give no continuation; 7, 8 and 9 give one, two and three. Testing first
        // keeps the unsigned subtraction from wrapping.
        const int continuations = roll < 7 ? 0 : static_cast<int>(roll - 6);
        for (int c = 0; c < continuations; ++c) {
          const std::string text = Words(random, 2 + random() % 8);
          // About one continuation in five carries a "| " mark. The text starts from column 32 in
          // either case, and the expected entry joins it with one space, without the mark.
          if (random() % 5 == 0) {
            Line(index, std::string(32, ' ') + "| " + text);
          } else {
            Line(index, std::string(32, ' ') + text);
          }
          entry += ' ' + text;
        }
        // The description precedes the name and size in the output, so the entry is held until its
        // continuations are joined. The first 22 bytes of head are name, space and size; the date
        // is dropped.
        expected << entry << "\r\n" << head.substr(0, 22) << "\r\n";
      }
      Line(index, std::string(66, '-'));
      Line(index, "");
    }
  }

  fs::path folder_;
  std::int64_t bytes_ = 0;
  std::int64_t lines_ = 0;
  std::int64_t fileLines_ = 0;
  std::int64_t sections_ = 0;
};

// Built at the first call and shared by all later ones; its destructor removes the folder at
// normal exit.
GeneratedIndex& Index() {
  static GeneratedIndex index;
  return index;
}

// Reads raw bytes, line ends included; a file that cannot be opened gives an empty string.
std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct QuietNotice : ProgressNotice {
  void NoticeProgress(std::int64_t) override {}
};

Counters ConvertOnce() {
  PosixHost host({{'I', Index().folder().string()}}, 'I');
  Channels channels(host);
  channels.OpenInput(2, "I:\\INDEX.TXT");
  channels.OpenOutput(3, "I:\\OUT.DIR");
  Counters counters;
  QuietNotice notice;
  ConvertIndex(channels, Settings(), counters, notice);
  channels.CloseChannels({2, 3});
  return counters;
}

// The conversion alone: the index read from memory and the import file
// written to it, so that the time is the program's own work, without the
// system's.
Counters ConvertInMemory(FakeHost& host) {
  Channels channels(host);
  channels.OpenInput(2, "C:\\INDEX.TXT");
  channels.OpenOutput(3, "C:\\OUT.DIR");
  Counters counters;
  QuietNotice notice;
  ConvertIndex(channels, Settings(), counters, notice);
  channels.CloseChannels({2, 3});
  return counters;
}

void BM_ConvertInMemory(benchmark::State& state) {
  FakeHost host;
  // Loaded once, outside the timed loop; the iterations share this host, and the comparison after
  // the loop sees what the last one left.
  host.PutFile("C:\\INDEX.TXT", FileBytes(Index().index()));
  for (auto _ : state) benchmark::DoNotOptimize(ConvertInMemory(host));
  if (host.FileBytes("C:\\OUT.DIR") != FileBytes(Index().expected())) {
    state.SkipWithError("conversion output differs from the expected output");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Index().bytes());
}
BENCHMARK(BM_ConvertInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void CopyOnce() {
  const int in = ::open(Index().index().c_str(), O_RDONLY);
  const int out =
      ::open((Index().folder() / "COPY.DIR").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char block[Channels::kBlockSize];
  ssize_t n;
  while ((n = ::read(in, block, sizeof block)) > 0) {
    if (::write(out, block, static_cast<std::size_t>(n)) != n) break;
  }
  ::close(in);
  ::close(out);
}

// Seconds per iteration of each benchmark, for the ratio.
double conversionSeconds = 0;
// Zero means no timing yet, as when a filter leaves the benchmark out, so readers test before
// dividing. A repeated call of the benchmark overwrites the value.
double copySeconds = 0;

// The mean over the whole loop: 12 iterations in 3 seconds give 0.25. Both callers report the
// index's size as bytes processed, so their rates compare directly.
template <typename Work>
double TimeIterations(benchmark::State& state, Work work) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) work();
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Index().bytes());
  return spent.count() / static_cast<double>(state.iterations());
}

void BM_ConvertIndex(benchmark::State& state) {
  // Once, untimed: the output must be exactly what the generator expects.
  try {
    const Counters counters = ConvertOnce();
    const GeneratedIndex& index = Index();
    // pathCount must end one above the number of sections: 3 sections call for 4.
    if (counters.linesRead != index.lines() || counters.fileEntries != index.fileLines() ||
        counters.pathCount != index.sections() + 1 ||
        FileBytes(index.folder() / "OUT.DIR") != FileBytes(index.expected())) {
      state.SkipWithError("conversion output differs from the expected output");
      return;
    }
  } catch (const Failure& failure) {
    // Returning here leaves conversionSeconds untouched, so a failed first check yields no ratio.
    state.SkipWithError(failure.what());
    return;
  }
  conversionSeconds = TimeIterations(state, [] { benchmark::DoNotOptimize(ConvertOnce()); });
  state.counters["lines"] = static_cast<double>(Index().lines());
}
BENCHMARK(BM_ConvertIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainCopy(benchmark::State& state) {
  copySeconds = TimeIterations(state, [] { CopyOnce(); });
  if (conversionSeconds > 0) {
    state.counters["conversion_over_copy"] = conversionSeconds / copySeconds;
  }
}
// Registered after BM_ConvertIndex, since benchmarks run in that order and the ratio needs
// conversionSeconds already set.
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tolvan

namespace tolvan {
namespace {

// The conversion's time over the copy's, each the median of `rounds` runs
// taken alternately, so that a busy machine weighs on both alike.
double AlternatingRatio(int rounds) {
  const auto seconds = [](auto work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<double> conversion;
  std::vector<double> copy;
  for (int round = 0; round < rounds; ++round) {
    copy.push_back(seconds([] { CopyOnce(); }));
    conversion.push_back(seconds([] { ConvertOnce(); }));
  }
  // Sorts in place and takes the middle: of 9 times, index 4, the fifth smallest. An even count
  // gives the upper of the two middle ones. There must be at least one round.
  const auto median = [](std::vector<double>& times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  };
  return median(conversion) / median(copy);
}

}  // namespace
}  // namespace tolvan

// --write-index=FOLDER: writes the generated index to FOLDER/00_INDEX.TXT
// and the output it must give to FOLDER/EXPECT.DIR, and ends, so that the
// whole program can be timed on it (bench/whole_run.sh).
int main(int argc, char** argv) {
  constexpr std::string_view kWriteIndex = "--write-index=";
  if (argc == 2 && std::string_view(argv[1]).starts_with(kWriteIndex)) {
    const std::filesystem::path folder = std::string_view(argv[1]).substr(kWriteIndex.size());
    std::error_code error;
    // The first Index() call generates the data. The target folder must already exist, as
    // copy_file creates none; the first failed copy ends the program with 1.
    for (const auto& [from, to] : {std::pair{tolvan::Index().index(), folder / "00_INDEX.TXT"},
                                   std::pair{tolvan::Index().expected(), folder / "EXPECT.DIR"}}) {
      std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                                 error);
      if (error) {
        std::fprintf(stderr, "%s: %s\n", to.c_str(), error.message().c_str());
        return 1;
      }
    }
    return 0;
  }
  // Initialize takes the flags it knows out of argv, so whatever remains is reported as
  // unrecognized.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  // Both benchmarks must have run. The second figure costs nine more copies and nine more
  // conversions, made here after the benchmarks.
  if (tolvan::conversionSeconds > 0 && tolvan::copySeconds > 0) {
    std::printf(
        "Conversion takes %.2f times the plain copy's time; %.2f taken "
        "alternately over 9 rounds (goal: 1.3 at most).\n",
        tolvan::conversionSeconds / tolvan::copySeconds, tolvan::AlternatingRatio(9));
  }
  benchmark::Shutdown();
  return 0;
}
