// Bytes of standard input taken as keys, with CR, LF and CR LF as line ends.
#include "console/pipe_keys.h"

#include <unistd.h>

#include <cerrno>

#include "base/failure.h"

namespace tolvan {

PipeKeys::PipeKeys(int fd, Screen* screen) : fd_(fd), screen_(screen) {}

bool PipeKeys::Fill(int timeoutMs) {
  if (ended_) return false;
  if (!WaitForInput(fd_, timeoutMs, screen_)) return false;
  for (;;) {
    ssize_t count = read(fd_, buffer_, sizeof buffer_);
    if (count > 0) {
      next_ = 0;
      end_ = static_cast<std::size_t>(count);
      return true;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) return false;
    ended_ = true;
    return false;
  }
}

Key PipeKeys::ReadKey() {
  for (;;) {
    while (next_ == end_) {
      if (ended_) Raise(FailureCode::kInputPastEndOfFile);
      Fill(-1);
    }
    unsigned char byte = buffer_[next_++];
    bool lfAfterCr = byte == 10 && afterCr_;
    afterCr_ = byte == 13;
    if (lfAfterCr) continue;
    if (byte == 10) return CharKey(13);
    return CharKey(byte);
  }
}

bool PipeKeys::KeyWaiting() {
  for (;;) {
    // At the end of the input the next read raises at once: no wait.
    if (next_ == end_ && !Fill(0)) return ended_;
    if (!(afterCr_ && buffer_[next_] == 10)) return true;
    ++next_;  // the LF of a CR LF is no key
    afterCr_ = false;
  }
}

}  // namespace tolvan
