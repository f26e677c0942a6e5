// The console of one run, put together as the program's entry needs it: the
// terminal backend, the screen on it and the key source that fits standard
// input.
#ifndef TOLVAN_CONSOLE_CONSOLE_SESSION_H_
#define TOLVAN_CONSOLE_CONSOLE_SESSION_H_

#include <memory>

#include "console/keys.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace tolvan {

struct ConsoleSession {
  std::unique_ptr<Terminal> terminal;
  std::unique_ptr<Screen> screen;
  std::unique_ptr<KeySource> keys;
  /// Standard input and standard output are both the terminal.
  bool bothTerminals = false;
};

/// Opens the console: raw mode on the terminal when there is one, keys from
/// the terminal when standard input is one and from standard input's bytes
/// otherwise. Call it after CheckConsoleSize and InstallSignalHandlers.
ConsoleSession OpenConsoleSession();

/// Ends the process with `status`: the screen's output flushed and the
/// terminal put back as it was found. Channels are the caller's to close
/// first.
[[noreturn]] void EndProcess(Screen& screen, int status);

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_CONSOLE_SESSION_H_
