// The converter run of the tests.
#include "converter/fake_run.h"

#include "base/failure.h"

namespace tolvan {

// Keys are queued before the program runs and consumed later through the answer input. Callbacks
// wired in the constructor record what happens meanwhile: a scripted pause snapshots the screen
// and the open channels, and the hooks log closes and exits. Running out of keys becomes a
// numbered failure only when they are piped.
Key RunKeys::ReadKey() {
  try {
    return FakeKeys::ReadKey();
  } catch (const ScriptEnded&) {
    if (piped) Raise(FailureCode::kInputPastEndOfFile);
    throw;
  }
}

namespace {

AnswerHooks MakeHooks(HostRun& run) {
  AnswerHooks hooks;
  hooks.closeChannels = [&run] {
    run.hookEvents.push_back("close");
    // A Failure from closing stops here, after "close" is logged.
    try {
      run.channels.CloseAll();
    } catch (const Failure&) {
    }
  };
  hooks.exitProgram = [&run](int status) {
    run.hookEvents.push_back("exit " + std::to_string(status));
    throw ProgramExited{status};
  };
  return hooks;
}

}  // namespace

// The hooks and onWait keep the address of this object, so it must stay in place.
HostRun::HostRun(Host& host)
    : channels(host), input(screen, keys, MakeHooks(*this)) {
  keys.onWait = [this] {
    waits.push_back(Rows());
    // Pushed together with the rows, so waits[i] and openAtWaits[i] describe the same moment.
    openAtWaits.push_back(OpenChannels());
  };
}

HostRun& HostRun::Answer(std::string_view answer) {
  keys.Type(answer);
  keys.Type("\r");
  return *this;
}

HostRun& HostRun::Returns(int count) {
  for (int i = 0; i < count; ++i) keys.Type("\r");
  return *this;
}

HostRun& HostRun::Wait() {
  keys.Pause();
  return *this;
}

ProgramParts HostRun::Parts(bool bothTerminals) {
  // The pause callback captures this run, which must outlive the parts.
  return ProgramParts{screen, input, channels, bothTerminals, [this] { ++pauses; }};
}

ScreenRows HostRun::Rows() const {
  ScreenRows rows;
  for (int row = 1; row <= kScreenRows; ++row) rows[row] = terminal.RowTrimmed(row);
  return rows;
}

std::string HostRun::AllCells() const {
  std::string all;
  for (int row = 1; row <= kScreenRows; ++row) all += terminal.RowText(row);
  return all;
}

std::vector<int> HostRun::OpenChannels() const {
  std::vector<int> open;
  for (int channel = 1; channel <= 255; ++channel) {
    if (channels.IsOpen(channel)) open.push_back(channel);
  }
  return open;
}

}  // namespace tolvan
