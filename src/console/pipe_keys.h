// The key source on standard input that is not a terminal (and on a
// terminal read a line at a time): each character is a key, and CR, LF or
// CR LF ends a line.
#ifndef TOLVAN_CONSOLE_PIPE_KEYS_H_
#define TOLVAN_CONSOLE_PIPE_KEYS_H_

#include "console/keys.h"

namespace tolvan {

class PipeKeys : public KeySource {
 public:
  /// Decodes `bytes` (which must outlive the key source); characters from
  /// 128 on are decoded by the locale's character set, UTF-8 when `utf8`.
  PipeKeys(InputBytes& bytes, bool utf8) : bytes_(bytes), utf8_(utf8) {}

  /// Each character is CharKey(its code page 437 byte), except that CR and
  /// LF both give Enter (13) and an LF right after a CR gives nothing of its
  /// own (also when the CR ended the previous answer). Raises 62 at the end
  /// of the input and on a read fault.
  Key ReadKey() override;
  bool KeyWaiting() override;
  /// Standard input that is not a terminal holds no type-ahead: nothing is
  /// dropped, so the bytes after a break point stay unread.
  void DiscardTypeAhead() override {}

 private:
  InputBytes& bytes_;
  bool utf8_;
  bool afterCr_ = false;
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_PIPE_KEYS_H_
