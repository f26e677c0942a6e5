// The scripted key source of the tests.
#include "kit/console/fake_keys.h"

#include "base/failure.h"

namespace tolvan {

FakeKeys& FakeKeys::Type(std::string_view bytes) {
  for (char c : bytes) script_.emplace_back(CharKey(static_cast<unsigned char>(c)));
  return *this;
}

// Each byte gets its own pause after it, so "AB" is scripted as A, pause, B, pause, and KeyWaiting
// is false once A has been read.
FakeKeys& FakeKeys::TypeSlowly(std::string_view bytes) {
  for (char c : bytes) {
    script_.emplace_back(CharKey(static_cast<unsigned char>(c)));
    script_.emplace_back(std::nullopt);
  }
  return *this;
}

FakeKeys& FakeKeys::Press(Key key) {
  script_.emplace_back(key);
  return *this;
}

FakeKeys& FakeKeys::Pause() {
  script_.emplace_back(std::nullopt);
  return *this;
}

Key FakeKeys::ReadKey() {
  bool waited = false;
  // Pauses in a row merge into one wait: three before a key still run onWait once and add one to
  // waits_.
  while (!script_.empty() && !script_.front()) {
    script_.pop_front();
    waited = true;
  }
  if (script_.empty()) {
    switch (end) {
      case ScriptEnd::kThrow: throw ScriptEnded();
      // Here onWait runs even if no pause came before the end of the script.
      case ScriptEnd::kEndOfInputAfterWait:
        if (onWait) onWait();
        [[fallthrough]];
      case ScriptEnd::kEndOfInput: Raise(FailureCode::kInputPastEndOfFile);
    }
  }
  if (waited && onWait) onWait();
  Key key = *script_.front();
  script_.pop_front();
  ++reads_;
  if (waited) ++waits_;
  return key;
}

// A pause at the front hides the keys behind it until ReadKey removes it.
bool FakeKeys::KeyWaiting() { return !script_.empty() && script_.front(); }

// Stops at the first pause and leaves it in place, so keys scripted after it survive the discard.
void FakeKeys::DiscardTypeAhead() {
  ++discards_;
  while (!script_.empty() && script_.front()) script_.pop_front();
}

void FakeKeys::SendScreen() {
  ++screensSent_;
  if (onSendScreen) onSendScreen();
}

std::size_t FakeKeys::keysLeft() const {
  std::size_t count = 0;
  for (const auto& entry : script_) count += entry ? 1 : 0;
  return count;
}

}  // namespace tolvan
