// The converter's main line: title, dialogue, conversion, report, the one
// failure dispatch with its restart, and the ways a run ends.
#ifndef TOLVAN_CONVERTER_PROGRAM_FLOW_H_
#define TOLVAN_CONVERTER_PROGRAM_FLOW_H_

#include <functional>
#include <string>

#include "base/exit_status.h"

namespace tolvan {

class AnswerInput;
class Channels;
class Screen;

struct ProgramParts {
  Screen& screen;
  /// Its hooks say whether standard input and output are both the terminal,
  /// which decides the last key wait of a break and of an unhandled failure.
  AnswerInput& input;
  Channels& channels;
  /// Set by RunConverter when the run ends through its end sequence (the
  /// normal end, also after "Error" and its number): the last screen and
  /// its cursor then stay as they are.
  bool endedBySequence = false;
  /// Told each failure the run shows, in words a script reads ("Error 76:
  /// Path not found (C:\NODIR\X.DIR)", "the answers ended at question 4
  /// (Input past end of file)"); the screen keeps its own texts.
  std::function<void(const std::string&)> noteFailure = {};
};

/// Runs the converter from the title screen to its end and returns the exit
/// status:
///   - the number of the last failure shown as "Error" and its number, after
///     the end sequence (also when a break at its pause ends the run);
///   - kExitNormal at the normal end and after a break with no failure shown;
///   - after a break or standard input's end (62) that follows "File not
///     found." or "Device unavailable.", that failure's number (53, 68): the
///     reason the answers did not suffice;
///   - kExitUnhandled after any other failure that no dispatch handles.
/// Every channel is closed on return. A termination signal noticed at a key
/// wait, a file's wait or during the conversion propagates as Terminated
/// with the channels still open, for the entry to close.
int RunConverter(ProgramParts& parts);

}  // namespace tolvan

#endif  // TOLVAN_CONVERTER_PROGRAM_FLOW_H_
