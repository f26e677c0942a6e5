// The console of one run: the raw mode it keeps, the screen and its two
// outputs (the full-screen terminal and the transcript), the keys of
// standard input, and the one wait for input, where what happened to the
// terminal meanwhile (a stop, a continue, a resize, a termination) is acted
// on.
#ifndef TOLVAN_CONSOLE_CONSOLE_SESSION_H_
#define TOLVAN_CONSOLE_CONSOLE_SESSION_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/signals.h"
#include "console/glyphs.h"
#include "console/input_bytes.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "console/transcript.h"
#include "console/tty.h"

namespace tolvan {

class AnsiTerminal;

/// Lines for standard error during a run: written at once, or, while the
/// full screen is drawn on the terminal that standard error is too, held
/// (they would land among its cells) until Release.
class StandardErrorLines {
 public:
  void Hold(bool hold) { hold_ = hold; }
  void Write(std::string_view line);
  /// The terminal is put back: the held lines are written, later ones at
  /// once.
  void Release();

 private:
  bool hold_ = false;
  std::string held_;
};

/// The transcript's bytes on their descriptor. A write that the descriptor
/// refuses is told once on standard error (not when its reader has gone
/// away, which knows) and ends the transcript, not the run.
class TranscriptOutput {
 public:
  TranscriptOutput(int fd, StandardErrorLines& errors) : fd_(fd), errors_(errors) {}
  void Write(std::string_view bytes);
  bool lost() const { return lost_; }

 private:
  int fd_;
  StandardErrorLines& errors_;
  bool lost_ = false;
};

class ConsoleSession : public KeySource, private SignalActions {
 public:
  /// Opens the console; call it after CheckConsoleSize and
  /// InstallSignalHandlers, and make it the only one.
  /// - On a terminal that can address its cursor: waits until the process
  ///   is in its foreground, enters raw mode (the signal keys kept when the
  ///   keys come from elsewhere), keeps the keys typed before that (a Return
  ///   stays a Return), asks the terminal's cursor and asks for the
  ///   application keypad. When standard output is not the terminal, the
  ///   writing operations go to the transcript on standard output instead.
  /// - With no terminal, or one whose TERM is dumb or unset: the screen is
  ///   kept in memory and the transcript goes to standard output (and the
  ///   prompts to the terminal too, when standard output is not it); the
  ///   terminal stays in its own modes and its lines are the answers.
  /// Keys come from the terminal when standard input is one and can be read
  /// key by key, and from standard input's characters otherwise. End,
  /// EndWithMessage and the destructor restore the terminal.
  ConsoleSession();
  ~ConsoleSession() override;
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  Screen& screen() { return *screen_; }
  /// The keys of the run: every wait for them is the session's.
  KeySource& keys() { return *this; }
  /// Standard input and standard output are both the terminal.
  bool bothTerminals() const { return bothTerminals_; }
  /// The keys are the lines of a terminal read in its own mode, which it
  /// echoes as they are typed (no full screen): its interrupt key (Ctrl-C)
  /// comes as the break key.
  bool terminalLines() const { return terminalLines_; }

  /// The screen sent first (SendScreen) when no key is waiting, then the
  /// next key.
  Key ReadKey() override;
  bool KeyWaiting() override { return decoder_->KeyWaiting(); }
  void DiscardTypeAhead() override { decoder_->DiscardTypeAhead(); }
  /// The signals recorded since the last call acted on by their owner
  /// (ActOnSignals, with this session's actions), then the screen sent to
  /// the terminal.
  void SendScreen() override;
  /// Waits `ms` beside the signals, acting on them as a wait for a key
  /// does; the keys that arrive meanwhile stay where they are.
  void PauseFor(int ms) override;

  /// The last frame flushed, then the terminal put back as it was found,
  /// the transcript's last line ended. `normalEnd`: the cursor stays where
  /// the run left it; otherwise it goes to column 1 of the row below the
  /// last row written, for the shell's prompt. Nothing is written to the
  /// terminal afterwards. Idempotent.
  void Restore(bool normalEnd = true);

  /// A failure the run shows, as one line "tolvan: " and `text` on standard
  /// error for a script: when standard output is not the terminal or the
  /// keys do not come from it, and not when the transcript on standard
  /// output already holds it (standard error is the same file); as
  /// StandardErrorLines writes.
  void NoteFailure(std::string_view text);

  /// Restore, then the process ends with `status`; 1 instead of 0 when the
  /// transcript could not be written. Channels are the caller's to close
  /// first.
  [[noreturn]] void End(int status, bool normalEnd = true);
  /// Restore (not a normal end), then `message` and a line end on standard
  /// error, then End.
  [[noreturn]] void EndWithMessage(int status, std::string_view message);

 private:
  /// The full screen on the terminal, once raw mode is on: the start
  /// queries asked, the ANSI terminal and its screen made, and a transcript
  /// when standard output is elsewhere. Returns the keys typed ahead of it.
  std::string StartFullScreen(GlyphMode glyphs, bool keysFromTerminal, bool outputToTerminal);
  /// The transcript's sink: a TranscriptOutput on standard output, or on
  /// a descriptor of its own on it when it is a terminal.
  Transcript::Sink TranscriptWriter();
  /// The signals' owner's actions (ActOnSignals). PutTerminalBack: the
  /// terminal put back for a stop, the cursor below the screen.
  /// TakeTerminalAgain: raw mode and the terminal's modes taken again, once
  /// the process is in the foreground. Repaint: the screen drawn anew and
  /// sent.
  void PutTerminalBack() override;
  void TakeTerminalAgain() override;
  void Repaint() override;

  std::optional<RawModeGuard> rawMode_;  // made first, put back last
  std::unique_ptr<Terminal> terminal_;
  AnsiTerminal* ansi_ = nullptr;  // terminal_ when there is a full screen
  std::unique_ptr<Screen> screen_;
  StandardErrorLines errors_;
  std::unique_ptr<TranscriptOutput> transcriptOutput_;
  std::unique_ptr<Transcript> transcript_;  // follows screen_
  std::unique_ptr<DescriptorBytes> bytes_;
  std::unique_ptr<KeySource> decoder_;
  int terminalFd_ = -1;
  GlyphMode glyphs_ = GlyphMode::kUtf8;
  bool failuresTold_ = false;  // NoteFailure writes to standard error
  bool bothTerminals_ = false;
  bool terminalLines_ = false;
  bool ending_ = false;
  bool restored_ = false;
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_CONSOLE_SESSION_H_
