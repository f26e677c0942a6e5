// Putting the console of a run together, keeping it through stops and
// resizes, and taking it down.
#include "console/console_session.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/ansi_terminal.h"
#include "console/detached_terminal.h"
#include "console/glyphs.h"
#include "console/pipe_keys.h"
#include "base/signals.h"
#include "console/start_queries.h"
#include "console/tty.h"
#include "console/tty_keys.h"

namespace tolvan {

ConsoleSession::ConsoleSession() {
  int streamFd = StdoutIsTerminal() ? -1 : STDOUT_FILENO;
  const bool keysFromTerminal = StdinIsTerminal();
  // The one look at the locale: the glyphs sent and the keys decoded follow
  // the same character set.
  const GlyphMode glyphs = GlyphModeFromLocale();
  terminalFd_ = TerminalFd();
  std::string typed;
  if (terminalFd_ < 0) {
    terminal_ = std::make_unique<DetachedTerminal>(streamFd);
  } else {
    WaitForForeground(terminalFd_);
    EnterRawMode();
    if (keysFromTerminal) typed = TakeCookedInput(STDIN_FILENO);
    const char* term = std::getenv("TERM");
    bool linuxConsole = term != nullptr && std::strncmp(term, "linux", 5) == 0;
    StartReplies start = QueryStart(terminalFd_, TerminalInputFd(), !linuxConsole, typed);

    AnsiOptions options;
    options.terminalFd = OpenOutputDescriptor(terminalFd_);
    options.streamFd = streamFd;
    options.glyphs = glyphs;
    int columns = 80;
    int rows = 25;
    TerminalSize(columns, rows);
    options.rows = rows;
    options.startRow = std::clamp(start.row, 1, 25);
    options.startColumn = std::clamp(start.column, 1, 80);
    options.linuxConsole = linuxConsole;
    options.startShape = start.shape;
    auto ansi = std::make_unique<AnsiTerminal>(options);
    ansi_ = ansi.get();
    terminal_ = std::move(ansi);
  }
  screen_ = std::make_unique<Screen>(*terminal_);
  screen_->SetFlushHook([this] { ServiceSignals(); });
  if (keysFromTerminal) {
    keys_ = std::make_unique<TtyKeys>(TerminalInputFd(), screen_.get(),
                                      glyphs == GlyphMode::kUtf8, typed);
  } else {
    keys_ = std::make_unique<PipeKeys>(STDIN_FILENO, screen_.get());
  }
  bothTerminals_ = keysFromTerminal && streamFd < 0;
}

ConsoleSession::~ConsoleSession() { Restore(); }

void ConsoleSession::ServiceSignals() {
  bool repaint = TakeResize();
  if (!ending_) {
    if (TakeStopRequest()) {
      Suspend();
      StopProcess();
      // Continued (or never stopped, in an orphaned process group).
      TakeContinued();
      Resume();
      repaint = true;
    } else if (TakeContinued()) {
      // Stopped by a signal no program sees; the shell may have put its own
      // modes back meanwhile.
      Resume();
      repaint = true;
    }
  }
  if (repaint) screen_->Repaint();
}

void ConsoleSession::Suspend() {
  if (ansi_ == nullptr) return;
  ansi_->Close();
  LeaveRawMode();
}

void ConsoleSession::Resume() {
  if (ansi_ == nullptr) return;
  WaitForForeground(terminalFd_);
  EnterRawMode();
  ansi_->Reopen();
}

void ConsoleSession::Restore() {
  if (restored_) return;
  ending_ = true;
  try {
    screen_->Flush();
  } catch (...) {
    // Output that cannot reach the terminal any more is not worth a failure
    // on the way out.
  }
  restored_ = true;
  if (ansi_ != nullptr) ansi_->Close();
  LeaveRawMode();
}

void ConsoleSession::End(int status) {
  Restore();
  std::exit(status);
}

void ConsoleSession::EndWithMessage(int status, std::string_view message) {
  Restore();
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  End(status);
}

}  // namespace tolvan
