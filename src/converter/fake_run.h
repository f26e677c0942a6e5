// A whole converter run for tests: the fake terminal, scripted keys, the
// channels over a host (in memory unless the test brings its own), and the
// screens and open channels seen at waits.
#ifndef TOLVAN_CONVERTER_FAKE_RUN_H_
#define TOLVAN_CONVERTER_FAKE_RUN_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/answer_input.h"
#include "console/fake_keys.h"
#include "console/fake_terminal.h"
#include "console/screen.h"
#include "converter/program_flow.h"
#include "files/channels.h"
#include "files/host.h"
#include "files/memory_host.h"

namespace tolvan {

/// Keys typed or piped in. Piped keys that run out raise 62 as standard
/// input does at its end; typed keys that run out throw ScriptEnded, so a
/// test that scripted too few keys fails instead of hanging.
class RunKeys : public FakeKeys {
 public:
  Key ReadKey() override;
  bool piped = false;
};

/// Thrown by the exit hook of the answer input (a break).
struct ProgramExited {
  int status;
};

/// The 25 rows of the screen, trimmed at the right; index 0 is unused.
using ScreenRows = std::array<std::string, kScreenRows + 1>;

/// A run over a host the test supplies.
class HostRun {
 public:
  /// `host` must outlive the run.
  explicit HostRun(Host& host);
  HostRun(const HostRun&) = delete;
  HostRun& operator=(const HostRun&) = delete;

  /// Types the answer and Enter.
  HostRun& Answer(std::string_view answer);
  /// Enter `count` times.
  HostRun& Returns(int count);
  /// The typist stops: the screen is recorded when the next key is read.
  HostRun& Wait();

  /// The parts RunConverter takes, wired to this run.
  ProgramParts Parts(bool bothTerminals = false);

  ScreenRows Rows() const;
  /// Every row's 80 cells joined, rows 1 to 25: a text that wrapped over
  /// rows reads as one.
  std::string AllCells() const;
  /// The channels open now, in ascending order.
  std::vector<int> OpenChannels() const;

  FakeTerminal terminal;
  Screen screen{terminal};
  RunKeys keys;
  Channels channels;
  /// "close" and "exit N" from the answer input's hooks.
  std::vector<std::string> hookEvents;
  AnswerInput input;
  /// The screen at each wait, in order.
  std::vector<ScreenRows> waits;
  /// The channels open at each wait, in order.
  std::vector<std::vector<int>> openAtWaits;
  /// Calls of the half-second pause of an unhandled failure.
  int pauses = 0;
};

/// The in-memory host of a FakeRun, built before the run's channels.
struct MemoryHostHolder {
  MemoryHost host;
};

/// A run over an in-memory host.
class FakeRun : public MemoryHostHolder, public HostRun {
 public:
  FakeRun() : HostRun(host) {}
};

}  // namespace tolvan

#endif  // TOLVAN_CONVERTER_FAKE_RUN_H_
