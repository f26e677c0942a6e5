// The converter's main line: title, dialogue, conversion, report, the one
// failure dispatch with its restart, and the ways a run ends.
#ifndef TOLVAN_CONVERTER_PROGRAM_FLOW_H_
#define TOLVAN_CONVERTER_PROGRAM_FLOW_H_

#include <functional>

#include "base/exit_status.h"

namespace tolvan {

class AnswerInput;
class Channels;
class Screen;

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
