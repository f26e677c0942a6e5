// The console of one run: the terminal backend, the screen on it, the key
// source that fits standard input, and everything the run keeps about the
// terminal between start and end (the modes to put back, the keys typed
// during start-up, what a stop, a continue or a resize asks for).
#ifndef TOLVAN_CONSOLE_CONSOLE_SESSION_H_
#define TOLVAN_CONSOLE_CONSOLE_SESSION_H_

#include <memory>
#include <string_view>

#include "console/keys.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace tolvan {

class AnsiTerminal;

class ConsoleSession {
 public:
  /// Opens the console; call it after CheckConsoleSize and
  /// InstallSignalHandlers, and make it the only one. With a terminal: waits
  /// until the process is in its foreground, enters raw mode, keeps the keys
  /// typed before that (a Return stays a Return), asks the terminal's cursor
  /// and asks for the application keypad. Keys come from the terminal when
  /// standard input is one and from standard input's bytes otherwise.
  /// Without any terminal the screen is kept in memory only. End,
  /// EndWithMessage and the destructor restore the terminal.
  ConsoleSession();
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  Screen& screen() { return *screen_; }
  KeySource& keys() { return *keys_; }
  /// Standard input and standard output are both the terminal.
  bool bothTerminals() const { return bothTerminals_; }

  /// Acts on the signals recorded since the last call; the screen calls it at
  /// each flush. A stop request puts the terminal back and stops; a continue
  /// waits for the foreground, enters raw mode again, sends the keypad and
  /// cursor modes anew and repaints; a resize repaints.
  void ServiceSignals();

  /// The last frame flushed, then the terminal put back as it was found.
  /// Nothing is written to the terminal afterwards. Idempotent.
  void Restore();

  /// Restore, then the process ends with `status`. Channels are the caller's
  /// to close first.
  [[noreturn]] void End(int status);
  /// Restore, then `message` and a line end on standard error, then End.
  [[noreturn]] void EndWithMessage(int status, std::string_view message);

 private:
  void Suspend();
  void Resume();

  std::unique_ptr<Terminal> terminal_;
  AnsiTerminal* ansi_ = nullptr;  // terminal_ when there is a terminal
  std::unique_ptr<Screen> screen_;
  std::unique_ptr<KeySource> keys_;
  int terminalFd_ = -1;
  bool bothTerminals_ = false;
  bool ending_ = false;
  bool restored_ = false;
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_CONSOLE_SESSION_H_
