// The read-ahead thread and its hand-over of blocks.
#include "files/read_ahead.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>

namespace tolvan {
namespace {

// The thread only reads; a small stack spares the address space.
constexpr std::size_t kStackSize = std::size_t{64} * 1024;

}  // namespace

ReadAhead::ReadAhead(int fd, std::size_t blockSize, ReadCall read)
    : fd_(fd), blockSize_(blockSize), readCall_(read), blocks_(new Block[kBlocks]) {}

std::unique_ptr<ReadAhead> ReadAhead::Start(int fd, std::size_t blockSize, ReadCall read) {
  if (blockSize == 0 || blockSize > kLargestBlock) return nullptr;
  std::unique_ptr<ReadAhead> ahead;
  try {
    ahead.reset(new ReadAhead(fd, blockSize, read ? read : ::read));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return nullptr;
  pthread_attr_setstacksize(&attributes, kStackSize);
  // The thread starts with every signal blocked, so that each one reaches
  // the program's own thread, which acts on it.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const int started = pthread_create(&ahead->thread_, &attributes, Run, ahead.get());
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  pthread_attr_destroy(&attributes);
  if (started != 0) return nullptr;
  ahead->running_ = true;
  return ahead;
}

ReadAhead::~ReadAhead() { Stop(); }

void* ReadAhead::Run(void* self) {
  static_cast<ReadAhead*>(self)->ReadBlocks();
  return nullptr;
}

// Each side sleeps when the other's count says that it must wait, and
// whoever moves a count wakes the other side if it sleeps. Once the thread
// has waited for room it reads on only when most blocks are free, so that
// it is woken once for many blocks, not for each: a wake-up costs the
// caller as much as several reads.
void ReadAhead::ReadBlocks() {
  std::uint32_t count = 0;
  std::uint32_t takenSeen = 0;
  while (!stopping_.load(std::memory_order_relaxed)) {
    if (count - takenSeen == kBlocks) {
      takenSeen = blocksTaken_.load(std::memory_order_acquire);
    }
    if (count - takenSeen == kBlocks) {
      std::unique_lock<std::mutex> lock(mutex_);
      threadWaits_.store(true);
      roomMade_.wait(lock,
                     [&] { return stopping_.load() || count - blocksTaken_.load() <= kLowWater; });
      threadWaits_.store(false);
      takenSeen = blocksTaken_.load(std::memory_order_acquire);
      continue;
    }
    Block& block = blocks_[count % kBlocks];
    ssize_t got;
    do {
      got = readCall_(fd_, block.bytes, blockSize_);
    } while (got < 0 && errno == EINTR);
    block.got = got;
    block.error = got < 0 ? errno : 0;
    blocksRead_.store(++count);
    if (callerWaits_.load()) {
      std::lock_guard<std::mutex> lock(mutex_);
      blockRead_.notify_one();
    }
    if (got <= 0) return;
  }
}

ssize_t ReadAhead::TakeBlock(char* buffer, int& error) {
  if (finished_) {
    error = lastError_;
    return lastGot_;
  }
  const std::uint32_t taken = blocksTaken_.load(std::memory_order_relaxed);
  if (blocksRead_.load(std::memory_order_acquire) == taken) {
    std::unique_lock<std::mutex> lock(mutex_);
    callerWaits_.store(true);
    blockRead_.wait(lock, [&] { return blocksRead_.load() != taken; });
    callerWaits_.store(false);
  }
  const Block& block = blocks_[taken % kBlocks];
  lastGot_ = block.got;
  lastError_ = block.error;
  if (lastGot_ > 0) {
    std::memcpy(buffer, block.bytes, static_cast<std::size_t>(lastGot_));
    bytesTaken_ += static_cast<std::uint64_t>(lastGot_);
  } else {
    finished_ = true;
  }
  blocksTaken_.store(taken + 1);
  // A thread that waits has stored its count.
  if (threadWaits_.load() && blocksRead_.load() - (taken + 1) <= kLowWater) {
    std::lock_guard<std::mutex> lock(mutex_);
    roomMade_.notify_one();
  }
  error = lastError_;
  return lastGot_;
}

void ReadAhead::Stop() {
  if (!running_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_.store(true);
    roomMade_.notify_one();
  }
  pthread_join(thread_, nullptr);
  running_ = false;
}

}  // namespace tolvan
