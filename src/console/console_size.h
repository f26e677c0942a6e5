// The size the console needs: checked before anything else is done.
#ifndef TOLVAN_CONSOLE_CONSOLE_SIZE_H_
#define TOLVAN_CONSOLE_CONSOLE_SIZE_H_

#include <string>

namespace tolvan {

/// The message for a terminal smaller than 80 columns by 24 rows, or "" when
/// the size is fine or cannot be read (no terminal: the screen is kept in
/// memory only), or when the run gets no full screen (TERM dumb or unset).
std::string TerminalSizeProblem();

/// Checks the size before anything else is done: when the terminal is too
/// small, prints one line on standard error and returns false (the entry then
/// exits with status 1, the terminal untouched).
bool CheckConsoleSize();

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_CONSOLE_SIZE_H_
