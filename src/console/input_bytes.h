// The bytes of a descriptor (the terminal, or standard input that is not
// one) as the key sources read them, every wait for them the signals'
// owner's.
#ifndef TOLVAN_CONSOLE_INPUT_BYTES_H_
#define TOLVAN_CONSOLE_INPUT_BYTES_H_

#include <deque>
#include <stdexcept>
#include <string>

#include "console/keys.h"

namespace tolvan {

/// Thrown where a read of the answers fails for a reason that is no end of
/// them (standard input a folder): "cannot read the answers: " and the
/// reason. It ends the run as a fault does.
class UnreadableInput : public std::runtime_error {
 public:
  explicit UnreadableInput(int error);
};

class DescriptorBytes : public InputBytes {
 public:
  /// Reads `fd`, taking `typedAtStart` (bytes read from it before) first.
  /// Each wait for a byte acts on the signals as every wait does
  /// (ActOnSignals); the terminal's interrupt key, where the terminal turned
  /// it into a signal (RecordInterruptKeys), comes back as its byte, after
  /// the bytes that came before it.
  explicit DescriptorBytes(int fd, std::string typedAtStart = "");

  std::optional<unsigned char> PeekByte(std::size_t ahead, int timeoutMs) override;
  void Consume(std::size_t count) override;
  bool Waiting() override;
  /// Drops the bytes read and not taken (an interrupt key recorded among
  /// them), the terminal's input queue, and whatever a descriptor that is
  /// not a terminal has ready.
  void Discard() override;

 private:
  /// One read of what `fd_` has (it has been reported ready). The end of
  /// the input and a terminal that hung up end it; a read refused because
  /// the process left the terminal's foreground waits until it is back; any
  /// other refused read throws UnreadableInput.
  void ReadReady();
  /// 62, unless a termination recorded meanwhile ends the run instead.
  [[noreturn]] static void RaiseEnded();
  /// Until `fd_` has input (true), or `timeoutMs` (-1: no limit) has
  /// passed or the interrupt key has come back as a byte (false).
  bool WaitForBytes(int timeoutMs);
  /// Takes the interrupt key recorded as a signal as its byte.
  bool TakeInterruptKey();

  int fd_;
  std::deque<unsigned char> buffer_;
  bool ended_ = false;
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_INPUT_BYTES_H_
