// Putting the console of a run together, and taking it down.
#include "console/console_session.h"

#include <cstdlib>

#include "console/ansi_terminal.h"
#include "console/pipe_keys.h"
#include "console/tty.h"
#include "console/tty_keys.h"

namespace tolvan {

ConsoleSession OpenConsoleSession() {
  ConsoleSession session;
  session.terminal = OpenConsoleTerminal();
  session.screen = std::make_unique<Screen>(*session.terminal);
  if (StdinIsTerminal()) {
    session.keys = std::make_unique<TtyKeys>(TerminalInputFd(), session.screen.get(),
                                             TtyKeys::LocaleIsUtf8());
  } else {
    session.keys = std::make_unique<PipeKeys>(0, session.screen.get());
  }
  session.bothTerminals = StdinIsTerminal() && StdoutIsTerminal();
  return session;
}

void EndProcess(Screen& screen, int status) {
  try {
    screen.Flush();
  } catch (...) {
    // Output that cannot reach the terminal any more is not worth a failure
    // on the way out.
  }
  RestoreTerminal();
  std::exit(status);
}

}  // namespace tolvan
