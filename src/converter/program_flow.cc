// The order of the run's phases and what each kind of failure leads to.
#include "converter/program_flow.h"

#include <cstdio>
#include <string>

#include "base/failure.h"
#include "base/run_constants.h"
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

constexpr int kOutputWidth = 132;

// Where an unhandled failure arose, shown as the code address of its report.
const char* const kAtStart = "0001:0134";      // title screen, dialogue
const char* const kInDispatch = "0001:02A6";   // while a failure is handled
const char* const kAfterIndex = "0001:03F0";   // final write, report
const char* const kAtEnd = "0001:04C2";        // end sequence

// What the run does next.
struct Next {
  enum Step {
    kDialogue,     // the dialogue (again): the restart point
    kEndSequence,  // the empty line, the Return pause, the channels closed
    kExit,         // the run is over with `status`
  };
  Step step;
  int status = kExitNormal;

  static Next Dialogue() { return {kDialogue}; }
  static Next EndSequence() { return {kEndSequence}; }
  static Next Exit(int status) { return {kExit, status}; }
};

// How far the run has come, which decides what a numbered failure leads to.
enum class Phase {
  kUnarmed,     // title screen, first dialogue: a failure is unhandled
  kArmed,       // every failure goes to the dispatch, through restarts too
  kIndexEnded,  // the index has ended (final write, report): unhandled
};

class Run {
 public:
  explicit Run(ProgramParts& parts)
      : parts_(parts), screen_(parts.screen), input_(parts.input),
        channels_(parts.channels) {}

  int Go() {
    try {
      Next next = Title();
      while (next.step == Next::kDialogue) next = Pass();
      if (next.step == Next::kEndSequence) next = EndSequence();
      return next.status;
    } catch (const BreakRequested&) {
      // At any answer: the title's pause, the dialogue, the dispatch's pause
      // or the end sequence's.
      return EndAfterBreak();
    }
  }

 private:
  Next Title() {
    try {
      ShowTitleScreen(screen_, input_);
      return Next::Dialogue();
    } catch (const Failure& failure) {
      return Next::Exit(Unhandled(failure, kAtStart));
    }
  }

  // One pass from the dialogue to the report.
  Next Pass() {
    try {
      settings_ = Settings();
      RunDialogue(screen_, input_, settings_);
      phase_ = Phase::kArmed;
      Convert();
      return Next::EndSequence();
    } catch (const Failure& failure) {
      // Standard input that ends is never taken for anything but the end
      // of the run.
      if (phase_ != Phase::kArmed ||
          failure.code() == FailureCode::kInputPastEndOfFile) {
        return Next::Exit(Unhandled(
            failure, phase_ == Phase::kIndexEnded ? kAfterIndex : kAtStart));
      }
      return Dispatch(failure);
    }
  }

  // Steps from the counters to the report.
  void Convert() {
    counters_ = Counters();
    ClearRows(screen_, kBaseRow, kLastWorkingRow);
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
    channels_.SetLineWidth(kOutputChannel, kOutputWidth);

    ProgressDisplay progress(screen_, input_);
    try {
      ConvertIndex(channels_, settings_, counters_, progress);
    } catch (const Failure&) {
      if (progress.endOfIndex()) {
        phase_ = Phase::kIndexEnded;
      } else {
        // The screen shows the count of the last path line read before the
        // failure's message goes below it.
        progress.ShowLatest();
      }
      throw;
    }
    phase_ = Phase::kIndexEnded;
    ShowCompletionReport(screen_, settings_, counters_);
  }

  // The failure dispatch.
  Next Dispatch(const Failure& failure) {
    try {
      switch (failure.code()) {
        case FailureCode::kFileNotFound:
        case FailureCode::kDeviceUnavailable:
        {
          const char* message = failure.code() == FailureCode::kFileNotFound
                                    ? "File not found."
                                    : "Device unavailable.";
          screen_.PutLine("");
          screen_.PutLine(message);
          screen_.NoteFailure(message);
          PressReturnPause(screen_, input_);
          // The failed pass may have left the index open (when the output
          // file could not be opened); the next pass opens it again.
          channels_.CloseAll();
          return Next::Dialogue();
        }
        default:
          screen_.PutLine("");
          screen_.PutText("Error");
          screen_.PutNumberLine(failure.number());
          screen_.NoteFailure("Error " + std::to_string(failure.number()));
          return Next::EndSequence();
      }
    } catch (const Failure& inner) {
      return Next::Exit(Unhandled(inner, kInDispatch));
    }
  }

  Next EndSequence() {
    for (;;) {
      try {
        screen_.PutLine("");
        PressReturnPause(screen_, input_);
        channels_.CloseChannels({kIndexChannel, kOutputChannel});
        channels_.CloseAll();
        return Next::Exit(kExitNormal);
      } catch (const Failure& failure) {
        if (failure.code() == FailureCode::kInputPastEndOfFile) {
          return Next::Exit(Unhandled(failure, kAtEnd));
        }
        Next next = Dispatch(failure);
        if (next.step == Next::kExit) return next;
        // A restart cannot follow a failure of the end sequence: no file is
        // opened here. Any other number runs the end sequence again.
      }
    }
  }

  // Ends the run after a break at any answer, "*Break*" already shown: the
  // channels are closed first, so the output file keeps every line written
  // so far while the break waits for its last key.
  int EndAfterBreak() {
    try {
      channels_.CloseAll();
    } catch (const Failure&) {
      // A break ends the run with status 0 whatever the closing reports.
    }
    input_.FinishBreak();
    return kExitNormal;
  }

  // Ends the run after a failure that no dispatch handles.
  int Unhandled(const Failure& failure, const char* address) {
    // Only the failure's text and the code address vary; the module name is
    // padded with blanks to eight characters.
    const std::string message = std::string(failure.what()) +
                                " in line No line number in module TOLVAN   at address " +
                                address;
    bool shown = false;
    try {
      screen_.PutLine("");
      screen_.PutLine(message);
      screen_.NoteFailure(message);
      screen_.Flush();
      shown = true;
    } catch (const Failure&) {
    }
    if (!shown) std::fprintf(stderr, "\n%s\n", message.c_str());
    try {
      channels_.CloseAll();
    } catch (const Failure&) {
      // The run is ending on a failure already; the first one is reported.
    }
    if (shown) input_.FinalWait();
    return kExitUnhandled;
  }

  ProgramParts& parts_;
  Screen& screen_;
  AnswerInput& input_;
  Channels& channels_;
  Phase phase_ = Phase::kUnarmed;
  Settings settings_;
  Counters counters_;
};

}  // namespace

int RunConverter(ProgramParts& parts) { return Run(parts).Go(); }

}  // namespace tolvan
