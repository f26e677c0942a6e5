// End-to-end tests of the import file: whole when the report shows, never
// written into a file that the program's standard streams hold, and a FIFO
// written as any writer of a FIFO writes it; and the waits on a FIFO's other
// end, which take next to no processor time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e_fixture.h"
#include "kit/file_lines.h"

namespace tolvan {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The reader of a FIFO on a thread of its own: it opens the FIFO, waiting
// for a writer as any reader does, and reads until the end of the data, or
// until it holds `keep` bytes, and closes it.
class FifoReader {
 public:
  explicit FifoReader(fs::path path, std::size_t keep = std::string::npos)
      : path_(std::move(path)) {
    thread_ = std::thread([this, keep] {
      const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return;
      char buffer[4096];
      for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        std::lock_guard<std::mutex> hold(mutex_);
        received_.append(buffer, static_cast<std::size_t>(got));
        if (received_.size() >= keep) break;
      }
      ::close(fd);
      std::lock_guard<std::mutex> hold(mutex_);
      done_ = true;
    });
  }
  ~FifoReader() {
    // A reader still waiting for its writer gets one that sends nothing.
    const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
    thread_.join();
  }

  std::string Received() {
    std::lock_guard<std::mutex> hold(mutex_);
    return received_;
  }
  // Waits up to `timeout` for the reader to have closed the FIFO.
  bool WaitDone(milliseconds timeout = milliseconds(kTimeoutMs)) {
    for (const auto end = Clock::now() + timeout; Clock::now() < end;) {
      {
        std::lock_guard<std::mutex> hold(mutex_);
        if (done_) return true;
      }
      std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
  }

 private:
  fs::path path_;
  std::mutex mutex_;
  std::string received_;
  bool done_ = false;
  std::thread thread_;
};

// Opens the other end of a FIFO without waiting, once the run has its own
// end open: -1 when that has not happened within the tests' deadline.
int OpenOnceTheRunHasIt(const fs::path& fifo, int flags) {
  for (const auto end = Clock::now() + milliseconds(kTimeoutMs); Clock::now() < end;) {
    const int fd = ::open(fifo.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != ENXIO) return fd;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return -1;
}

class ImportFileE2eTest : public E2eTest {
 protected:
  fs::path Output() const { return run() / "F.DIR"; }

  // A run whose import file F.DIR is a FIFO that no reader has opened: it
  // shows its progress rows and waits.
  void StartWaitingForAReader() {
    ASSERT_EQ(::mkfifo(Output().c_str(), 0600), 0);
    ASSERT_TRUE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(TypeAnswers());
    ASSERT_TRUE(session_->WaitForText(9, "Line: 0")) << session_->ScreenText();
    // It tries the open again and again, asleep in between.
    ASSERT_TRUE(session_->WaitForScreen([&] { return session_->child().WaitsInAPoll(); }))
        << session_->ScreenText();
    ASSERT_FALSE(session_->AnyRowHas("Finished")) << session_->ScreenText();
  }
};

// The report tells of a file that is whole: every line is in it at the
// report's pause, and stays there when the run is killed there.
TEST_F(ImportFileE2eTest, ImportFileIsWholeAtTheReport) {
  ASSERT_TRUE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(TypeAnswers());
  ASSERT_TRUE(session_->WaitForText(kReportPauseRow, kPause)) << session_->ScreenText();
  ASSERT_EQ(session_->RowText(9), "Finished writing file 'F.DIR'");
  const std::string expected = FileBytes(kExpectedSample);
  ASSERT_GT(expected.size() % 512, 0u);  // a last block only part-filled
  EXPECT_EQ(FileBytes(Output()).size(), expected.size());

  session_->Kill(SIGKILL);
  EXPECT_EQ(session_->WaitExit(), ExitResult::Signal(SIGKILL));
  EXPECT_TRUE(FileBytes(Output()) == expected) << FileBytes(Output()).size() << " bytes";
}

// The last block that does not fit fails when it is written before the
// report, but the failure is shown at the closing, as if the block had been
// written there: the report, then "Error 61" and the end sequence again.
TEST_F(ImportFileE2eTest, FileSizeLimitFailsTheLastBlockAtTheClosing) {
  const std::string expected = FileBytes(kExpectedSample);
  ASSERT_GT(expected.size(), 5u * 512);
  // dash counts the limit in 512-byte blocks: five whole blocks fit.
  ASSERT_TRUE(Start(Options({"/bin/sh", "-c", "ulimit -f 5 && exec \"$0\"", kProgram})));
  ASSERT_NO_FATAL_FAILURE(TypeAnswers());
  ASSERT_TRUE(session_->WaitForText(kReportPauseRow, kPause)) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(9), "Finished writing file 'F.DIR'");
  session_->Send("\r");
  ASSERT_TRUE(session_->WaitForText(11, kPause)) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(9), "Error 61") << session_->ScreenText();
  session_->Send("\r");
  ExpectCleanEnd(ExitResult::Exited(61));
  EXPECT_EQ(FileBytes(Output()), expected.substr(0, std::size_t{5} * 512));
}

// An import file that is the same file or FIFO as the program's standard
// input, output or error, by whatever name it is reached, is refused with
// "Error 55" before it is emptied. A device may be both.
TEST_F(ImportFileE2eTest, OutputThatIsAStandardStreamIsRefused) {
  struct Case {
    const char* name;
    const char* answer;
    std::string out = "log.txt";
    std::vector<std::string> env = {};
    int status = 55;
  };
  const Case cases[] = {
      {"standard output by its name", "LOG.TXT"},
      {"standard output by its descriptor", "P:\\1", "log.txt", {"TOLVAN_DRIVE_P=/proc/self/fd"}},
      {"standard output through a link", "LINK.DIR"},
      {"standard output a FIFO", "PIPE", "pipe"},
      {"standard error", "ERR.TXT"},
      {"standard input", "ANSWERS.TXT"},
      {"a device as both", "X:\\NULL", "/dev/null", {"TOLVAN_DRIVE_X=/dev"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder("tolvan-streams");
    fs::create_symlink("log.txt", folder / "link.dir");
    std::optional<FifoReader> reader;
    if (c.out == "pipe") {
      ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
      reader.emplace(folder / "pipe");
    }
    DetachedOptions options;
    options.input = AnswersWithOutput(c.answer);
    options.outName = c.out;
    options.env = c.env;
    const Detached result = RunDetached(folder.str(), options);
    EXPECT_EQ(result.status, c.status);
    if (c.answer == std::string("LOG.TXT")) {
      // Named as every failure of a channel's open is.
      EXPECT_EQ(result.err, "tolvan: Error 55: File already open (C:\\LOG.TXT)\n");
    }
    EXPECT_EQ(FileBytes(folder / "answers.txt"), *options.input);
    std::optional<std::string> transcript;
    if (reader) {
      EXPECT_TRUE(reader->WaitDone());
      transcript = reader->Received();
    } else if (c.out == "log.txt") {
      transcript = result.out;
    }
    if (transcript && c.status == 55) {
      // Nothing of it was emptied: the title is there, then the failure.
      EXPECT_NE(transcript->find(kTitle), std::string::npos) << *transcript;
      EXPECT_NE(transcript->find("Error 55"), std::string::npos) << *transcript;
    }
  }
}

// An import file that is a FIFO waits at its open for a reader, and the
// reader has every line at the report's pause; the FIFO stays one.
TEST_F(ImportFileE2eTest, FifoOutputWaitsForItsReader) {
  ASSERT_NO_FATAL_FAILURE(StartWaitingForAReader());
  FifoReader reader(Output());
  ASSERT_TRUE(session_->WaitForText(kReportPauseRow, kPause)) << session_->ScreenText();
  const std::string expected = FileBytes(kExpectedSample);
  for (const auto end = Clock::now() + milliseconds(kTimeoutMs);
       reader.Received().size() < expected.size() && Clock::now() < end;) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_EQ(reader.Received(), expected);
  session_->Send("\r");
  ExpectCleanEnd(ExitResult::Exited(0));
  EXPECT_TRUE(reader.WaitDone());  // the closing ended the data
  EXPECT_EQ(reader.Received(), expected);
  EXPECT_TRUE(fs::is_fifo(Output()));
}

// A termination signal ends the wait for a reader at once, by that signal.
TEST_F(ImportFileE2eTest, TerminationEndsTheWaitForAReader) {
  ASSERT_NO_FATAL_FAILURE(StartWaitingForAReader());
  const Clock::time_point sent = Clock::now();
  session_->Kill(SIGTERM);
  ExpectCleanEnd(ExitResult::Signal(SIGTERM));
  EXPECT_LT(session_->EndedAt() - sent, kAtOnce);
  EXPECT_TRUE(fs::is_fifo(Output()));
}

// A FIFO removed while the run waits for its reader can never have one:
// the open is refused as a missing file, and the dialogue begins again; a
// second conversion writes a file of its own by that name.
TEST_F(ImportFileE2eTest, FifoRemovedWhileWaitingForAReaderIsNotFound) {
  ASSERT_NO_FATAL_FAILURE(StartWaitingForAReader());
  ASSERT_TRUE(fs::remove(Output()));
  ASSERT_TRUE(WaitForPause(12)) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(11), "File not found.") << session_->ScreenText();
  session_->Send("\r");
  AcceptDefaults();
  ASSERT_TRUE(WaitForPause(kReportPauseRow)) << session_->ScreenText();
  session_->Send("\r");
  ExpectCleanEnd(ExitResult::Exited(0));
  EXPECT_EQ(FileBytes(Output()), FileBytes(kExpectedSample));
}

// A reader that goes away in the middle fails the next write as a refused
// one, "Error 75", which the run shows and ends with; no SIGPIPE ends it.
TEST_F(ImportFileE2eTest, ReaderThatGoesAwayIsARefusedWrite) {
  PutLongIndex(cd() / "00_INDEX.TXT");
  ASSERT_EQ(::mkfifo(Output().c_str(), 0600), 0);
  FifoReader reader(Output(), 100);
  ASSERT_TRUE(StartProgram(std::nullopt, cd()));
  ASSERT_NO_FATAL_FAILURE(TypeAnswers());
  ASSERT_TRUE(session_->WaitForText(13, kPause)) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(11), "Error 75") << session_->ScreenText();
  session_->Send("\r");
  ExpectCleanEnd(ExitResult::Exited(75));
  EXPECT_TRUE(reader.Received().starts_with(kDefaultImportHeader));
}

// A run that waits on a FIFO's other end sleeps: over a second of waiting
// it takes next to no processor time, whichever end it waits on.
TEST_F(ImportFileE2eTest, WaitsOnAFifoTakeNextToNoProcessorTime) {
  enum class Wait { kIndexOpen, kIndexRead, kOutputOpen, kOutputWrite };
  const struct {
    Wait wait;
    const char* name;
  } cases[] = {
      {Wait::kIndexOpen, "the index's open, for a writer"},
      {Wait::kIndexRead, "the index's read, for more bytes"},
      {Wait::kOutputOpen, "the import file's open, for a reader"},
      {Wait::kOutputWrite, "the import file's write, for its reader to read"},
  };
  const fs::path index = cd() / "00_INDEX.TXT";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(index);
    fs::remove(Output());
    const bool fifoIndex = c.wait == Wait::kIndexOpen || c.wait == Wait::kIndexRead;
    if (fifoIndex) {
      ASSERT_EQ(::mkfifo(index.c_str(), 0600), 0);
    } else {
      PutLongIndex(index);
      ASSERT_EQ(::mkfifo(Output().c_str(), 0600), 0);
    }
    // The FIFO's other end, when the test holds it: a reader that never
    // reads, so that the pipe fills, or a writer that stalls.
    int other = -1;
    if (c.wait == Wait::kOutputWrite) {
      other = ::open(Output().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(other, 0);
    }
    ASSERT_TRUE(StartProgram(AnswersWithOutput(""), cd()));
    ASSERT_TRUE(session_->WaitForText(9, "Line:")) << session_->ScreenText();
    if (c.wait == Wait::kIndexRead) {
      other = OpenOnceTheRunHasIt(index, O_WRONLY);
      ASSERT_GE(other, 0);
      const std::string part = SampleIndex().substr(0, 2000);
      ASSERT_EQ(::write(other, part.data(), part.size()), static_cast<ssize_t>(part.size()));
    }
    ASSERT_TRUE(session_->WaitForScreen([&] { return session_->child().WaitsInAPoll(); }))
        << session_->ScreenText();

    const long before = session_->ProcessorTimeMs();
    session_->Pump(1000);
    const long after = session_->ProcessorTimeMs();
    ASSERT_GE(before, 0);
    EXPECT_LT(after - before, 100) << "ms of processor time in a second's wait";
    ASSERT_TRUE(session_->Running()) << session_->ScreenText();
    session_->Kill(SIGTERM);
    EXPECT_EQ(session_->WaitExit(), ExitResult::Signal(SIGTERM));
    if (other >= 0) ::close(other);
  }
}

}  // namespace
}  // namespace tolvan
