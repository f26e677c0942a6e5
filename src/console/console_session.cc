// Putting the console of a run together, its one wait, keeping it through
// stops and resizes, and taking it down.
#include "console/console_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "base/exit_status.h"
#include "base/signals.h"
#include "console/ansi_terminal.h"
#include "console/detached_terminal.h"
#include "console/glyphs.h"
#include "console/pipe_keys.h"
#include "console/start_queries.h"
#include "console/tty_keys.h"

namespace tolvan {
namespace {

// Standard output and standard error on one file: its failures show there
// already.
bool SameFile(int a, int b) {
  struct stat first {};
  struct stat second {};
  if (fstat(a, &first) != 0 || fstat(b, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

std::string ConsoleSession::StartFullScreen(GlyphMode glyphs, bool keysFromTerminal,
                                            bool outputToTerminal) {
  std::string typed;
  if (keysFromTerminal) typed = ReadTypedAhead(STDIN_FILENO);
  const char* term = std::getenv("TERM");
  bool linuxConsole = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  StartReplies start = QueryStart(terminalFd_, TerminalInputFd(), !linuxConsole, typed);

  AnsiOptions options;
  options.terminalFd = OpenOutputDescriptor(terminalFd_);
  options.glyphs = glyphs;
  TerminalSize(options.columns, options.rows);
  options.startRow = std::clamp(start.row, 1, kScreenRows);
  options.startColumn = std::clamp(start.column, 1, kScreenColumns);
  options.linuxConsole = linuxConsole;
  options.startShape = start.shape;
  auto ansi = std::make_unique<AnsiTerminal>(options);
  ansi_ = ansi.get();
  terminal_ = std::move(ansi);
  screen_ = std::make_unique<Screen>(*terminal_);
  // Standard output elsewhere: the screen shows the whole run all the
  // same, and standard output gets the transcript.
  if (!outputToTerminal) {
    transcript_ = std::make_unique<Transcript>(*screen_, TranscriptWriter(), glyphs, false);
  }
  return typed;
}

ConsoleSession::ConsoleSession() {
  const bool keysFromTerminal = StdinIsTerminal();
  const bool outputToTerminal = StdoutIsTerminal();
  const bool outputToPipe = StdoutIsAPipe();
  // The one look at the locale: the glyphs sent and the keys decoded follow
  // the same character set.
  const GlyphMode glyphs = GlyphModeFromLocale();
  const bool utf8 = glyphs == GlyphMode::kUtf8;
  terminalFd_ = TerminalFd();
  bool fullScreen = terminalFd_ >= 0 && FullScreenWanted();
  if (fullScreen) {
    WaitForForeground(terminalFd_);
    // Keys that are not read from the terminal cannot be Ctrl-C: its signal
    // keys stay on.
    rawMode_.emplace(!keysFromTerminal);
    // A terminal whose modes cannot be set cannot be read key by key.
    fullScreen = rawMode_->entered();
  }
  std::string typed;
  if (fullScreen) {
    typed = StartFullScreen(glyphs, keysFromTerminal, outputToTerminal);
  } else {
    terminal_ = std::make_unique<DetachedTerminal>();
    screen_ = std::make_unique<Screen>(*terminal_);
    // A terminal in its own modes has echoed each answer as it was typed.
    bool echoed = keysFromTerminal && outputToTerminal;
    // Answers typed at the terminal beside a pipe's reader: Ctrl-C is the
    // run's break key and no signal to the pipeline.
    if (outputToPipe && keysFromTerminal) {
      WaitForForeground(terminalFd_);
      rawMode_.emplace(RawModeGuard::LinesWithBreakKey{});
    }
    Transcript::Sink prompts;
    // The prompts go to the terminal too when standard output is a file;
    // a pipe's reader shows them itself, and nothing else is written there.
    if (terminalFd_ >= 0 && !outputToTerminal && !outputToPipe) {
      // The prompts' failures are not the run's to report.
      prompts = [fd = terminalFd_](std::string_view bytes) { WriteFully(fd, bytes); };
    }
    // Answers that came from elsewhere are shown after their prompts too.
    transcript_ = std::make_unique<Transcript>(*screen_, TranscriptWriter(), glyphs, echoed,
                                               std::move(prompts), !keysFromTerminal);
  }
  if (transcript_ != nullptr) screen_->Follow(*transcript_);
  glyphs_ = glyphs;
  // A script that does not read the screen reads the failures here.
  failuresTold_ = (!outputToTerminal || !keysFromTerminal) &&
                  !(transcript_ != nullptr && SameFile(STDOUT_FILENO, STDERR_FILENO));
  // Lines for standard error on the terminal of the full screen would land
  // among its cells: they wait until it is put back.
  errors_.Hold(ansi_ != nullptr && isatty(STDERR_FILENO) == 1);
  bytes_ = std::make_unique<DescriptorBytes>(STDIN_FILENO, typed);
  if (fullScreen && keysFromTerminal) {
    decoder_ = std::make_unique<TtyKeys>(*bytes_, utf8);
  } else {
    decoder_ = std::make_unique<PipeKeys>(*bytes_, utf8);
  }
  bothTerminals_ = keysFromTerminal && outputToTerminal;
  // Beside a pipe the terminal's echo is not the transcript's: the answers
  // go there as a run without a terminal gives them.
  terminalLines_ = keysFromTerminal && !fullScreen && !outputToPipe;
  if (terminalLines_) RecordInterruptKeys();
  HandSignalActions(this);
}

ConsoleSession::~ConsoleSession() { Restore(false); }

Key ConsoleSession::ReadKey() {
  // On the terminal before the run waits for a key; not once per key typed
  // or piped ahead, so that their screen and transcript go out in blocks.
  if (!decoder_->KeyWaiting()) SendScreen();
  return decoder_->ReadKey();
}

void ConsoleSession::PauseFor(int ms) { WaitActingOnSignals(-1, 0, ms); }

void StandardErrorLines::Write(std::string_view line) {
  if (hold_) {
    held_.append(line);
  } else {
    WriteFully(STDERR_FILENO, line);
  }
}

void StandardErrorLines::Release() {
  hold_ = false;
  if (!held_.empty()) WriteFully(STDERR_FILENO, held_);
  held_.clear();
}

void TranscriptOutput::Write(std::string_view bytes) {
  if (lost_) return;
  const WriteResult result = WriteFully(fd_, bytes);
  if (result.error != 0) {
    // Said once; the run goes on to its end without the transcript.
    lost_ = true;
    if (result.error != EPIPE) {
      errors_.Write(std::string("tolvan: write error: ") + std::strerror(result.error) + "\n");
    }
  }
}

Transcript::Sink ConsoleSession::TranscriptWriter() {
  // A terminal (one that cannot address its cursor) gets a descriptor of
  // its own, so a write that waits for it can be given up.
  const int fd = StdoutIsTerminal() ? OpenOutputDescriptor(STDOUT_FILENO) : STDOUT_FILENO;
  transcriptOutput_ = std::make_unique<TranscriptOutput>(fd, errors_);
  return [output = transcriptOutput_.get()](std::string_view bytes) { output->Write(bytes); };
}

void ConsoleSession::NoteFailure(std::string_view text) {
  if (!failuresTold_) return;
  errors_.Write("tolvan: " + TextInGlyphs(text, glyphs_) + "\n");
}

void ConsoleSession::SendScreen() {
  if (!ending_) ActOnSignals();
  if (ansi_ != nullptr && ansi_->RepaintWantedSinceAsked()) screen_->Repaint();
  screen_->Flush();
}

void ConsoleSession::Repaint() {
  screen_->Repaint();
  screen_->Flush();
}

void ConsoleSession::PutTerminalBack() {
  if (ansi_ != nullptr) {
    // The shell's notice and prompt on rows of their own, below the screen.
    ansi_->SetFinalCursor(ansi_->RowBelow(screen_->LowestWrittenRow()), 1);
    ansi_->Close();
  }
  LeaveRawMode();
}

void ConsoleSession::TakeTerminalAgain() {
  // The terminal's driver dropped the line being typed at the stop: the
  // prompt again, once the terminal is the run's to write on.
  if (terminalLines_ && transcript_ != nullptr && transcript_->AnswerAwaited()) {
    WaitForForeground(terminalFd_);
    transcript_->PromptAgain();
  }
  // A terminal in its own modes throughout is the shell's to keep.
  if (!rawMode_) return;
  WaitForForeground(terminalFd_);
  ReenterRawMode();
  if (ansi_ != nullptr) {
    ansi_->SetFinalCursor(0, 1);
    ansi_->Reopen();
  }
}

void ConsoleSession::Restore(bool normalEnd) {
  if (restored_) return;
  ending_ = true;
  // A stop from here on stops at once: the terminal is not taken again.
  StopAtOnceFromNow();
  // Outside the terminal's foreground the shell has it (the run was
  // stopped, or continued in the background): not a byte goes to it, and
  // its modes are the shell's.
  if (ansi_ != nullptr && !InForeground(terminalFd_)) ansi_->Abandon();
  if (!normalEnd && ansi_ != nullptr) {
    ansi_->SetFinalCursor(ansi_->RowBelow(screen_->LowestWrittenRow()), 1);
  }
  try {
    screen_->Flush();
    if (transcript_ != nullptr) transcript_->Close();
  } catch (...) {
    // Output that cannot reach the terminal any more is not worth a failure
    // on the way out.
  }
  restored_ = true;
  if (ansi_ != nullptr) ansi_->Close();
  rawMode_.reset();
  errors_.Release();
}

void ConsoleSession::End(int status, bool normalEnd) {
  Restore(normalEnd);
  if (status == kExitNormal && transcriptOutput_ != nullptr && transcriptOutput_->lost()) {
    status = kExitTranscriptLost;
  }
  std::exit(status);
}

void ConsoleSession::EndWithMessage(int status, std::string_view message) {
  Restore(false);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  End(status, false);
}

}  // namespace tolvan
