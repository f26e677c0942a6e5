// Whole converter runs on the real file system, with the host made to fail
// one call as the system would for an errno value (the refusal
// RefusalFromErrno makes of it): the failure number and its message, the
// channels left open, the exit status, and the bytes the output file keeps.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "converter/program_flow.h"
#include "files/channels.h"
#include "files/posix_host.h"
#include "files/refusal.h"
#include "kit/fake_run.h"
#include "kit/files/fake_host.h"
#include "kit/temp_folder.h"

namespace tolvan {
namespace {

namespace fs = std::filesystem;
using Call = FakeHost::Call;

constexpr std::size_t kBlock = Channels::kBlockSize;
const char kPause[] = "Press <Return> when ready...";
const char kProcessing[] = "Processing file: F:\\00_Index.txt";
const std::vector<int> kNone;
const std::vector<int> kIndexOnly = {2};
const std::vector<int> kBoth = {2, 3};

// The index: sections of a path line, three lines skipped, four file lines
// and a "--" line, each section exactly one 512-byte block long, so a read
// refused at block k leaves sections 1 to k-1 converted whole.
constexpr int kSections = 12;
constexpr int kFilesPerSection = 4;
constexpr int kLinesPerSection = kFilesPerSection + 5;

std::string Section(int section) {
  const std::string s = std::to_string(section);
  std::vector<std::string> lines = {"PATH: \\DIR" + s + "\\", "",
                                    "Name         Size     Date      Description",
                                    "------------ -------- --------  -----------"};
  for (int file = 1; file <= kFilesPerSection; ++file) {
    const std::string f = std::to_string(file);
    lines.push_back(
        FileLine("F" + s + "_" + f + ".ZIP", s + f + "00", "file " + f + " of section " + s));
  }
  lines.emplace_back("--");
  // The last description grows until the section fills its block.
  lines[lines.size() - 2] += std::string(kBlock - Crlf(lines).size(), 'x');
  return Crlf(lines);
}

std::string Index() {
  std::string index;
  for (int section = 1; section <= kSections; ++section) index += Section(section);
  return index;
}

// The index line number of a section's path line.
int PathLineNumber(int section) { return 1 + (section - 1) * kLinesPerSection; }

std::string Line(int count) { return "           Line: " + std::to_string(count); }
std::string Error(int number) { return "Error " + std::to_string(number); }

// A run over a scratch folder: F: holds the index, C: (current) the output.
struct DiskRun {
  explicit DiskRun(const fs::path& root)
      : disk({{'C', (root / "c").string()}, {'F', (root / "f").string()}}, 'C') {}

  int Go() { return run.Go(); }

  PosixHost disk;
  FakeHost host{disk};
  HostRun run{host};
};

class InjectedFaultTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(root_ / "c");
    fs::create_directory(root_ / "f");
    ASSERT_NO_FATAL_FAILURE(CleanRun(Index()));

    // The fixture reaches the cases below: several blocks, a last one that
    // is part-filled when the channel is closed, and the last full block
    // written before the index ends (a write failure in the final write is
    // not dispatched).
    ASSERT_EQ(reads_, kSections + 1);
    ASSERT_GE(clean_.size(), 8 * kBlock);
    ASSERT_EQ(writes_, static_cast<int>(clean_.size() / kBlock) + 1);
    ASSERT_GE(FinalWriteStart(), clean_.size() / kBlock * kBlock);
  }
  // Puts the index in place and converts it without a fault: the output,
  // and the reads and writes it took.
  void CleanRun(const std::string& index) {
    std::ofstream(root_ / "f" / "00_INDEX.TXT", std::ios::binary) << index;
    DiskRun clean(root_);
    clean.run.Returns(13);
    ASSERT_EQ(clean.Go(), kExitNormal);
    clean_ = Output();
    reads_ = clean.host.calls(Call::kRead);
    writes_ = clean.host.calls(Call::kWrite);
    fs::remove(OutputPath());
  }

  fs::path OutputPath() const { return root_ / "c" / "F.DIR"; }
  // Where the entry written when the index ends starts in the clean output.
  std::size_t FinalWriteStart() const { return clean_.rfind("\r\n#DESC: ", clean_.size() - 3) + 2; }
  std::string Output() const { return FileBytes(OutputPath()); }

  // The count row 9 shows when the line that fills output block `block`
  // fails: that of the last path line before it in the output.
  int CountAtBlock(int block) const {
    const std::size_t edge = block * kBlock;
    int sections = 0;
    for (std::size_t start = 0, end;; start = end) {
      end = clean_.find("\r\n", start) + 2;
      if (end >= edge) break;
      if (clean_.compare(start, 5, "PATH[") == 0 && clean_.compare(start, 7, "PATH[0]") != 0) {
        ++sections;
      }
    }
    return sections == 0 ? 0 : PathLineNumber(sections);
  }

  struct WriteCase {
    const char* name;
    int call;
    int error;
    std::size_t taken;  // bytes of the failing write that reach the file
    int number;
    const std::vector<int>& openAfter;  // when the failure is shown
  };

  // A write failure during the conversion ends it with "Error" and the
  // number; at the close (the last call) it comes after the report, and the
  // end sequence runs again. The file holds every block before the failing
  // one and the bytes the failing write took.
  void ExpectWriteFault(const WriteCase& c) {
    SCOPED_TRACE(c.name);
    DiskRun r(root_);
    r.host.Refuse(Call::kWrite, RefusalFromErrno(c.error), c.call, c.taken);
    const bool atClose = c.call == writes_;
    r.run.Returns(12).Wait().Returns(1);
    if (atClose) r.run.Wait().Returns(1);
    EXPECT_EQ(r.Go(), c.number);

    ASSERT_EQ(r.run.waits.size(), atClose ? 2u : 1u);
    if (atClose) {
      EXPECT_EQ(r.run.waits[0][9], "Finished writing file 'F.DIR'");
      EXPECT_EQ(r.run.openAtWaits[0], kBoth);
      ExpectRows(r.run.waits[1], 8, {"", Error(c.number), "", kPause, ""});
    } else {
      ExpectRows(r.run.waits[0], 8,
                 {kProcessing, Line(CountAtBlock(c.call)), "", Error(c.number), "", kPause});
    }
    EXPECT_EQ(r.run.openAtWaits.back(), c.openAfter);
    EXPECT_EQ(Output(), clean_.substr(0, (c.call - 1) * kBlock + c.taken));
    EXPECT_EQ(r.host.openFiles(), 0);
    EXPECT_EQ(r.run.keys.keysLeft(), 0u);
  }

  const TempFolder scratch_{"injected-fault"};
  const fs::path root_ = scratch_.path();
  std::string clean_;
  int reads_ = 0;
  int writes_ = 0;
};

TEST_F(InjectedFaultTest, RefusedOpens) {
  // Each errno of the refusal table, for the index and for the output. Only
  // 53 leads back to the questions; the second pass then runs clean.
  struct Case {
    const char* name;
    int error;
    int index;
    int output;
  };
  const Case cases[] = {
      {"ENOENT", ENOENT, 53, 53},
      {"ENOTDIR", ENOTDIR, 76, 76},
      {"EMFILE", EMFILE, 67, 67},
      {"ENFILE", ENFILE, 67, 67},
      {"EACCES", EACCES, 75, 75},
      {"EPERM", EPERM, 75, 75},
      {"EISDIR", EISDIR, 75, 75},
      {"EROFS", EROFS, 75, 70},
      {"ETXTBSY", ETXTBSY, 70, 67},
      {"EAGAIN", EAGAIN, 70, 67},
      {"EBUSY", EBUSY, 70, 67},
      {"EIO", EIO, 75, 71},
      {"ENXIO", ENXIO, 75, 71},
      {"ENODEV", ENODEV, 75, 71},
      {"ENOMEDIUM", ENOMEDIUM, 75, 71},
      {"ENOSPC", ENOSPC, 75, 67},
      {"EDQUOT", EDQUOT, 75, 67},
      {"EFBIG", EFBIG, 75, 67},
      {"ELOOP (any other)", ELOOP, 75, 67},
  };
  const std::string previous = "an earlier import file\r\n";
  for (const Case& c : cases) {
    for (const Call open : {Call::kOpenForReading, Call::kCreateForWriting}) {
      const bool index = open == Call::kOpenForReading;
      const int number = index ? c.index : c.output;
      SCOPED_TRACE(std::string(c.name) + (index ? " opening the index" : " opening the output"));
      std::ofstream(OutputPath(), std::ios::binary) << previous;
      DiskRun r(root_);
      r.host.Refuse(open, RefusalFromErrno(c.error));
      r.run.Returns(12).Wait().Returns(1);
      if (number == 53) r.run.Returns(11).Wait().Returns(1);
      // After a restart the second pass ends normally.
      EXPECT_EQ(r.Go(), number == 53 ? kExitNormal : number);

      ASSERT_EQ(r.run.waits.size(), number == 53 ? 2u : 1u);
      if (number == 53) {
        ExpectRows(r.run.waits[0], 8, {kProcessing, Line(0), "", "File not found.", kPause, ""});
        EXPECT_EQ(r.run.waits[1][9], "Finished writing file 'F.DIR'");
        EXPECT_EQ(Output(), clean_);
      } else {
        ExpectRows(r.run.waits[0], 8, {kProcessing, Line(0), "", Error(number), "", kPause});
        EXPECT_EQ(Output(), previous) << "a refused open empties nothing";
      }
      EXPECT_EQ(r.run.openAtWaits[0], index ? kNone : kIndexOnly);
      EXPECT_EQ(r.host.openFiles(), 0);
      EXPECT_EQ(r.run.keys.keysLeft(), 0u);
    }
  }
}

TEST_F(InjectedFaultTest, ShortWrites) {
  // The medium fills during the write of a block: the channel is released
  // at once.
  const WriteCase cases[] = {
      {"first block, ENOSPC", 1, ENOSPC, 100, 61, kIndexOnly},
      {"middle block, EDQUOT", writes_ / 2, EDQUOT, 0, 61, kIndexOnly},
      {"last full block, EFBIG", writes_ - 1, EFBIG, kBlock - 1, 61, kIndexOnly},
      {"the rest at the close, ENOSPC", writes_, ENOSPC, 10, 61, kIndexOnly},
  };
  for (const WriteCase& c : cases) ExpectWriteFault(c);
}

TEST_F(InjectedFaultTest, ShortWriteInTheFinalWriteEndsTheRunUnhandled) {
  // An index that ends after a file line: its entry, written when the index
  // ends, fills the first block. A failure there reaches no dispatch.
  const std::string description(100, 'd');
  ASSERT_NO_FATAL_FAILURE(
      CleanRun(Crlf({"PATH: \\OS2\\", "", "", "", FileLine("A.ZIP", "1", description),
                     FileLine("B.ZIP", "2", description), FileLine("C.ZIP", "3", description)})));
  ASSERT_LT(FinalWriteStart(), kBlock);
  ASSERT_GE(clean_.size(), kBlock);

  DiskRun r(root_);
  r.host.Refuse(Call::kWrite, RefusalFromErrno(ENOSPC), 1, 200);
  r.run.Returns(12);
  EXPECT_EQ(r.Go(), kExitUnhandled);

  const ScreenRows shown = r.run.Rows();
  ExpectRows(shown, 8, {kProcessing, Line(1), ""});
  EXPECT_TRUE(std::regex_match(shown[11],
                               std::regex("Disk full in line No line number in module TOLVAN   at "
                                          "address [0-9A-F]{4}:[0-9A-F]{4}")))
      << shown[11];
  EXPECT_TRUE(r.run.OpenChannels().empty());
  EXPECT_EQ(Output(), clean_.substr(0, 200));
  EXPECT_EQ(r.host.openFiles(), 0);
}

TEST_F(InjectedFaultTest, RefusedWrites) {
  // A refused write keeps the channel open; the rest of the lost block is
  // not written again when it closes.
  const WriteCase cases[] = {
      {"first block, EIO", 1, EIO, 0, 75, kBoth},
      {"middle block, EAGAIN", writes_ / 2, EAGAIN, 0, 70, kBoth},
      {"a later block, EIO after 300 bytes", writes_ - 2, EIO, 300, 75, kBoth},
      {"the rest at the close, EACCES", writes_, EACCES, 0, 75, kIndexOnly},
  };
  for (const WriteCase& c : cases) ExpectWriteFault(c);
}

TEST_F(InjectedFaultTest, FailingCloses) {
  // The output is closed first; a failure releases that channel, shows
  // "Error" and the number, and the end sequence runs again for the rest.
  // Everything written before the close stays in the file.
  struct Case {
    const char* name;
    Call close;
    int error;
    int number;
    const std::vector<int>& openAfter;
  };
  const Case cases[] = {
      {"output, EIO", Call::kCloseForWriting, EIO, 75, kIndexOnly},
      {"output, ENOSPC", Call::kCloseForWriting, ENOSPC, 61, kIndexOnly},
      {"output, EDQUOT", Call::kCloseForWriting, EDQUOT, 61, kIndexOnly},
      {"index, EIO", Call::kCloseForReading, EIO, 75, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiskRun r(root_);
    r.host.Refuse(c.close, RefusalFromErrno(c.error));
    r.run.Returns(12).Wait().Returns(1).Wait().Returns(1);
    EXPECT_EQ(r.Go(), c.number);

    ASSERT_EQ(r.run.waits.size(), 2u);
    EXPECT_EQ(r.run.waits[0][9], "Finished writing file 'F.DIR'");
    ExpectRows(r.run.waits[1], 8, {"", Error(c.number), "", kPause, ""});
    EXPECT_EQ(r.run.openAtWaits[1], c.openAfter);
    EXPECT_EQ(Output(), clean_);
    EXPECT_EQ(r.host.openFiles(), 0);
    EXPECT_EQ(r.run.keys.keysLeft(), 0u);
  }
}

TEST_F(InjectedFaultTest, ReadErrorsInTheIndex) {
  // A read refused at block k ends the conversion after section k-1 with
  // both channels open; the lines converted so far reach the file when the
  // end sequence closes it.
  struct Case {
    const char* name;
    int block;
    int error;
    int number;
  };
  const Case cases[] = {
      {"second block, EIO", 2, EIO, 75},
      {"middle block, EAGAIN", kSections / 2, EAGAIN, 70},
      {"last block, ENXIO", kSections, ENXIO, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiskRun r(root_);
    r.host.Refuse(Call::kRead, RefusalFromErrno(c.error), c.block);
    r.run.Returns(12).Wait().Returns(1);
    EXPECT_EQ(r.Go(), c.number);

    ASSERT_EQ(r.run.waits.size(), 1u);
    ExpectRows(r.run.waits[0], 8,
               {kProcessing, Line(PathLineNumber(c.block - 1)), "", Error(c.number), "", kPause});
    EXPECT_EQ(r.run.openAtWaits[0], kBoth);
    const std::size_t nextSection = clean_.find("PATH[" + std::to_string(c.block) + "]: ");
    ASSERT_NE(nextSection, std::string::npos);
    EXPECT_EQ(Output(), clean_.substr(0, nextSection));
    EXPECT_EQ(r.host.openFiles(), 0);
  }
}

}  // namespace
}  // namespace tolvan
