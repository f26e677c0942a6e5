// The bytes of a descriptor (the terminal, or standard input that is not
// one) as the key sources read them, every wait for them left to the owner
// of waiting: the console session.
#ifndef TOLVAN_CONSOLE_INPUT_BYTES_H_
#define TOLVAN_CONSOLE_INPUT_BYTES_H_

#include <deque>
#include <stdexcept>
#include <string>

#include "console/keys.h"

namespace tolvan {

/// The one wait for input of a run.
class InputWait {
 public:
  virtual ~InputWait() = default;
  /// Returns once `fd` has input (true) or `timeoutMs` has passed with
  /// nothing (false); < 0 waits without limit. May throw Terminated.
  virtual bool WaitForInput(int fd, int timeoutMs) = 0;
};

/// Thrown where a read of the answers fails for a reason that is no end of
/// them (standard input a folder): "cannot read the answers: " and the
/// reason. It ends the run as a fault does.
class UnreadableInput : public std::runtime_error {
 public:
  explicit UnreadableInput(int error);
};

class DescriptorBytes : public InputBytes {
 public:
  /// Reads `fd`, taking `typedAtStart` (bytes read from it before) first;
  /// `wait` is asked whenever a byte has to be waited for.
  DescriptorBytes(int fd, InputWait& wait, std::string typedAtStart = "");

  std::optional<unsigned char> PeekByte(std::size_t ahead, int timeoutMs) override;
  void Consume(std::size_t count) override;
  bool Waiting() override;
  /// A byte that the terminal turned into a signal (its interrupt key,
  /// where its lines are read in its own mode), given back after the bytes
  /// that came before it.
  void GiveBack(unsigned char byte) { buffer_.push_back(byte); }
  /// Drops the bytes read and not taken, the terminal's input queue, and
  /// whatever a descriptor that is not a terminal has ready.
  void Discard() override;

 private:
  /// One read of what `fd_` has (it has been reported ready). The end of
  /// the input and a terminal that hung up end it; a read refused because
  /// the process left the terminal's foreground waits until it is back; any
  /// other refused read throws UnreadableInput.
  void ReadReady();
  /// 62, unless a termination recorded meanwhile ends the run instead.
  [[noreturn]] void RaiseEnded();

  int fd_;
  InputWait& wait_;
  std::deque<unsigned char> buffer_;
  bool ended_ = false;
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_INPUT_BYTES_H_
