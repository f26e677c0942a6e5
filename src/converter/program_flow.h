// The converter's main line: title, dialogue, conversion, report, the one
// failure dispatch with its restart, and the ways a run ends.
#ifndef TOLVAN_CONVERTER_PROGRAM_FLOW_H_
#define TOLVAN_CONVERTER_PROGRAM_FLOW_H_

#include <functional>

namespace tolvan {

class AnswerInput;
class Channels;
class Screen;

/// Exit statuses of a run.
enum ExitStatus : int {
  kExitNormal = 0,      // normal end, or a break at an answer
  kExitUsage = 2,       // a command-line argument the program does not take
  kExitUnhandled = 255, // an unhandled failure (all bits of an 8-bit status)
};

struct ProgramParts {
  Screen& screen;
  AnswerInput& input;
  Channels& channels;
  /// Standard input and standard output are both the terminal.
  bool bothTerminals = false;
  /// The half-second pause before the last key wait of an unhandled failure.
  std::function<void()> pause;
};

/// Runs the converter from the title screen to its end and returns the exit
/// status; every channel is closed on return. A break at an answer ends the
/// process through the answer input's hooks instead; a termination signal
/// noticed at a key wait or during the conversion propagates as Terminated
/// with the channels still open, for the entry to close.
int RunConverter(ProgramParts& parts);

}  // namespace tolvan

#endif  // TOLVAN_CONVERTER_PROGRAM_FLOW_H_
