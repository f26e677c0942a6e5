// The scripted keys that end with 62.
#include "kit/ending_keys.h"

#include "base/failure.h"

namespace tolvan {

Key EndingKeys::ReadKey() {
  if (keysLeft() == 0) {
    if (onWait) onWait();
    Raise(FailureCode::kInputPastEndOfFile);
  }
  return FakeKeys::ReadKey();
}

}  // namespace tolvan
