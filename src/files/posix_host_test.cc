// Tests of the file layer on this machine's file system, in a scratch folder.
#include "files/posix_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "base/failure.h"
#include "base/signals.h"
#include "files/channels.h"
#include "kit/failure_number.h"
#include "kit/temp_folder.h"

namespace tolvan {
namespace {

namespace fs = std::filesystem;

std::string ReadText(Channels& channels, int channel) {
  InputLine line;
  channels.ReadLine(channel, line);
  return std::string(line.text);
}

class PosixHostTest : public testing::Test {
 protected:
  void Put(const fs::path& relative, const std::string& bytes) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }
  std::string Get(const fs::path& relative) { return FileBytes(root_ / relative); }
  // C: is the scratch folder, X: is /dev, M: a folder that is missing and
  // R: a regular file.
  PosixHost Host() {
    Put("plain", "");
    return PosixHost({{'C', root_.string()},
                      {'X', "/dev"},
                      {'M', (root_ / "missing").string()},
                      {'R', (root_ / "plain").string()}},
                     'C');
  }

  const TempFolder scratch_{"posix-host"};
  const fs::path root_ = scratch_.path();
};

TEST_F(PosixHostTest, OpenFailures) {
  Put("Folder/inside.txt", "A\r\n");
  Put("file.txt", "A\r\n");
  PosixHost host = Host();
  Channels channels(host);
  const struct {
    const char* name;
    int input;
    int output;
  } rows[] = {
      {"Q:\\X.TXT", 68, 68},      // no mapping
      {"M:\\X.TXT", 68, 68},      // mapped folder is missing
      {"R:\\X.TXT", 68, 68},      // mapped to a file
      {"C:\\NOFILE.TXT", 53, 0},  // output creates it
      {"C:\\NODIR\\X.TXT", 76, 76},
      {"C:\\FILE.TXT\\X.TXT", 76, 76},  // a file where a folder should be
      {"C:\\FOLDER", 75, 75},           // a folder of that name
      {"C:\\FOLDER\\", 75, 75},
      {"C:\\", 75, 75},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FailureNumber([&] { channels.OpenInput(2, row.name); }), row.input);
    EXPECT_EQ(FailureNumber([&] { channels.OpenOutput(3, row.name); }), row.output);
    channels.CloseAll();
  }
  EXPECT_TRUE(fs::is_directory(root_ / "Folder"));
  EXPECT_FALSE(fs::exists(root_ / "NODIR"));
  EXPECT_EQ(Get("file.txt"), "A\r\n");
}

TEST_F(PosixHostTest, ReadOnlyTargetIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not refuse root";
  Put("locked.dir", "kept");
  fs::permissions(root_ / "locked.dir", fs::perms::owner_read);
  PosixHost host = Host();
  Channels channels(host);
  EXPECT_EQ(FailureNumber([&] { channels.OpenOutput(3, "LOCKED.DIR"); }), 75);
  EXPECT_EQ(Get("locked.dir"), "kept");
}

// An output that is a FIFO whose reader goes away fails the write that
// follows with 75.
TEST_F(PosixHostTest, FifoOutputWhoseReaderWentFailsTheWrite) {
  ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
  PosixHost host = Host();
  Channels channels(host);
  // SIGPIPE ignored, as the program has it.
  struct sigaction ignore {};
  struct sigaction saved {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &saved);
  const int gone = ::open((root_ / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(gone, 0);
  channels.OpenOutput(3, "C:\\FIFO");
  ::close(gone);
  channels.WriteLine(3, "lost");
  EXPECT_EQ(FailureNumber([&] { channels.CloseChannels({3}); }), 75);
  ::sigaction(SIGPIPE, &saved, nullptr);
}

TEST_F(PosixHostTest, FullDeviceFailsTheWriteThatFillsABlock) {
  PosixHost host = Host();
  Channels channels(host);
  channels.OpenOutput(3, "X:\\FULL");
  for (int i = 0; i < 5; ++i) channels.WriteLine(3, std::string(98, 'x'));
  EXPECT_EQ(FailureNumber([&] { channels.WriteLine(3, std::string(98, 'x')); }), 61);
  EXPECT_FALSE(channels.IsOpen(3));
}

// 1,025 bytes: two whole blocks while writing, and the closing writes the
// last byte, the LF of the empty last line, alone.
TEST_F(PosixHostTest, LastWriteOfOneByteReachesTheFile) {
  PosixHost host = Host();
  Channels channels(host);
  channels.OpenOutput(3, "C:\\OUT.DIR");
  channels.WriteLine(3, std::string(1021, 'x'));
  channels.WriteLine(3, "");
  EXPECT_EQ(Get("OUT.DIR").size(), 2 * Channels::kBlockSize);
  channels.CloseChannels({3});
  EXPECT_EQ(Get("OUT.DIR"), std::string(1021, 'x') + "\r\n\r\n");
}

// A long file is read ahead once it has been read in blocks for a while; a
// read of another size ends the reading ahead and takes up from where the
// reader stands, and a last block of one byte is read as any other. Closing
// in the middle ends the thread.
TEST_F(PosixHostTest, LongFileReadsWholeWhateverTheReadSizes) {
  std::string bytes(300'000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(i % 253);
  }
  Put("LONG.TXT", bytes);
  Put("ONEMORE.TXT", bytes.substr(0, 40 * 512 + 1));
  PosixHost host = Host();
  const struct {
    const char* name;
    int sizeChangesAt;
  } cases[] = {{"LONG.TXT", 40}, {"LONG.TXT", 2000}, {"ONEMORE.TXT", 2000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.sizeChangesAt);
    const int sizeChangesAt = c.sizeChangesAt;
    const std::string whole = Get(c.name);
    std::unique_ptr<HostFile> file = host.OpenForReading(std::string("C:\\") + c.name);
    std::string got;
    char block[512];
    for (int read = 0;; ++read) {
      const std::size_t size = read == sizeChangesAt ? 100 : 512;
      const std::size_t n = file->Read(block, size);
      if (n == 0) break;
      got.append(block, n);
    }
    EXPECT_TRUE(got == whole) << got.size();
    file->Close();
  }
  std::unique_ptr<HostFile> file = host.OpenForReading("C:\\LONG.TXT");
  char block[512];
  for (int read = 0; read < 100; ++read) ASSERT_EQ(file->Read(block, 512), 512u);
  EXPECT_EQ(std::string(block, 512), bytes.substr(std::size_t{99} * 512, 512));
  file->Close();
}

// The threads of this process.
int ThreadCount() {
  return static_cast<int>(
      std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// A long file is read ahead on a thread only where the reader may run on
// more than one processor: on one, the thread's reads would only take turns
// with the reader's work.
TEST_F(PosixHostTest, ReadsAheadOnlyBesideAnotherProcessor) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  // Longer than the blocks read ahead can hold: the thread waits for room.
  Put("LONG.TXT", std::string(std::size_t{1000} * 512, 'x'));
  PosixHost host = Host();
  for (const bool several : {false, true}) {
    SCOPED_TRACE(several ? "several processors" : "one processor");
    if (several && CPU_COUNT(&all) < 2) continue;
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, several ? &all : &one), 0);
    std::unique_ptr<HostFile> file = host.OpenForReading("C:\\LONG.TXT");
    char block[512];
    for (int read = 0; read < 50; ++read) ASSERT_EQ(file->Read(block, 512), 512u);
    const int reading = ThreadCount();
    file->Close();
    // Closing ends the thread that reads ahead (a sanitizer's own thread,
    // started with it, stays).
    EXPECT_EQ(reading, ThreadCount() + (several ? 1 : 0));
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
}

TEST_F(PosixHostTest, ReadingLeavesTheIndexAccessTimeAlone) {
  Put("INDEX.TXT", "line\r\n");
  // Older than the file's change: any read through the atime rules would
  // update it.
  const timespec times[2] = {{1, 0}, {0, UTIME_OMIT}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (root_ / "INDEX.TXT").c_str(), times, 0), 0);
  PosixHost host = Host();
  Channels channels(host);
  channels.OpenInput(2, "INDEX.TXT");
  EXPECT_EQ(ReadText(channels, 2), "line");
  EXPECT_THROW(ReadText(channels, 2), Failure);
  channels.CloseChannels({2});
  struct stat info;
  ASSERT_EQ(::stat((root_ / "INDEX.TXT").c_str(), &info), 0);
  EXPECT_EQ(info.st_atim.tv_sec, 1);
}

TEST_F(PosixHostTest, NamesAreLookedUpIgnoringCase) {
  Put("Sub/Deep/Index.txt", "deep\r\n");
  Put("abc.txt", "lower\r\n");
  Put("ABC.TXT", "upper\r\n");
  PosixHost host = Host();
  Channels channels(host);
  channels.OpenInput(2, R"(c:\sub\DEEP\index.txt)");
  EXPECT_EQ(ReadText(channels, 2), "deep");
  channels.OpenInput(4, "abc.txt");  // the exact normalised name first
  EXPECT_EQ(ReadText(channels, 4), "upper");
}

TEST_F(PosixHostTest, OutputIsCreatedUnderItsNormalisedName) {
  Put("Sub/old.dir", "old contents");
  PosixHost host = Host();
  Channels channels(host);
  channels.OpenOutput(3, "C:\\sub\\new.dir");
  channels.OpenOutput(4, "C:\\SUB\\OLD.DIR");
  EXPECT_EQ(Get("Sub/old.dir"), "");
  channels.WriteLine(3, "A");
  channels.WriteLine(3, "B");
  channels.WriteLine(4, "C");
  channels.CloseAll();
  EXPECT_EQ(Get("Sub/NEW.DIR"), "A\r\nB\r\n");
  EXPECT_EQ(Get("Sub/old.dir"), "C\r\n");
  EXPECT_FALSE(fs::exists(root_ / "Sub/new.dir"));
  EXPECT_FALSE(fs::exists(root_ / "Sub/OLD.DIR"));
}

// An output name that reaches the open index by another route is the same
// file: refused with 55 before the index is emptied.
TEST_F(PosixHostTest, SameFileByAnyRouteIsRefused) {
  Put("cd/00_Index.txt", "index\r\n");
  Put("other/keep.dir", "kept\r\n");
  fs::create_symlink(root_ / "cd/00_Index.txt", root_ / "other/sym.dir");
  fs::create_hard_link(root_ / "cd/00_Index.txt", root_ / "other/hard.dir");
  PosixHost host({{'C', (root_ / "cd").string()},
                  {'F', (root_ / "cd").string()},
                  {'O', (root_ / "other").string()}},
                 'C');
  Channels channels(host);
  channels.OpenInput(2, "F:\\00_INDEX.TXT");
  for (const char* name : {"00_INDEX.TXT", "C:\\00_Index.txt", "O:\\SYM.DIR", "O:\\HARD.DIR"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FailureNumber([&] { channels.OpenOutput(3, name); }), 55);
    EXPECT_FALSE(channels.IsOpen(3));
  }
  EXPECT_EQ(Get("cd/00_Index.txt"), "index\r\n");
  channels.OpenInput(4, "O:\\HARD.DIR");
  EXPECT_EQ(ReadText(channels, 4), "index");
  channels.OpenOutput(3, "O:\\KEEP.DIR");
  EXPECT_EQ(FailureNumber([&] { channels.OpenInput(5, "O:\\keep.dir"); }), 55);
  channels.CloseAll();
  EXPECT_EQ(Get("other/keep.dir"), "");
}

TEST_F(PosixHostTest, DrivesFromTheEnvironment) {
  Put("00_Index.txt", "first\r\n");
  const char* oldC = std::getenv("TOLVAN_DRIVE_C");
  const std::string savedC = oldC ? oldC : "";
  ::setenv("TOLVAN_DRIVE_F", root_.c_str(), 1);
  // The first and the last letter.
  ::setenv("TOLVAN_DRIVE_A", root_.c_str(), 1);
  ::setenv("TOLVAN_DRIVE_Z", root_.c_str(), 1);
  ::unsetenv("TOLVAN_DRIVE_C");
  PosixHost host = PosixHost::FromEnvironment();
  ::unsetenv("TOLVAN_DRIVE_A");
  ::unsetenv("TOLVAN_DRIVE_Z");
  EXPECT_EQ(host.CurrentDrive(), 'C');
  EXPECT_TRUE(host.DriveExists('C'));  // the working directory
  EXPECT_TRUE(host.DriveExists('A'));
  EXPECT_TRUE(host.DriveExists('Z'));
  EXPECT_FALSE(host.DriveExists('Q'));
  EXPECT_EQ(host.CurrentDirectory('F'), "");
  ::setenv("TOLVAN_DRIVE_C", (root_ / "missing").c_str(), 1);
  EXPECT_FALSE(PosixHost::FromEnvironment().DriveExists('C'));
  ::unsetenv("TOLVAN_DRIVE_F");
  if (oldC) {
    ::setenv("TOLVAN_DRIVE_C", savedC.c_str(), 1);
  } else {
    ::unsetenv("TOLVAN_DRIVE_C");
  }
  Channels channels(host);
  channels.OpenInput(2, "f:\\00_Index.txt");
  EXPECT_EQ(ReadText(channels, 2), "first");
}

// A run's locks bind other runs: a file being written can be neither
// written nor read by a second table, which empties nothing; readers share.
// Character devices take no lock. Closing drops the lock.
TEST_F(PosixHostTest, LocksKeepASecondRunOffAFileBeingWritten) {
  Put("in.txt", "index\r\n");
  Put("out.dir", "being written\r\n");
  PosixHost host = Host();
  Channels first(host);
  Channels second(host);
  first.OpenInput(2, "IN.TXT");
  second.OpenInput(2, "IN.TXT");
  EXPECT_EQ(ReadText(second, 2), "index");
  second.CloseAll();
  EXPECT_EQ(FailureNumber([&] { second.OpenOutput(3, "IN.TXT"); }), 67);
  EXPECT_EQ(Get("in.txt"), "index\r\n");

  first.OpenOutput(3, "OUT.DIR");
  first.WriteLine(3, "first");
  EXPECT_EQ(FailureNumber([&] { second.OpenOutput(3, "OUT.DIR"); }), 67);
  EXPECT_EQ(FailureNumber([&] { second.OpenInput(4, "OUT.DIR"); }), 70);
  EXPECT_FALSE(second.IsOpen(3));
  first.OpenOutput(5, "X:\\NULL");
  second.OpenOutput(5, "X:\\NULL");

  first.CloseAll();
  EXPECT_EQ(Get("out.dir"), "first\r\n");
  second.OpenOutput(3, "OUT.DIR");
  EXPECT_EQ(Get("out.dir"), "");
}

// A folder whose listing is refused (EACCES) is a refused open, 75.
TEST_F(PosixHostTest, FolderThatCannotBeListedIsRefused) {
  Put("Locked/x.txt", "x\r\n");
  fs::permissions(root_ / "Locked", fs::perms::owner_write | fs::perms::owner_exec);
  const auto expectRefused = [this] {
    PosixHost host = Host();
    Channels channels(host);
    EXPECT_EQ(FailureNumber([&] { channels.OpenInput(2, "C:\\LOCKED\\X.TXT"); }), 75);
    EXPECT_EQ(FailureNumber([&] { channels.OpenOutput(3, "C:\\LOCKED\\Y.TXT"); }), 75);
  };
  if (::geteuid() != 0) {
    expectRefused();
    return;
  }
  // Root lists any folder: the refusal is seen by a user without rights.
  fs::permissions(root_, fs::perms::all);
  EXPECT_EXIT(
      {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
        expectRefused();
        _exit(testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

// An index that is a FIFO waits at its open for a writer, then reads what
// it sends.
TEST_F(PosixHostTest, FifoIndexWaitsForItsWriter) {
  ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
  PosixHost host = Host();
  Channels channels(host);
  const auto start = std::chrono::steady_clock::now();
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::ofstream(root_ / "fifo", std::ios::binary) << "sent\r\n";
  });
  std::string line;
  std::chrono::steady_clock::duration waited{};
  const int failure = FailureNumber([&] {
    channels.OpenInput(2, "C:\\FIFO");
    waited = std::chrono::steady_clock::now() - start;
    line = ReadText(channels, 2);
  });
  writer.join();
  EXPECT_EQ(failure, 0);
  EXPECT_GE(waited, std::chrono::milliseconds(150));
  EXPECT_EQ(line, "sent");
  EXPECT_EQ(FailureNumber([&] { ReadText(channels, 2); }), 62);
}

// A termination signal ends the waits of files whose other end is away: the
// open of a FIFO without a writer, or without a reader, a write to a
// terminal nobody reads (its block given up half a second after the
// signal). Each in a process of its own, since a termination stays
// recorded.
TEST_F(PosixHostTest, TerminationEndsTheWaits) {
  ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
  const auto alarmSoon = [] {
    InstallSignalHandlers();
    itimerval timer{};
    timer.it_value.tv_usec = 50000;
    ::setitimer(ITIMER_REAL, &timer, nullptr);
  };
  // The index's open waits for a writer, the import file's for a reader.
  for (const int channel : {2, 3}) {
    SCOPED_TRACE(channel);
    EXPECT_EXIT(
        {
          alarmSoon();
          PosixHost host = Host();
          Channels channels(host);
          try {
            if (channel == 2) {
              channels.OpenInput(2, "C:\\FIFO");
            } else {
              channels.OpenOutput(3, "C:\\FIFO");
            }
          } catch (const Terminated& terminated) {
            _exit(terminated.signal == SIGALRM && !channels.IsOpen(channel) ? 0 : 1);
          }
          _exit(2);
        },
        testing::ExitedWithCode(0), "");
  }

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  fs::create_symlink(::ptsname(master), root_ / "tty");
  EXPECT_EXIT(
      {
        PosixHost host = Host();
        Channels channels(host);
        channels.OpenOutput(3, "C:\\TTY");
        alarmSoon();
        const auto start = std::chrono::steady_clock::now();
        // One line far longer than the terminal holds: the signal comes
        // while one of its blocks waits (a line begun after it would not be
        // written at all).
        try {
          channels.WriteLine(3, std::string(1 << 20, 'x'));
        } catch (const Terminated&) {
        }
        // The block that did not go is given up at the deadline, not before.
        const auto waited = std::chrono::steady_clock::now() - start;
        if (TerminationTimeLeftMs() != 0) _exit(1);
        if (waited > std::chrono::milliseconds(1500)) _exit(2);
        channels.CloseAll();
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
  ::close(master);
}

}  // namespace
}  // namespace tolvan
