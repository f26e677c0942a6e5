// The converter run of the tests.
#include "kit/fake_run.h"

namespace tolvan {

// Wires the fake terminal, the scripted keys and the channels into one converter run and records
// what it shows while it waits. `Answer`, `Returns` and `Wait` only add to the key script; the run
// reads it later. `FileLine` pads the name to 13 columns and right-aligns the size in 9, and needs
// both to fit, since the subtractions are unsigned.
std::string FileLine(const std::string& name, const std::string& size,
                     const std::string& description) {
  return name + std::string(13 - name.size(), ' ') + std::string(9 - size.size(), ' ') + size +
         " 01-01-95 " + description;
}

HostRun::HostRun(Host& host, bool atTerminal)
    : channels(host),
      // The final wait's half-second pause is not waited out.
      input(screen, keys, AnswerModes{atTerminal, [] {}}) {
  // Runs each time a read passes a pause. Both lists grow together, so one index in `waits` and
  // `openAtWaits` means the same wait. The lambda holds `this`, which is valid because a run
  // cannot be copied.
  keys.onWait = [this] {
    waits.push_back(Rows());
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

ProgramParts HostRun::Parts() { return ProgramParts{screen, input, channels}; }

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
