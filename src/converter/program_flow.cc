// The order of the run's phases and what each kind of failure leads to.
#include "converter/program_flow.h"

#include <optional>
#include <string>

#include "base/failure.h"
#include "console/answer_input.h"
#include "console/screen.h"
#include "converter/completion_report.h"
#include "converter/conversion.h"
#include "converter/dialogue.h"
#include "converter/progress_display.h"
#include "converter/screen_routines.h"
#include "converter/settings.h"
#include "converter/title_screen.h"
#include "files/channels.h"

namespace tolvan {
namespace {

// What the run does next.
enum class Next {
  kDialogue,     // the dialogue (again) and the conversion: the restart point
  kEndSequence,  // the empty line, the Return pause, the channels closed
  kExit,         // the run is over
};

// How far the run has come, which decides what a numbered failure leads to.
enum class Phase {
  kUnarmed,      // title screen, first dialogue: a failure is unhandled
  kArmed,        // every failure goes to the dispatch, through restarts too
  kIndexEnded,   // the index has ended (final write, report): unhandled
  kDispatching,  // the dispatch shows a failure: another one is unhandled
  kEnding,       // the end sequence: dispatched, as at the final close
};

// Where an answer is read: what the line of the answers' end names.
enum class Asking {
  kTitle,         // the title's pause
  kQuestion,      // a question of the dialogue
  kFailurePause,  // the pause after "File not found." or "Device unavailable."
  kFinalPause,    // the end sequence's pause
};

// A failure shown, for a script: its number, its text and the file whose
// channel failed.
std::string FailureLine(const Failure& failure) {
  std::string line = "Error " + std::to_string(failure.number()) + ": " + failure.what();
  if (!failure.file().empty()) line += " (" + failure.file() + ")";
  return line;
}

// The code address of an unhandled failure's report: where it arose.
const char* AddressOf(Phase phase) {
  switch (phase) {
    case Phase::kUnarmed:
    case Phase::kArmed: return "0001:0134";  // title screen, dialogue
    case Phase::kDispatching: return "0001:02A6";
    case Phase::kIndexEnded: return "0001:03F0";  // final write, report
    case Phase::kEnding: return "0001:04C2";
  }
  return "0001:0000";
}

class Run {
 public:
  explicit Run(ProgramParts& parts)
      : screen_(parts.screen),
        input_(parts.input),
        channels_(parts.channels),
        noteFailure_(parts.noteFailure) {}

  // The run from the title screen to the end of its end sequence. Each phase
  // raises its failures; the dispatch takes those it handles, and the rest
  // reach the entry (RunConverter).
  int RunToTheEnd() {
    asking_ = Asking::kTitle;
    ShowTitleScreen(screen_, input_);
    Next next = Next::kDialogue;
    while (next != Next::kExit) {
      next = Dispatched(next == Next::kDialogue ? &Run::DialogueToReport : &Run::EndSequence);
    }
    return exitStatus_;
  }

  // Ends the run after a break at any answer, "*Break*" already shown: the
  // channels are closed first, so the output file keeps every line written
  // so far while the break waits for its last key. A break ends the run
  // whatever the closing reports.
  int EndAfterBreak() {
    channels_.CloseAll();
    FinishBreak(screen_, input_);
    return exitStatus_;
  }

  // Ends the run after a failure that no dispatch handles: the report, the
  // channels closed (the first failure is the one reported, not the
  // closing's), the last key wait at the terminal.
  int EndUnhandled(const Failure& failure) {
    // Only the failure's text and the code address vary; the module name is
    // padded with blanks to eight characters.
    screen_.PutLine("");
    const std::string report = std::string(failure.what()) +
                               " in line No line number in module TOLVAN   at address " +
                               AddressOf(Where());
    screen_.PutLine(report);
    if (failure.code() == FailureCode::kInputPastEndOfFile && failure.file().empty()) {
      Note("the answers ended " + AnsweredWhere() + " (" + failure.what() + ")");
    } else {
      Note(FailureLine(failure));
    }
    screen_.Flush();
    channels_.CloseAll();
    FinalWait(screen_, input_);
    // Standard input that ends after a failure was shown ends the run for
    // that failure's sake.
    if (failure.code() == FailureCode::kInputPastEndOfFile && exitStatus_ != kExitNormal) {
      return exitStatus_;
    }
    return kExitUnhandled;
  }

 private:
  // Runs one phase with the failure dispatch armed where the phase arms it.
  Next Dispatched(Next (Run::*phase)()) {
    try {
      return (this->*phase)();
    } catch (const Failure& failure) {
      if (!Dispatchable(failure)) throw;  // to the entry: unhandled
      return Dispatch(failure);
    }
  }

  // One pass from the dialogue to the report.
  Next DialogueToReport() {
    settings_ = Settings();
    progress_.reset();
    asking_ = Asking::kQuestion;
    RunDialogue(screen_, input_, settings_, &question_);
    phase_ = Phase::kArmed;

    counters_ = Counters();
    screen_.ClearRows(kBaseRow, kLastWorkingRow);
    // The path is written on its own: one too long for the rest of the row
    // starts on the next row.
    screen_.PutText("Processing file: ");
    screen_.PutLine(settings_.indexPath);
    screen_.PutText("           Line:");
    screen_.PutNumberLine(counters_.linesRead);
    // On the terminal before the index is first read, however long that is.
    screen_.Flush();

    channels_.OpenInput(kIndexChannel, settings_.indexPath);
    channels_.OpenOutput(kOutputChannel, settings_.outputPath);
    // The files a restart asked for are there now.
    exitStatus_ = kExitNormal;

    progress_.emplace(screen_, input_);
    ConvertIndex(channels_, settings_, counters_, *progress_);
    phase_ = Phase::kIndexEnded;
    // The report tells of a file that is written: its last block goes now,
    // not at the closing. A failure of that write is the closing's to raise,
    // so that it is dispatched as one at the closing would be.
    channels_.FlushOutput(kOutputChannel);
    ShowCompletionReport(screen_, settings_, counters_);
    return Next::kEndSequence;
  }

  Next EndSequence() {
    phase_ = Phase::kEnding;
    screen_.PutLine("");
    asking_ = Asking::kFinalPause;
    PressReturnPause(screen_, input_);
    channels_.CloseChannels({kIndexChannel, kOutputChannel});
    if (const std::optional<Failure> failure = channels_.CloseAll()) throw *failure;
    return Next::kExit;
  }

  // Where the run stands: a failure after the conversion met the end of the
  // index comes from its final write.
  Phase Where() const {
    if (phase_ == Phase::kArmed && progress_ && progress_->endOfIndex()) {
      return Phase::kIndexEnded;
    }
    return phase_;
  }

  // Standard input that ends is never taken for anything but the end of the
  // run.
  bool Dispatchable(const Failure& failure) const {
    const Phase phase = Where();
    return (phase == Phase::kArmed || phase == Phase::kEnding) &&
           failure.code() != FailureCode::kInputPastEndOfFile;
  }

  // The failure dispatch. A restart cannot follow a failure of the end
  // sequence (no file is opened there): any number but 53 and 68 runs the
  // end sequence (again).
  Next Dispatch(const Failure& failure) {
    phase_ = Phase::kDispatching;
    // The screen shows the count of the last path line read before the
    // failure's message goes below it.
    if (progress_) progress_->ShowLatest();
    screen_.PutLine("");
    exitStatus_ = failure.number();
    if (failure.code() != FailureCode::kFileNotFound &&
        failure.code() != FailureCode::kDeviceUnavailable) {
      screen_.PutText("Error");
      screen_.PutNumberLine(failure.number());
      Note(FailureLine(failure));
      return Next::kEndSequence;
    }
    const char* message =
        failure.code() == FailureCode::kFileNotFound ? "File not found." : "Device unavailable.";
    screen_.PutLine(message);
    Note(FailureLine(failure));
    asking_ = Asking::kFailurePause;
    PressReturnPause(screen_, input_);
    // The failed pass may have left the index open (when the output file
    // could not be opened); the next pass opens it again.
    if (const std::optional<Failure> closing = channels_.CloseAll()) throw *closing;
    phase_ = Phase::kArmed;
    return Next::kDialogue;
  }

  void Note(const std::string& line) {
    if (noteFailure_) noteFailure_(line);
  }

  // Where the answer being read was asked.
  std::string AnsweredWhere() const {
    switch (asking_) {
      case Asking::kTitle: return "at the title's pause";
      case Asking::kQuestion: return "at question " + std::to_string(question_);
      case Asking::kFailurePause: return "at the failure's pause";
      case Asking::kFinalPause: return "at the final pause";
    }
    return "";
  }

  Screen& screen_;
  AnswerInput& input_;
  Channels& channels_;
  const std::function<void(const std::string&)>& noteFailure_;
  Phase phase_ = Phase::kUnarmed;
  Asking asking_ = Asking::kTitle;
  int question_ = 1;  // the dialogue's question being asked, 1 to 11
  // The number of the last failure shown, 0 when none is: "Error" and its
  // number for good, "File not found." or "Device unavailable." until the
  // next pass has opened both files.
  int exitStatus_ = kExitNormal;
  Settings settings_;
  Counters counters_;
  std::optional<ProgressDisplay> progress_;
};

}  // namespace

int RunConverter(ProgramParts& parts) {
  Run run(parts);
  try {
    const int status = run.RunToTheEnd();
    parts.endedBySequence = true;
    return status;
  } catch (const BreakRequested&) {
    // At any answer: the title's pause, the dialogue, the dispatch's pause
    // or the end sequence's.
    return run.EndAfterBreak();
  } catch (const Failure& failure) {
    return run.EndUnhandled(failure);
  }
}

}  // namespace tolvan
