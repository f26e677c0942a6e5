// A scripted key source for tests: keys typed in bursts, with pauses where
// the typist stops and nothing is waiting, and a chosen way for the script
// to end.
#ifndef TOLVAN_KIT_CONSOLE_FAKE_KEYS_H_
#define TOLVAN_KIT_CONSOLE_FAKE_KEYS_H_

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "console/input_bytes.h"
#include "console/keys.h"

namespace tolvan {

/// Thrown by ReadKey when the script has no key left (ScriptEnd::kThrow),
/// so a test that expects more keys than it scripted fails instead of
/// hanging.
struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("the key script ran out") {}
};

/// What ReadKey does once the script has no key left.
enum class ScriptEnd {
  /// Throws ScriptEnded.
  kThrow,
  /// Raises 62 at once, as piped standard input does at its end.
  kEndOfInput,
  /// Calls onWait (the reader waits for a key that never comes), then
  /// raises 62: a keyboard or terminal that has gone away.
  kEndOfInputAfterWait,
};

class FakeKeys : public KeySource {
 public:
  explicit FakeKeys(ScriptEnd howItEnds = ScriptEnd::kThrow) : end(howItEnds) {}

  /// Each byte a character key; all of a burst wait together.
  FakeKeys& Type(std::string_view bytes);
  /// Each byte a character key, with a pause after each one.
  FakeKeys& TypeSlowly(std::string_view bytes);
  FakeKeys& Press(Key key);
  FakeKeys& Press(KeyCode code, int value = 0) { return Press(SpecialKey(code, value)); }
  /// The typist stops: KeyWaiting is false until the keys before the pause
  /// are read, and the next ReadKey waits (passes the pause).
  FakeKeys& Pause();

  /// Once no key is left, ends as `end` says.
  Key ReadKey() override;
  bool KeyWaiting() override;
  /// Drops the keys up to the next pause.
  void DiscardTypeAhead() override;
  /// Counts the calls; runs `onSendScreen` when it is set.
  void SendScreen() override;

  /// How the script ends; a test may change it before the keys run out.
  ScriptEnd end;
  /// Called each time ReadKey passes a pause, before it returns the key:
  /// lets a test look at the screen while the editor waits.
  std::function<void()> onWait;
  /// Called at each SendScreen (a test can throw Terminated from it).
  std::function<void()> onSendScreen;

  int reads() const { return reads_; }
  /// How many ReadKey calls had to pass a pause (had to wait).
  int waits() const { return waits_; }
  int discards() const { return discards_; }
  int screensSent() const { return screensSent_; }
  std::size_t keysLeft() const;

 private:
  std::deque<std::optional<Key>> script_;  // nullopt marks a pause
  int reads_ = 0;
  int waits_ = 0;
  int discards_ = 0;
  int screensSent_ = 0;
};

}  // namespace tolvan

#endif  // TOLVAN_KIT_CONSOLE_FAKE_KEYS_H_
