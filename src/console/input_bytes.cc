// Reading a descriptor for the key sources.
#include "console/input_bytes.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/failure.h"
#include "base/signals.h"
#include "console/tty.h"

namespace tolvan {

UnreadableInput::UnreadableInput(int error)
    : std::runtime_error(std::string("cannot read the answers: ") + std::strerror(error)) {}

namespace {
constexpr unsigned char kInterruptKey = 3;  // Ctrl-C
}  // namespace

DescriptorBytes::DescriptorBytes(int fd, std::string typedAtStart)
    : fd_(fd), buffer_(typedAtStart.begin(), typedAtStart.end()) {}

bool DescriptorBytes::TakeInterruptKey() {
  if (!InterruptKeySinceAsked()) return false;
  buffer_.push_back(kInterruptKey);
  return true;
}

bool DescriptorBytes::WaitForBytes(int timeoutMs) {
  const long long deadline = timeoutMs < 0 ? 0 : MonotonicMs() + timeoutMs;
  ActOnSignals();
  // Ctrl-C typed while nobody waited (during the conversion) is here first.
  if (TakeInterruptKey()) return false;
  for (;;) {
    const Woken woken = WaitBesideSignals(fd_, POLLIN, timeoutMs < 0 ? -1 : MsUntil(deadline));
    if (woken.signalled) {
      ActOnSignals();
      if (TakeInterruptKey()) return false;
    }
    if (woken.ready) return true;
    if (!woken.signalled || (timeoutMs >= 0 && MsUntil(deadline) == 0)) return false;
  }
}

std::optional<unsigned char> DescriptorBytes::PeekByte(std::size_t ahead, int timeoutMs) {
  while (buffer_.size() <= ahead) {
    if (ended_) {
      if (timeoutMs < 0) RaiseEnded();
      return std::nullopt;
    }
    // A wait without limit ends only with a byte: a read that found nothing
    // after all (another reader was quicker) waits again.
    if (!WaitForBytes(timeoutMs)) {
      if (timeoutMs >= 0) return std::nullopt;
      continue;
    }
    ReadReady();
  }
  return buffer_[ahead];
}

void DescriptorBytes::Consume(std::size_t count) {
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(count));
}

bool DescriptorBytes::Waiting() {
  if (!buffer_.empty() || ended_) return true;
  if (WaitForBytes(0)) ReadReady();
  return !buffer_.empty() || ended_;
}

void DescriptorBytes::Discard() {
  InterruptKeySinceAsked();
  buffer_.clear();
  if (isatty(fd_) == 1) tcflush(fd_, TCIFLUSH);
  while (!ended_ && WaitForBytes(0)) {
    ReadReady();
    buffer_.clear();
  }
}

void DescriptorBytes::ReadReady() {
  unsigned char chunk[512];
  for (;;) {
    ssize_t count = read(fd_, chunk, sizeof chunk);
    if (count > 0) {
      buffer_.insert(buffer_.end(), chunk, chunk + count);
      return;
    }
    if (count < 0 && errno == EINTR) {
      CheckTermination();
      continue;
    }
    if (count < 0 && errno == EAGAIN) return;
    if (count < 0 && errno == EIO && !InForeground(fd_)) {
      // Put in the background: stopped until it is in the foreground again.
      WaitForForeground(fd_);
      return;
    }
    // A terminal that hangs up ends its input; anything else that cannot be
    // read (a folder) holds no answers at all, which is no end of them.
    if (count < 0) {
      const int error = errno;
      if (isatty(fd_) != 1) throw UnreadableInput(error);
    }
    ended_ = true;
    return;
  }
}

void DescriptorBytes::RaiseEnded() {
  // A hang-up ends the terminal's input and records SIGHUP: the signal
  // decides how the run ends.
  CheckTermination();
  Raise(FailureCode::kInputPastEndOfFile);
}

}  // namespace tolvan
