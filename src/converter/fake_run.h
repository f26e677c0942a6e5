// A whole converter run kept in memory for tests: the fake terminal, scripted
// keys, an in-memory host with its channels, and the screens seen at waits.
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

class FakeRun {
 public:
  FakeRun();

  /// Types the answer and Enter.
  FakeRun& Answer(std::string_view answer);
  /// Enter `count` times.
  FakeRun& Returns(int count);
  /// The typist stops: the screen is recorded when the next key is read.
  FakeRun& Wait();

  /// The parts RunConverter takes, wired to this run.
  ProgramParts Parts(bool bothTerminals = false);

  ScreenRows Rows() const;
  /// Every row's 80 cells joined, rows 1 to 25: a text that wrapped over
  /// rows reads as one.
  std::string AllCells() const;

  FakeTerminal terminal;
  Screen screen{terminal};
  RunKeys keys;
  MemoryHost host;
  Channels channels{host};
  /// "close" and "exit N" from the answer input's hooks.
  std::vector<std::string> hookEvents;
  AnswerInput input;
  /// The screen at each wait, in order.
  std::vector<ScreenRows> waits;
  /// Calls of the half-second pause of an unhandled failure.
  int pauses = 0;
};

}  // namespace tolvan

#endif  // TOLVAN_CONVERTER_FAKE_RUN_H_
