// For tests: a whole converter run, with the fake terminal, scripted keys,
// the channels over a host (in memory unless the test brings its own), and
// the screens and open channels seen at waits.
#ifndef TOLVAN_KIT_FAKE_RUN_H_
#define TOLVAN_KIT_FAKE_RUN_H_

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/answer_input.h"
#include "console/screen.h"
#include "converter/program_flow.h"
#include "files/channels.h"
#include "files/host.h"
#include "kit/console/fake_keys.h"
#include "kit/console/fake_terminal.h"
#include "kit/file_lines.h"
#include "kit/files/fake_host.h"

namespace tolvan {

/// The 25 rows of the screen, trimmed at the right; index 0 is unused.
using ScreenRows = std::array<std::string, kScreenRows + 1>;

/// An index file line for the default settings: the name from column 1, the
/// size ending in column 22, a date, the description from column 33.
std::string FileLine(const std::string& name, const std::string& size,
                     const std::string& description);

/// Expects rows `first`, `first` + 1, ... of `shown` to read `rows`.
inline void ExpectRows(const ScreenRows& shown, int first, const std::vector<std::string>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(shown[first + i], rows[i]) << "row " << first + i;
  }
}

/// A run over a host the test supplies.
class HostRun {
 public:
  /// `host` must outlive the run. `atTerminal`: standard input and output
  /// are both the terminal, for the answer input and the converter alike.
  explicit HostRun(Host& host, bool atTerminal = false);
  HostRun(const HostRun&) = delete;
  HostRun& operator=(const HostRun&) = delete;

  /// Types the answer and Enter.
  HostRun& Answer(std::string_view answer);
  /// Enter `count` times.
  HostRun& Returns(int count);
  /// The typist stops: the screen is recorded when the next key is read.
  HostRun& Wait();

  /// The parts RunConverter takes, wired to this run.
  ProgramParts Parts();
  /// RunConverter with those parts: the exit status. A run that wants more
  /// keys than scripted fails the test and gives -1.
  int Go() {
    ProgramParts parts = Parts();
    try {
      return RunConverter(parts);
    } catch (const ScriptEnded&) {
      ADD_FAILURE() << "the run asked for more keys than scripted";
      return -1;
    }
  }

  ScreenRows Rows() const;
  /// Every row's 80 cells joined, rows 1 to 25: a text that wrapped over
  /// rows reads as one.
  std::string AllCells() const;
  /// The channels open now, in ascending order.
  std::vector<int> OpenChannels() const;

  FakeTerminal terminal;
  Screen screen{terminal};
  /// Typed keys: once they run out the run fails the test (Go). A test of
  /// keys piped in sets `keys.end` to ScriptEnd::kEndOfInput.
  FakeKeys keys;
  Channels channels;
  AnswerInput input;
  /// The screen at each wait, in order.
  std::vector<ScreenRows> waits;
  /// The channels open at each wait, in order.
  std::vector<std::vector<int>> openAtWaits;
};

/// The in-memory host of a FakeRun, built before the run's channels.
struct FakeHostHolder {
  FakeHost host;
};

/// A run over an in-memory host.
class FakeRun : public FakeHostHolder, public HostRun {
 public:
  explicit FakeRun(bool atTerminal = false) : HostRun(host, atTerminal) {}
};

}  // namespace tolvan

#endif  // TOLVAN_KIT_FAKE_RUN_H_
