// The exit statuses of a run.
#ifndef TOLVAN_BASE_EXIT_STATUS_H_
#define TOLVAN_BASE_EXIT_STATUS_H_

namespace tolvan {

enum ExitStatus : int {
  kExitNormal = 0,        // normal end, or a break at an answer
  kExitTerminalSmall = 1, // the terminal is smaller than 80x24
  kExitUsage = 2,         // a command-line argument the program does not take
  kExitSignalBase = 128,  // ended by a signal: 128 + the signal's number
  kExitUnhandled = 255,   // an unhandled failure (all bits of an 8-bit status)
};

}  // namespace tolvan

#endif  // TOLVAN_BASE_EXIT_STATUS_H_
