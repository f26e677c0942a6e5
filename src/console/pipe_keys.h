// The key source on standard input that is not a terminal: each byte is a
// key, and CR, LF or CR LF ends a line.
#ifndef TOLVAN_CONSOLE_PIPE_KEYS_H_
#define TOLVAN_CONSOLE_PIPE_KEYS_H_

#include <cstddef>

#include "console/keys.h"

namespace tolvan {

class PipeKeys : public KeySource {
 public:
  /// Reads `fd` (a pipe or a file). `screen` may be null; otherwise it is
  /// flushed before each wait and repainted after a resize.
  PipeKeys(int fd, Screen* screen);

  /// Each byte is CharKey(byte), except that CR and LF both give Enter (13)
  /// and an LF right after a CR gives nothing of its own (also when the CR
  /// ended the previous answer). Raises 62 at the end of the input and on a
  /// read fault.
  Key ReadKey() override;
  bool KeyWaiting() override;
  /// Standard input that is not a terminal holds no type-ahead: nothing is
  /// dropped, so the bytes after a break point stay unread.
  void DiscardTypeAhead() override {}

 private:
  /// Reads more of the input; false at its end.
  bool Fill(int timeoutMs);

  int fd_;
  Screen* screen_;
  unsigned char buffer_[512];
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  bool afterCr_ = false;
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_PIPE_KEYS_H_
