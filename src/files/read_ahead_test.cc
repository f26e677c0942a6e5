// Tests of reading ahead: the blocks and results handed over in order, the
// reads stopping where the caller's own would, and the offset left to the
// caller.
#include "files/read_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "kit/temp_folder.h"

namespace tolvan {
namespace {

// Bytes that tell their offset apart.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  }
  return bytes;
}

class ReadAheadFileTest : public testing::Test {
 protected:
  // Opens a file of `bytes` for reading.
  int Open(const std::string& bytes) {
    const auto path = scratch_.path() / "blocks";
    std::ofstream(path, std::ios::binary) << bytes;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd_;
  }
  ~ReadAheadFileTest() override {
    if (fd_ >= 0) ::close(fd_);
  }

  const TempFolder scratch_{"read-ahead"};
  int fd_ = -1;
};

TEST_F(ReadAheadFileTest, HandsOverTheFileFromItsOffsetInOrder) {
  const std::string bytes = Pattern(100'001);
  for (const std::size_t blockSize : {std::size_t{512}, std::size_t{7}}) {
    SCOPED_TRACE(blockSize);
    const int fd = Open(bytes);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 1000, SEEK_SET), 1000);
    std::unique_ptr<ReadAhead> ahead = ReadAhead::Start(fd, blockSize);
    ASSERT_NE(ahead, nullptr);
    std::string got;
    char block[ReadAhead::kLargestBlock];
    int error = -1;
    ssize_t n;
    while ((n = ahead->TakeBlock(block, error)) > 0) {
      ASSERT_LE(static_cast<std::size_t>(n), blockSize);
      got.append(block, static_cast<std::size_t>(n));
      EXPECT_FALSE(ahead->Finished());
    }
    EXPECT_EQ(n, 0);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(ahead->Finished());
    EXPECT_TRUE(got == bytes.substr(1000)) << got.size();
    EXPECT_EQ(ahead->Taken(), bytes.size() - 1000);
    // The offset is where the caller's own reads would have left it.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), static_cast<off_t>(bytes.size()));
    ::close(fd_);
    fd_ = -1;
  }
}

TEST_F(ReadAheadFileTest, StopLeavesTheRestToTheCaller) {
  const std::string bytes = Pattern(200'000);
  const int fd = Open(bytes);
  ASSERT_GE(fd, 0);
  std::unique_ptr<ReadAhead> ahead = ReadAhead::Start(fd, 512);
  ASSERT_NE(ahead, nullptr);
  char block[512];
  int error = 0;
  for (int i = 0; i < 10; ++i) ASSERT_EQ(ahead->TakeBlock(block, error), 512);
  // The thread has filled its blocks and waits for room.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ahead->Stop();
  ASSERT_EQ(ahead->Taken(), 5120u);
  ASSERT_EQ(::lseek(fd, 5120, SEEK_SET), 5120);
  ASSERT_EQ(::read(fd, block, sizeof block), 512);
  EXPECT_EQ(std::string(block, 512), bytes.substr(5120, 512));
  // Stopping twice, and destroying a stopped read-ahead, are harmless.
  ahead->Stop();
}

// A source of blocks whose reads are scripted: block n holds the byte n,
// the read after `goodReads` ends the data (0) or fails with `error`.
struct ScriptedSource {
  std::size_t goodReads = 0;
  int error = 0;
  std::atomic<int> calls{0};
  std::atomic<bool> wrongSize{false};
  std::atomic<bool> signalsReachIt{false};
  std::thread::id reader;
};
ScriptedSource* source = nullptr;

ssize_t ScriptedRead(int, void* buffer, std::size_t size) {
  const int call = source->calls++;
  if (size != 64) source->wrongSize = true;
  sigset_t blocked;
  pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  if (sigismember(&blocked, SIGTERM) == 0 || sigismember(&blocked, SIGINT) == 0) {
    source->signalsReachIt = true;
  }
  source->reader = std::this_thread::get_id();
  if (static_cast<std::size_t>(call) == source->goodReads) {
    if (source->error == 0) return 0;
    errno = source->error;
    return -1;
  }
  std::memset(buffer, call % 256, size);
  return static_cast<ssize_t>(size);
}

TEST(ReadAheadTest, StopsReadingAtTheEndOrTheFirstFailure) {
  struct Case {
    const char* name;
    std::size_t goodReads;
    int error;
  } cases[] = {
      {"failure at the first read", 0, EIO},
      {"failure after the blocks wrapped twice", 2 * ReadAhead::kBlocks + 10, EIO},
      {"end of the data", 70, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSource scripted;
    scripted.goodReads = c.goodReads;
    scripted.error = c.error;
    source = &scripted;
    std::unique_ptr<ReadAhead> ahead = ReadAhead::Start(-1, 64, ScriptedRead);
    ASSERT_NE(ahead, nullptr);
    char block[64];
    int error = -1;
    for (std::size_t n = 0; n < c.goodReads; ++n) {
      ASSERT_EQ(ahead->TakeBlock(block, error), 64) << n;
      ASSERT_EQ(block[0], static_cast<char>(n % 256)) << n;
      ASSERT_EQ(block[63], static_cast<char>(n % 256)) << n;
    }
    // The result that ended the reads, and again without waiting for a read
    // that never comes.
    for (int take = 0; take < 2; ++take) {
      error = -1;
      EXPECT_EQ(ahead->TakeBlock(block, error), c.error ? -1 : 0);
      EXPECT_EQ(error, c.error);
      EXPECT_TRUE(ahead->Finished());
    }
    // Nothing is read past the result that ended the reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(scripted.calls, static_cast<int>(c.goodReads) + 1);
    EXPECT_FALSE(scripted.wrongSize);
    EXPECT_FALSE(scripted.signalsReachIt);
    EXPECT_NE(scripted.reader, std::this_thread::get_id());
    ahead.reset();
    source = nullptr;
  }
}

TEST(ReadAheadTest, RefusesBlocksItCannotHold) {
  EXPECT_EQ(ReadAhead::Start(-1, 0), nullptr);
  EXPECT_EQ(ReadAhead::Start(-1, ReadAhead::kLargestBlock + 1), nullptr);
}

}  // namespace
}  // namespace tolvan
