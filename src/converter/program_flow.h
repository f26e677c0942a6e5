// The converter's main line: title, dialogue, conversion, report, the one
// failure dispatch with its restart, and the ways a run ends.
#ifndef TOLVAN_CONVERTER_PROGRAM_FLOW_H_
#define TOLVAN_CONVERTER_PROGRAM_FLOW_H_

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
};

/// Runs the converter from the title screen to its end and returns the exit
/// status: kExitNormal at the normal end and after a break at an answer,
/// kExitUnhandled after a failure that no dispatch handles. Every channel is
/// closed on return. A termination signal noticed at a key wait or during
/// the conversion propagates as Terminated with the channels still open,
/// for the entry to close.
int RunConverter(ProgramParts& parts);

}  // namespace tolvan

#endif  // TOLVAN_CONVERTER_PROGRAM_FLOW_H_
