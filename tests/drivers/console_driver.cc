// The console test driver: one named console scenario, wired as the entry is.
//
//   console_driver SCENARIO
//
// Exit status: 0 after the scenario (or a break), 1 for a terminal that is
// too small, 2 for a bad command line, 3 for an unexpected failure, and
// 128 + signal after a termination signal.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "base/failure.h"
#include "base/signals.h"
#include "console/answer_input.h"
#include "console/console_session.h"
#include "console/console_size.h"
#include "console/screen.h"
#include "converter/screen_routines.h"

namespace tolvan {
namespace {

struct Console {
  Screen& screen;
  AnswerInput& input;
};

using Scenario = std::function<void(Console&)>;

// 480 bytes of the medium shade after a clear: rows 1 to 6, then Return.
void Shade480(Console& c) {
  c.screen.ClearScreen();
  c.screen.PutLine(std::string(480, '\xB1'));
  c.input.AskAnswerPlain("");
}

// Six bytes fit at column 75; seven go to the next row, leaving the dots.
void Column75(Console& c) {
  c.screen.ClearScreen();
  c.screen.MoveCursor(3, 75);
  c.screen.PutText("ABCDEF");
  c.screen.MoveCursor(5, 75);
  c.screen.PutText("......");
  c.screen.MoveCursor(5, 75);
  c.screen.PutText("1234567");
}

// Rows 1 to 23 and 25 written, then a line on row 24 scrolls rows 1 to 24.
void Scroll(Console& c) {
  c.screen.ClearScreen();
  c.screen.PutText("top");
  c.screen.MoveCursor(2, 1);
  c.screen.PutText("second");
  for (int row = 3; row <= 23; ++row) {
    c.screen.MoveCursor(row, 1);
    c.screen.PutText("row " + std::to_string(row));
  }
  c.screen.MoveCursor(25, 1);
  c.screen.PutText("bottom");
  c.screen.MoveCursor(24, 1);
  c.screen.PutLine("last");
}

void Colours(Console& c) {
  c.screen.ClearScreen();
  c.screen.SetColour(0, 3);
  c.screen.PutLine(std::string(70, ' '));
  c.screen.SetColour(14, 0);
  c.screen.PutLine("Yellow");
  c.screen.SetColour(11, 0);
  c.screen.PutLine("Light cyan");
  c.screen.SetColour(7, 0);
  c.screen.PutLine("Grey");
}

// One question on row 8, the answer shown below it, then a key ends it.
void Ask(Console& c) {
  c.screen.ClearScreen();
  c.screen.MoveCursor(8, 1);
  std::string answer = c.input.AskAnswer("Enter CD-ROM drive letter? [F]");
  c.screen.PutLine("answer=[" + answer + "]");
  c.input.WaitForAnyKey();
}

// Output shown, then a wait for one key (or a signal).
void Sleep(Console& c) {
  c.screen.ClearScreen();
  c.screen.PutText("waiting");
  c.input.WaitForAnyKey();
}

// A question shown, a resize recorded, then a fault nobody handles: the
// failure text must stay on the screen after the terminal is put back.
void Escape(Console& c) {
  c.screen.ClearScreen();
  c.screen.PutText("before the fault");
  c.screen.Flush();
  std::raise(SIGWINCH);
  throw std::runtime_error("escaped fault");
}

const std::map<std::string, Scenario>& Scenarios() {
  static const std::map<std::string, Scenario> scenarios = {
      {"shade480", Shade480}, {"column75", Column75}, {"scroll", Scroll}, {"colours", Colours},
      {"ask", Ask},           {"sleep", Sleep},       {"escape", Escape},
  };
  return scenarios;
}

int Run(const Scenario& scenario) {
  if (!CheckConsoleSize()) return 1;
  InstallSignalHandlers();
  ConsoleSession console;
  Screen& screen = console.screen();
  AnswerInput input(screen, console.keys(), AnswerModes{console.bothTerminals()});
  Console parts{screen, input};
  try {
    try {
      scenario(parts);
    } catch (const BreakRequested&) {
      // As the converter ends a run at a break; no channel is open here.
      FinishBreak(screen, input);
    }
    console.End(0, !input.brokeOff());
  } catch (const Terminated& terminated) {
    console.End(128 + terminated.signal, false);
  } catch (const Failure& failure) {
    console.EndWithMessage(3, "console_driver: failure " + std::to_string(failure.number()));
  } catch (const std::exception& fault) {
    console.EndWithMessage(3, std::string("console_driver: ") + fault.what());
  }
}

}  // namespace
}  // namespace tolvan

int main(int argc, char** argv) {
  const auto& scenarios = tolvan::Scenarios();
  auto found = argc == 2 ? scenarios.find(argv[1]) : scenarios.end();
  if (found == scenarios.end()) {
    std::fprintf(stderr, "usage: console_driver SCENARIO (");
    for (const auto& [name, scenario] : scenarios) std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, " )\n");
    return 2;
  }
  return tolvan::Run(found->second);
}
