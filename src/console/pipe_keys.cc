// Characters of standard input taken as keys, with CR, LF and CR LF as line
// ends.
#include "console/pipe_keys.h"

#include "console/screen_codes.h"
#include "console/tty_keys.h"

namespace tolvan {

Key PipeKeys::ReadKey() {
  for (;;) {
    unsigned char next = *bytes_.PeekByte(0, -1);
    bool lfAfterCr = next == kLineFeed && afterCr_;
    afterCr_ = next == kCarriageReturn;
    if (lfAfterCr) {
      bytes_.Consume(1);
      continue;
    }
    if (next == kLineFeed) {
      bytes_.Consume(1);
      return CharKey(kCarriageReturn);
    }
    return DecodeCharacter(bytes_, utf8_);
  }
}

bool PipeKeys::KeyWaiting() {
  for (;;) {
    if (!bytes_.Waiting()) return false;
    // At the end of the input the next read raises at once: no wait.
    auto next = bytes_.PeekByte(0, 0);
    if (!next || !(afterCr_ && *next == kLineFeed)) return true;
    bytes_.Consume(1);  // the LF of a CR LF is no key
    afterCr_ = false;
  }
}

}  // namespace tolvan
