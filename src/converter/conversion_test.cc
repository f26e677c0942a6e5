// Tests of the index conversion: fixture indexes through the real file layer,
// failures of settings, media and callers, and counters past 16 bits.
#include "converter/conversion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "converter/settings.h"
#include "files/channels.h"
#include "files/posix_host.h"
#include "kit/failure_number.h"
#include "kit/file_lines.h"
#include "kit/files/fake_host.h"
#include "kit/temp_folder.h"
#include "text/text.h"

// Every allocation of this test program is counted, so that a test can tell
// how many a conversion makes.
namespace {
std::atomic<long> allocations{0};
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
  ++allocations;
  if (void* block = std::malloc(size > 0 ? size : 1)) return block;
  throw std::bad_alloc();
}
// Kept out of line: inlined into their callers, the pairs of operator new and
// free would look mismatched to the compiler.
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace tolvan {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(TOLVAN_FIXTURE_DIR) / "convert";

struct RecordingNotice : ProgressNotice {
  void NoticeProgress(std::int64_t linesRead) override { progress.push_back(linesRead); }
  std::vector<std::int64_t> progress;
};

// Converts a fixture index with PosixHost: the index, copied under an 8.3
// name, on drive I:, the output on drive O:. Returns the output's bytes.
std::string ConvertFixture(const std::string& name, const Settings& settings, Counters& counters) {
  TempFolder in("convert");
  TempFolder out("convert");
  fs::copy_file(kFixtures / (name + ".txt"), in / "INDEX.TXT");
  PosixHost host({{'I', in.str()}, {'O', out.str()}}, 'I');
  Channels channels(host);
  channels.OpenInput(2, "I:\\INDEX.TXT");
  channels.OpenOutput(3, "O:\\F.DIR");
  RecordingNotice notice;
  ConvertIndex(channels, settings, counters, notice);
  channels.CloseChannels({2, 3});
  return FileBytes(out / "F.DIR");
}

struct FixtureCase {
  const char* name;
  Counters counters;  // linesRead, linesWritten, pathCount, fileEntries
};

const FixtureCase kFixtureCases[] = {
    {"continuation_many", {11, 12, 2, 2}},
    {"continuation_bar", {12, 12, 2, 2}},
    {"orphan_continuation", {16, 13, 3, 2}},
    {"blank_line_in_section", {14, 12, 2, 2}},
    {"path_trailing_separator", {33, 15, 7, 1}},
    {"end_without_section_end", {8, 12, 2, 2}},
    {"end_after_section_end", {8, 10, 2, 1}},
    {"no_path_line", {7, 7, 1, 0}},
    {"empty", {0, 7, 1, 0}},
    {"stray_control_bytes", {9, 16, 2, 4}},
    {"long_line", {7, 10, 2, 1}},
    {"realistic", {38, 27, 5, 8}},
};

TEST(ConvertIndexTest, FixturesGiveTheirExpectedOutput) {
  for (const FixtureCase& row : kFixtureCases) {
    SCOPED_TRACE(row.name);
    Counters counters;
    const std::string output = ConvertFixture(row.name, Settings(), counters);
    EXPECT_EQ(output, FileBytes(kFixtures / (std::string(row.name) + ".DIR")));
    EXPECT_EQ(counters.linesRead, row.counters.linesRead);
    EXPECT_EQ(counters.linesWritten, row.counters.linesWritten);
    EXPECT_EQ(counters.pathCount, row.counters.pathCount);
    EXPECT_EQ(counters.fileEntries, row.counters.fileEntries);
  }
}

TEST(ConvertIndexTest, HeaderAndCutsFollowTheSettings) {
  Settings settings;
  settings.driveLetter = "G";
  settings.nameLastColumn = "8";
  settings.sizeFirstColumn = "10";
  settings.sizeLastColumn = "12.5";  // written as held, cut at 12
  settings.descriptionColumn = "22";
  settings.initPath = "C:\\BBS\\INIT.2";
  settings.filebaseNumber = "17";
  settings.areaLetter = "Z";
  Counters counters;
  EXPECT_EQ(ConvertFixture("custom_columns", settings, counters),
            FileBytes(kFixtures / "custom_columns.DIR"));
  EXPECT_EQ(counters.fileEntries, 2);
}

TEST(ConvertIndexTest, BinaryIndexConvertsToTheEnd) {
  Counters counters;
  std::string output;
  ASSERT_NO_THROW(output = ConvertFixture("binary", Settings(), counters));
  EXPECT_EQ(output.rfind(FileBytes(kFixtures / "empty.DIR"), 0), 0u);
  EXPECT_NE(output.find("PATH[1]: F:\\BIN\r\n"), std::string::npos);
  EXPECT_EQ(counters.pathCount, 2);
}

// An index in memory on drive C:, converted into C:\OUT.DIR.
struct MemoryRun {
  void Convert(const std::string& index, ProgressNotice& notice) {
    host.PutFile("C:\\IN.TXT", index);
    channels.OpenInput(2, "C:\\IN.TXT");
    channels.OpenOutput(3, "C:\\OUT.DIR");
    ConvertIndex(channels, settings, counters, notice);
  }
  void Convert(const std::string& index) {
    RecordingNotice notice;
    Convert(index, notice);
  }
  // Closes both channels and gives the output's bytes.
  std::string Output() {
    channels.CloseAll();
    return host.FileBytes("C:\\OUT.DIR");
  }

  FakeHost host;
  Channels channels{host};
  Settings settings;
  Counters counters;
};

const std::string kHeaderAndPath = kDefaultImportHeader + Crlf({"PATH[1]: F:\\A"});

TEST(ConvertIndexMemoryTest, ColumnSettingThatCannotBeCutFailsAtTheFirstFileLine) {
  struct Row {
    const char* name;
    const char* sizeLastColumn;
    const char* descriptionColumn;
    int failure;
  };
  const Row rows[] = {
      {"description column beyond 16 bits", "22", "40000", 6},
      {"name length rounding beyond 16 bits", "32767.5", "33", 6},
      {"negative name length", "-1", "33", 5},
      {"description column 0", "22", "0", 5},
  };
  const std::string index = Crlf({"Path: \\A\\", "x", "y", "z", "--", "Path: \\B", "x", "y", "z",
                                  "FILE.ZIP           1 01-01-96 Text", "MORE.ZIP"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MemoryRun run;
    run.settings.sizeLastColumn = row.sizeLastColumn;
    run.settings.descriptionColumn = row.descriptionColumn;
    EXPECT_EQ(FailureNumber([&] { run.Convert(index); }), row.failure);
    EXPECT_EQ(run.counters.linesRead, 10);
    EXPECT_EQ(run.counters.linesWritten, 9);
    EXPECT_EQ(run.counters.fileEntries, 0);
    const std::string output = run.Output();
    EXPECT_TRUE(
        output.ends_with("#AREA: A\r\nPATH[0]: F:\\\r\nPATH[1]: F:\\A\r\nPATH[2]: F:\\B\r\n"))
        << output;
  }
}

// Each line is told by its first two bytes as read, from the first byte on:
// a second byte that happens to be a blank or a '-' makes no continuation,
// bar line or section end of it.
TEST(ConvertIndexMemoryTest, LinesAreToldByTheirFirstTwoBytes) {
  // Name and size in columns 1 to 22, the date, the description at 33.
  const auto fileLine = [](std::string name, const std::string& description) {
    name.resize(18, ' ');
    return name + "1234 01-01-96 " + description;
  };
  const std::string pad(32, ' ');
  MemoryRun run;
  run.Convert(
      Crlf({"Path: \\A\\", "x", "y", "z", fileLine("X-RAY.ZIP", "Viewer"), pad + "A small tool",
            pad + "| B bar line", fileLine("Q", "One letter"), "--"}));
  EXPECT_EQ(run.Output(),
            kHeaderAndPath + Crlf({"#DESC: Viewer A small tool B bar line",
                                   fileLine("X-RAY.ZIP", "").substr(0, 22), "#DESC: One letter",
                                   fileLine("Q", "").substr(0, 22)}));
  EXPECT_EQ(run.counters.fileEntries, 2);
}

// A run of blanks across the line's 32,768th byte after more than 16 KB of
// text: there the file layer starts counting runs of blanks against its
// bound, from the blanks already gathered, and what the description takes of
// the line must still be every byte of it.
TEST(ConvertIndexMemoryTest, BlankRunAcrossTheBlankRunBound) {
  const std::string file = "F.ZIP" + std::string(27, ' ');  // text at 33
  const std::string before(17000, 'a');
  const std::string after(10, 'b');
  struct Row {
    const char* label;
    std::size_t blanks;  // from byte 17,033 of the line on
    int failure;
  };
  const Row rows[] = {
      // The run ends at byte 32,782; the description holds 32,760 bytes.
      {"run across the mark", 15750, 0},
      // The description would hold 32,810 bytes.
      {"run that takes the description past the limit", 15800, 5},
      // Trimmed away at the end of the description.
      {"run at the end of the line", 100000, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string blanks(row.blanks, ' ');
    const std::string tail = row.blanks > 50000 ? "" : after;
    MemoryRun run;
    EXPECT_EQ(
        FailureNumber([&] {
          run.Convert(Crlf({"Path: \\A\\", "x", "y", "z", file + before + blanks + tail, "--"}));
        }),
        row.failure);
    if (row.failure == 0) {
      const std::string description = tail.empty() ? before : before + blanks + tail;
      EXPECT_TRUE(run.Output() ==
                  kHeaderAndPath + Crlf({"#DESC: " + description, file.substr(0, 22)}));
    }
  }
}

TEST(ConvertIndexMemoryTest, ColumnSettingsAreNotTakenWithoutAFileLine) {
  MemoryRun run;
  run.settings.descriptionColumn = "40000";
  run.Convert(Crlf({"Path: \\A\\", "x", "y", "z", "--"}));
  EXPECT_EQ(run.Output(), kHeaderAndPath);
}

TEST(ConvertIndexMemoryTest, NoticesComeAtPathLinesTicksAndTheEnd) {
  MemoryRun run;
  // Records the calls, and what was written when the end was noticed.
  struct Notice : RecordingNotice {
    explicit Notice(const Counters& c) : counters(c) {}
    void Tick() override { ticks.push_back(counters.linesRead); }
    void NoticeEndOfIndex() override {
      ++ends;
      entriesAtEnd = counters.fileEntries;
    }
    const Counters& counters;
    std::vector<std::int64_t> ticks;
    int ends = 0;
    std::int64_t entriesAtEnd = -1;
  } notice(run.counters);
  std::string index = Crlf({"preamble", "", "  Path: \\A\\", "x", "y", "z"});
  for (int i = 0; i < 2000; ++i) index += Crlf({"F.ZIP"});
  index += Crlf({"--", "Path: \\B\\", "x", "y", "z", "LAST.ZIP"});
  run.Convert(index, notice);
  EXPECT_EQ(notice.progress, (std::vector<std::int64_t>{3, 2008}));
  EXPECT_EQ(notice.ticks, (std::vector<std::int64_t>{1024}));
  EXPECT_EQ(notice.ends, 1);
  EXPECT_EQ(notice.entriesAtEnd, 2000);
  EXPECT_EQ(run.counters.fileEntries, 2001);
}

TEST(ConvertIndexMemoryTest, WhatATickThrowsEndsTheConversion) {
  struct Stop {};
  struct Notice : RecordingNotice {
    void Tick() override { throw Stop(); }
  } notice;
  std::string index = Crlf({"Path: \\A\\", "x", "y", "z"});
  for (int i = 0; i < 1100; ++i) index += Crlf({"F.ZIP"});
  MemoryRun run;
  EXPECT_THROW(run.Convert(index, notice), Stop);
  EXPECT_EQ(run.counters.linesRead, 1024);
  // Line 1024 is read but not yet taken; each file line writes the one
  // before it.
  EXPECT_EQ(run.counters.fileEntries, 1018);
}

TEST(ConvertIndexMemoryTest, RefusedReadIsNotTakenForTheEnd) {
  MemoryRun run;
  run.host.Refuse(FakeHost::Call::kRead, Refusal::kSharing);
  const std::string index = Crlf({"Path: \\A\\", "x", "y", "z", "F.ZIP"});
  EXPECT_EQ(FailureNumber([&] { run.Convert(index); }), 70);
  EXPECT_EQ(run.counters.linesRead, 0);
  EXPECT_EQ(run.counters.linesWritten, 7);
  EXPECT_EQ(run.counters.fileEntries, 0);
}

TEST(ConvertIndexMemoryTest, FullMediumKeepsTheBlocksWrittenBeforeIt) {
  std::string index = Crlf({"Path: \\A\\", "x", "y", "z"});
  for (int i = 0; i < 200; ++i) {
    index += Crlf({"FILE" + std::to_string(i) + ".ZIP     1234 01-01-96 A file"});
  }
  index += Crlf({"--"});
  MemoryRun unlimited;
  unlimited.Convert(index);
  const std::string complete = unlimited.Output();
  ASSERT_GT(complete.size(), 3 * Channels::kBlockSize);

  MemoryRun run;
  run.host.SetFreeSpace(2 * Channels::kBlockSize);
  EXPECT_EQ(FailureNumber([&] { run.Convert(index); }), 61);
  EXPECT_FALSE(run.channels.IsOpen(3));
  EXPECT_LT(run.counters.fileEntries, 200);
  EXPECT_EQ(run.Output(), complete.substr(0, 2 * Channels::kBlockSize));
}

TEST(ConvertIndexMemoryTest, DescriptionStopsWithFiveAtTheTextLimit) {
  // "#DESC: x" is 8 bytes; 32 continuation lines add 1,000 bytes each and a
  // last one 759, so the description holds 32,767 bytes and a further
  // continuation line cannot be added.
  std::string index =
      Crlf({"Path: \\A\\", "x", "y", "z", "B.ZIP                1 01-01-96 Before"});
  index += Crlf({std::string("A.ZIP") + std::string(27, ' ') + "x"});
  std::string description = "#DESC: x";
  for (int i = 0; i < 32; ++i) {
    index += Crlf({"  " + std::string(999, 'y')});
    description += " " + std::string(999, 'y');
  }
  index += Crlf({"  " + std::string(758, 'z')});
  description += " " + std::string(758, 'z');
  ASSERT_EQ(description.size(), kMaxTextLength);
  const std::string before = kHeaderAndPath + Crlf({"#DESC: Before", "B.ZIP                1"});

  {
    SCOPED_TRACE("at the limit");
    MemoryRun run;
    EXPECT_EQ(FailureNumber([&] { run.Convert(index + Crlf({"--"})); }), 0);
    const std::string name = "A.ZIP" + std::string(17, ' ');
    EXPECT_EQ(run.Output(), before + Crlf({description, name}));
  }
  {
    SCOPED_TRACE("one byte past it");
    MemoryRun run;
    EXPECT_EQ(FailureNumber([&] { run.Convert(index + Crlf({"  !", "C.ZIP", "--"})); }), 5);
    EXPECT_EQ(run.counters.linesRead, 6 + 33 + 1);
    EXPECT_EQ(run.counters.fileEntries, 1);
    EXPECT_EQ(run.Output(), before);
  }
  {
    // A file line longer than the text limit: its description is taken to
    // the end of the line, never cut where a blank happens to fall.
    SCOPED_TRACE("one long file line");
    MemoryRun run;
    const std::string line = std::string(32, 'A') + std::string(32000, 'b') +
                             std::string(800, ' ') + std::string(1000, 'c');
    const std::string longLine = Crlf({"Path: \\A\\", "x", "y", "z", line, "--"});
    EXPECT_EQ(FailureNumber([&] { run.Convert(longLine); }), 5);
  }
}

// Lines past the text limit: 5 wherever their text is taken, nothing where
// the line is skipped or only cut; long runs of blanks that trimming removes
// count for nothing.
TEST(ConvertIndexMemoryTest, LongLinesFailOnlyWhereTheirTextIsTaken) {
  const std::string huge(200000, 'x');
  const std::string blanks(100000, ' ');
  const std::string head = "Path: \\A\\\r\nx\r\ny\r\nz\r\n";
  const std::string file = "F.ZIP" + std::string(27, ' ');  // description at 33
  const struct {
    const char* label;
    std::string index;
    int failure;
    std::string written;  // after the header and PATH[1], when no failure
  } rows[] = {
      {"before the first path line", Crlf({huge}) + head + Crlf({"--"}), 0, ""},
      {"one of the three after a path line", Crlf({"Path: \\A\\", "x", huge, "z", "--"}), 0, ""},
      {"a section end", head + Crlf({"--" + huge}), 0, ""},
      {"a continuation of no entry", head + Crlf({"  " + huge, "--"}), 0, ""},
      {"a line of blanks", head + Crlf({blanks + blanks, "--"}), 0, ""},
      {"path line between long blank runs",
       Crlf({blanks + "Path: \\A\\" + blanks, "x", "y", "z", "--"}), 0, ""},
      {"file line whose description follows a long blank run",
       head + Crlf({"F.ZIP" + blanks + "Text" + blanks, "--"}), 0,
       Crlf({"#DESC: Text", "F.ZIP" + std::string(17, ' ')})},
      {"continuation between long blank runs",
       head + Crlf({"F.ZIP", blanks + "more" + blanks, "--"}), 0, Crlf({"#DESC:  more", "F.ZIP"})},
      {"description at the limit", head + Crlf({file + std::string(32760, 'd'), "--"}), 0,
       Crlf({"#DESC: " + std::string(32760, 'd'), file.substr(0, 22)})},
      {"description one past the limit", head + Crlf({file + std::string(32761, 'd'), "--"}), 5,
       ""},
      {"long file line", head + Crlf({file + huge, "--"}), 5, ""},
      {"long file line of blank runs",
       head + Crlf({file + "d" + blanks + "d" + blanks + "d", "--"}), 5, ""},
      {"long continuation", head + Crlf({"F.ZIP", "  " + huge, "--"}), 5, ""},
      {"long path line", Crlf({"Path: \\" + huge, "x", "y", "z", "--"}), 5, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    MemoryRun run;
    EXPECT_EQ(FailureNumber([&] { run.Convert(row.index); }), row.failure);
    if (row.failure == 0) {
      EXPECT_EQ(run.Output(), kHeaderAndPath + row.written);
    }
  }
  // A path line is written up to the text limit: 11 bytes of
  // "PATH[1]: F:" and 32,756 of the path.
  for (const auto& [extra, failure] : {std::pair{0, 0}, std::pair{1, 5}}) {
    SCOPED_TRACE(extra ? "path one past the limit" : "path at the limit");
    MemoryRun run;
    const std::string path = "\\" + std::string(32755 + extra, 'p');
    const std::string index = Crlf({"Path: " + path + "\\", "x", "y", "z"});
    EXPECT_EQ(FailureNumber([&] { run.Convert(index); }), failure);
    EXPECT_EQ(run.counters.linesRead, failure ? 1 : 4);
    if (failure == 0) {
      EXPECT_TRUE(run.Output().ends_with("PATH[1]: F:" + path + "\r\n"));
    }
  }
}

TEST(ConvertIndexMemoryTest, NoStorageLeftIsFailureFourteen) {
  struct Notice : RecordingNotice {
    void NoticeProgress(std::int64_t) override { throw std::bad_alloc(); }
  } notice;
  MemoryRun run;
  EXPECT_EQ(FailureNumber([&] {
              run.Convert(Crlf({"Path: \\A\\", "x", "y", "z", "F.ZIP"}), notice);
            }),
            14);
  EXPECT_EQ(run.Output(), kHeaderAndPath);
}

// Reading lines and building entries reuse their buffers: allocations grow
// with the length of the longest line, not with the number of lines.
TEST(ConvertIndexMemoryTest, LinesAndEntriesAllocateNothingEach) {
  std::string index;
  for (int s = 0; s < 100; ++s) {
    index.append("Path: \\S").append(std::to_string(s)).append("\\\r\n");
    index += Crlf({"x", "y", "z"});
    for (int f = 0; f < 100; ++f) {
      index.append("F").append(std::to_string(f)).append(".ZIP 1234 Text\r\n");
      index += Crlf({"                                more text", "  | last"});
    }
    index += Crlf({"--"});
  }
  MemoryRun run;
  struct QuietNotice : ProgressNotice {
    void NoticeProgress(std::int64_t) override {}
  } notice;
  const long before = allocations;
  run.Convert(index, notice);
  const long made = allocations - before;
  EXPECT_EQ(run.counters.fileEntries, 10000);
  // The test host's own records of reads and writes grow by doubling.
  EXPECT_LT(made, 200) << "for " << run.counters.linesRead << " lines";
}

TEST(ConvertIndexMemoryTest, MillionLineIndexCountsPast16Bits) {
  // 50,000 sections of 20 lines: a path line, three skipped, 15 files, "--".
  constexpr int kSections = 50000;
  const std::string entry = "#DESC: \r\nF\r\n";
  std::string index;
  index.reserve(static_cast<std::size_t>(kSections) * 70);
  for (int s = 0; s < kSections; ++s) {
    index += "Path: \\S\\\r\nx\r\ny\r\nz\r\n";
    for (int f = 0; f < 15; ++f) index += "F\r\n";
    index += "--\r\n";
  }
  index += "after the last section\r\n";
  MemoryRun run;
  run.Convert(index);
  EXPECT_EQ(run.counters.linesRead, 1000001);
  EXPECT_EQ(run.counters.pathCount, kSections + 1);
  EXPECT_EQ(run.counters.fileEntries, 15 * kSections);
  EXPECT_EQ(run.counters.linesWritten, 7 + kSections + 2 * 15 * kSections);
  std::string lastSection = "PATH[50000]: F:\\S\r\n";
  for (int f = 0; f < 15; ++f) lastSection += entry;
  const std::string output = run.Output();
  EXPECT_TRUE(output.ends_with(lastSection));
  // The header's 109 bytes, path lines of 15 + digits bytes, the entries.
  const std::size_t pathBytes = 9 * 15 + 90 * 16 + 900 * 17 + 9000 * 18 + 40001 * 19;
  EXPECT_EQ(output.size(), 109 + pathBytes + entry.size() * 15 * kSections);
}

}  // namespace
}  // namespace tolvan
