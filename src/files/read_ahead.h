// Reading a regular file's blocks ahead of its reader, on a thread of its
// own, so that the reads the system takes time for overlap the work done
// with the blocks.
#ifndef TOLVAN_FILES_READ_AHEAD_H_
#define TOLVAN_FILES_READ_AHEAD_H_

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tolvan {

/// Reads blocks of one size from a descriptor, in order, ahead of the
/// caller, each with a read call of its own, just as the caller would read
/// them one after another: the same calls with the same sizes, each one's
/// result (its bytes, its end of the data, its error) handed over in turn.
/// At most kBlocks blocks are held. Reading ahead stops at the first end of
/// the data or error: once the caller has taken that result, the
/// descriptor's offset is where the caller's own next read would find it.
///
/// Only for files whose reads do not wait for another process (a regular
/// file): a read ahead that waits keeps Stop waiting with it.
class ReadAhead {
 public:
  /// The read call; ::read but in the tests.
  using ReadCall = ssize_t (*)(int fd, void* buffer, std::size_t size);
  static constexpr std::size_t kBlocks = 256;
  /// A thread that has waited for room reads on once this many blocks are
  /// held or fewer, so that it is woken once for many blocks.
  static constexpr std::size_t kLowWater = kBlocks / 4;
  static constexpr std::size_t kLargestBlock = 512;

  /// Starts reading `fd` ahead from its offset, in blocks of `blockSize`
  /// (1 to kLargestBlock) bytes; nullptr when no thread can be started, and
  /// the caller reads for itself. Signals are never delivered to the thread.
  static std::unique_ptr<ReadAhead> Start(int fd, std::size_t blockSize, ReadCall read = nullptr);
  /// Stops as Stop does.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  /// The next block's read, waiting for it: its byte count into `buffer`
  /// (0 at the end of the data), or -1 with `error` set to its errno. Once
  /// that was the end of the data or an error, Finished() tells so, and
  /// every later TakeBlock gives the same result again without waiting.
  ssize_t TakeBlock(char* buffer, int& error);
  bool Finished() const { return finished_; }
  /// Ends the thread, waiting for a read it is in. The bytes read ahead and
  /// not taken are dropped: the caller reads them again from the offset it
  /// reached, Taken() bytes past the offset at Start.
  void Stop();
  /// The bytes the caller has taken.
  std::uint64_t Taken() const { return bytesTaken_; }
  std::size_t BlockSize() const { return blockSize_; }

 private:
  static constexpr std::size_t kLine = 64;
  struct Block {
    char bytes[kLargestBlock];
    ssize_t got;
    int error;
  };

  ReadAhead(int fd, std::size_t blockSize, ReadCall read);
  static void* Run(void* self);
  void ReadBlocks();

  const int fd_;
  const std::size_t blockSize_;
  const ReadCall readCall_;
  const std::unique_ptr<Block[]> blocks_;
  // Counts of the blocks read and taken; block n lies at n % kBlocks. Each
  // side writes its own count, on a cache line of its own.
  alignas(kLine) std::atomic<std::uint32_t> blocksRead_{0};
  alignas(kLine) std::atomic<std::uint32_t> blocksTaken_{0};
  // Set under mutex_ by the side that waits: the thread for room, the
  // caller for a block; the other side then wakes it.
  alignas(kLine) std::atomic<bool> threadWaits_{false};
  std::atomic<bool> callerWaits_{false};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable roomMade_;
  std::condition_variable blockRead_;
  // The caller's side.
  alignas(kLine) pthread_t thread_{};
  bool running_ = false;
  bool finished_ = false;
  ssize_t lastGot_ = 0;
  int lastError_ = 0;
  std::uint64_t bytesTaken_ = 0;
};

}  // namespace tolvan

#endif  // TOLVAN_FILES_READ_AHEAD_H_
