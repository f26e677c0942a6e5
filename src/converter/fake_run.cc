// The in-memory converter run of the tests.
#include "converter/fake_run.h"

#include "files/failure.h"

namespace tolvan {

Key RunKeys::ReadKey() {
  try {
    return FakeKeys::ReadKey();
  } catch (const ScriptEnded&) {
    if (piped) Raise(FailureCode::kInputPastEndOfFile);
    throw;
  }
}

namespace {

AnswerHooks MakeHooks(FakeRun& run) {
  AnswerHooks hooks;
  hooks.closeChannels = [&run] {
    run.hookEvents.push_back("close");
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

FakeRun::FakeRun() : input(screen, keys, MakeHooks(*this)) {
  keys.onWait = [this] { waits.push_back(Rows()); };
}

FakeRun& FakeRun::Answer(std::string_view answer) {
  keys.Type(answer);
  keys.Type("\r");
  return *this;
}

FakeRun& FakeRun::Returns(int count) {
  for (int i = 0; i < count; ++i) keys.Type("\r");
  return *this;
}

FakeRun& FakeRun::Wait() {
  keys.Pause();
  return *this;
}

ProgramParts FakeRun::Parts(bool bothTerminals) {
  return ProgramParts{screen, input, channels, bothTerminals, [this] { ++pauses; }};
}

ScreenRows FakeRun::Rows() const {
  ScreenRows rows;
  for (int row = 1; row <= kScreenRows; ++row) rows[row] = terminal.RowTrimmed(row);
  return rows;
}

std::string FakeRun::AllCells() const {
  std::string all;
  for (int row = 1; row <= kScreenRows; ++row) all += terminal.RowText(row);
  return all;
}

}  // namespace tolvan
