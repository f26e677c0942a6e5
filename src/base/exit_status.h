// The exit statuses of a run.
#ifndef TOLVAN_BASE_EXIT_STATUS_H_
#define TOLVAN_BASE_EXIT_STATUS_H_

namespace tolvan {

/// Besides these, a run that shows "Error" and a failure's number ends with
/// that number (the last one shown), and one whose answers end after "File
/// not found." or "Device unavailable." with 53 or 68. A termination signal
/// ends the process by that signal.
enum ExitStatus : int {
  kExitNormal = 0,          // normal end, or a break with no failure shown
  kExitTerminalSmall = 1,   // the terminal is smaller than 80x24
  kExitOrphanedJob = 1,     // started where no shell can give it the terminal
  kExitTranscriptLost = 1,  // would have been 0, but the transcript could not be written
  kExitUsage = 2,           // a command-line argument the program does not take
  kExitSignalBase = 128,    // what a shell shows for a signal: 128 + its number
  kExitUnhandled = 255,     // an unhandled failure (all bits of an 8-bit status)
};

}  // namespace tolvan

#endif  // TOLVAN_BASE_EXIT_STATUS_H_
