// For tests: scripted keys that end as a keyboard or standard input that
// has gone away.
#ifndef TOLVAN_KIT_ENDING_KEYS_H_
#define TOLVAN_KIT_ENDING_KEYS_H_

#include "console/fake_keys.h"

namespace tolvan {

/// FakeKeys whose end is the end of the input: once no key is left,
/// ReadKey calls onWait (the reader waits for a key that never comes) and
/// raises 62, where FakeKeys would throw ScriptEnded.
class EndingKeys : public FakeKeys {
 public:
  Key ReadKey() override;
};

}  // namespace tolvan

#endif  // TOLVAN_KIT_ENDING_KEYS_H_
