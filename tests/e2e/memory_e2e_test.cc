// End-to-end tests of the program on hostile indexes: flat memory on a large
// one, termination in the middle of an endless read and part-way through a
// long index, and a file-size limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e_fixture.h"
#include "kit/file_lines.h"

namespace tolvan {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const auto& kHeader = kDefaultImportHeader;

class HostileIndexTest : public E2eTest {
 protected:
  // Peak resident set of a whole run with default answers, in KiB.
  long PeakKib(int timeoutMs, int status = 0) {
    if (!StartProgram(Returns(kWholeRun), cd())) return -1;
    ExpectCleanEnd(ExitResult::Exited(status), timeoutMs);
    return session_->ChildUsage() ? session_->ChildUsage()->ru_maxrss : -1;
  }
};

// Appends `count` copies of `bytes` to the file.
void Repeat(std::FILE* out, const std::string& bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::fwrite(bytes.data(), 1, bytes.size(), out);
  }
}

TEST_F(HostileIndexTest, MemoryStaysFlatOnALargeIndex) {
#ifdef TOLVAN_SANITIZED
  GTEST_SKIP() << "the sanitizers' allocator holds freed memory back, so its "
                  "peak says nothing of the program's";
#endif
  fs::copy_file(fs::path(kSampleDir) / "00_Index.txt", cd() / "00_INDEX.TXT");
  const long small = PeakKib(kTimeoutMs);
  ASSERT_GT(small, 0);

  // About 300 MB: sections of file lines with continuations, a 64 MB line
  // among those a path line skips, 32 MB of NUL bytes, and a file line of
  // 100 KB whose description fails the run with 5.
  std::FILE* out = std::fopen((cd() / "00_INDEX.TXT").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  const std::string section =
      "Path: \\OS2\\UTIL\\\r\n\r\nFilename Size Date Description\r\n"
      "=====\r\n" +
      std::string(
          "F0000001.ZIP    123456 01-02-96 A utility for the "
          "Presentation Manager\r\n"
          "                                continued here\r\n"
          "                                | and here\r\n") +
      "--------\r\n\r\n";
  Repeat(out, section, (200u << 20) / section.size());
  Repeat(out, "Path: \\BIG\r\nx\r\n", 1);
  Repeat(out, std::string(1 << 20, 'y'), 64);
  Repeat(out, "\r\nz\r\n", 1);
  Repeat(out, std::string(1 << 20, '\0'), 32);
  Repeat(out, "\r\n", 1);
  Repeat(out, "FILE.ZIP 1 01-01-96 " + std::string(100000, 'd') + "\r\n", 1);
  std::fclose(out);
  const long large = PeakKib(20000, 5);
  // Read to the last line, which leaves no entry.
  const std::string output = RunFile();
  EXPECT_TRUE(output.ends_with("\r\nPATH[" + std::to_string(1 + (200u << 20) / section.size()) +
                               "]: F:\\BIG\r\n"))
      << output.substr(output.size() - std::min<std::size_t>(output.size(), 200));
  EXPECT_LE(large, small + 1024) << "small " << small << " KiB";
}

// The signal is noticed within a fraction of a second, however long the
// line being read; the output holds what was written, flushed at the close.
// A named pipe that never ends its one line: a thread keeps it full.
class EndlessPipe {
 public:
  explicit EndlessPipe(const fs::path& path) : path_(path) {
    if (mkfifo(path.c_str(), 0600) != 0) return;
    // Held open for reading and writing, so that opening it never waits.
    fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) return;
    feed_ = std::thread([this] {
      const std::string block(4096, 'x');
      while (!stop_ && write(fd_, block.data(), block.size()) > 0) {
      }
    });
  }
  ~EndlessPipe() {
    if (fd_ < 0) return;
    stop_ = true;
    // Room in the pipe lets the last write return.
    const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    char drain[4096];
    while (reader >= 0 && read(reader, drain, sizeof drain) > 0) {
    }
    feed_.join();
    if (reader >= 0) close(reader);
    close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  fs::path path_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread feed_;
};

// The signal is noticed within a fraction of a second, however long the
// line being read; the output holds what was written, flushed at the close.
TEST_F(HostileIndexTest, TerminationEndsAnEndlessRead) {
  EndlessPipe pipe(cd() / "00_INDEX.TXT");
  ASSERT_TRUE(pipe.ok());
  struct Case {
    const char* name;
    std::string drive;
    int signal;
  } cases[] = {
      {"one endless line, SIGTERM", "", SIGTERM},
      {"endless NUL bytes, SIGHUP", "/dev", SIGHUP},
  };
  if (!fs::exists("/dev/zero")) cases[1].drive.clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(run() / "F.DIR");
    // The title's pause and the first question, the index, the rest.
    std::string answers = Returns(2);
    if (!c.drive.empty()) answers += "F:\\ZERO\r\n";
    answers += Returns(kQuestions);
    ASSERT_TRUE(StartProgram(answers, c.drive.empty() ? cd() : fs::path(c.drive)));
    // The conversion has begun, and the run has been reading the line for a
    // tenth of a second of its processor time.
    ASSERT_TRUE(session_->WaitForText(9, "Line: 0")) << session_->ScreenText();
    const long reading = session_->ProcessorTimeMs();
    ASSERT_TRUE(session_->WaitForScreen([&] {
      return session_->ProcessorTimeMs() >= reading + 100;
    })) << session_->ScreenText();
    const Clock::time_point sent = Clock::now();
    session_->Kill(c.signal);
    ExpectCleanEnd(ExitResult::Signal(c.signal), 2000);
    EXPECT_LT(session_->EndedAt() - sent, kAtOnce);
    EXPECT_EQ(session_->RowText(9), kNoLineYet);
    EXPECT_EQ(RunFile(), kHeader);
  }
}

// A termination part-way through a long index, whose blocks are read ahead
// on a thread of their own: the run dies by the signal, and the output holds
// the lines converted until then, each whole and as a whole run writes them.
TEST_F(HostileIndexTest, TerminationPartWayThroughALongIndex) {
  const std::string section =
      "Path: \\OS2\\UTIL\\\r\n\r\nFilename Size Date Description\r\n=====\r\n"
      "F0000001.ZIP    123456 01-02-96 A utility\r\n"
      "                                continued here\r\n"
      "--------\r\n\r\n";
  const std::size_t sections = (100u << 20) / section.size();
  std::FILE* out = std::fopen((cd() / "00_INDEX.TXT").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  Repeat(out, section, sections);
  std::fclose(out);
  std::string whole = kHeader;
  for (std::size_t i = 1; i <= sections; ++i) {
    whole += "PATH[" + std::to_string(i) +
             "]: F:\\OS2\\UTIL\r\n#DESC: A utility continued here\r\n"
             "F0000001.ZIP    123456\r\n";
  }

  ASSERT_TRUE(StartProgram(Returns(kWholeRun), cd()));
  ASSERT_TRUE(WaitForLinesConverted()) << session_->ScreenText();
  session_->Kill(SIGTERM);
  ExpectCleanEnd(ExitResult::Signal(SIGTERM), 2000);
  const std::string output = RunFile();
  EXPECT_GT(output.size(), sizeof kHeader);
  EXPECT_LT(output.size(), whole.size());
  EXPECT_TRUE(output.ends_with("\r\n"));
  EXPECT_TRUE(whole.starts_with(output))
      << output.substr(output.size() - std::min<std::size_t>(output.size(), 200));
}

// Under a file-size limit a write meets EFBIG: failure 61 as on a full
// disk, the blocks within the limit in the file, the terminal restored.
TEST_F(HostileIndexTest, FileSizeLimitIsADiskFull) {
  fs::copy_file(fs::path(kSampleDir) / "00_Index.txt", cd() / "00_INDEX.TXT");
  // dash counts the limit in 512-byte blocks: 1,024 bytes.
  ASSERT_TRUE(Start(Options({"/bin/sh", "-c", "ulimit -f 2 && exec \"$0\"", kProgram}, cd())));
  ASSERT_NO_FATAL_FAILURE(TypeAnswers());
  ASSERT_TRUE(session_->WaitForText(13, kPause)) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(11), "Error 61") << session_->ScreenText();
  session_->Send("\r");
  ExpectCleanEnd(ExitResult::Exited(61));
  const std::string expected = FileBytes(kExpectedSample);
  const std::string written = RunFile();
  ASSERT_GT(expected.size(), 1024u);
  EXPECT_TRUE(written == expected.substr(0, 1024)) << written.size() << " bytes written";
}

}  // namespace
}  // namespace tolvan
