// The order of the run's phases and what each kind of failure leads to.
#include "converter/program_flow.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "base/failure.h"
#include "base/run_constants.h"
#include "console/answer_input.h"
#include "console/screen.h"
#include "console/signals.h"
#include "converter/completion_report.h"
#include "converter/conversion.h"
#include "converter/dialogue.h"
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

// Shows the line count on row 9 as the conversion reaches each path line.
// A large index has tens of thousands of sections: the count is put on the
// screen and sent to the terminal at most once per frame, and the latest
// count is never more than a frame late.
class ScreenProgress : public ProgressNotice {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kFrame = std::chrono::milliseconds(50);

  explicit ScreenProgress(Screen& screen) : screen_(screen) {}

  void NoticeProgress(std::int64_t linesRead) override {
    latest_ = linesRead;
    pending_ = true;
    if (Clock::now() - shown_ >= kFrame) Show();
  }
  void Tick() override {
    CheckTermination();
    if (pending_ && Clock::now() - shown_ >= kFrame) Show();
  }
  void NoticeEndOfIndex() override {
    endOfIndex_ = true;
    ShowLatest();
  }
  /// Puts the count of the last path line on the screen if it is not there.
  void ShowLatest() {
    if (pending_) Show();
  }
  bool endOfIndex() const { return endOfIndex_; }

 private:
  void Show() {
    screen_.MoveCursor(kBaseRow + 1, 17);
    screen_.PutNumberLine(latest_);
    screen_.Flush();
    pending_ = false;
    shown_ = Clock::now();
  }

  Screen& screen_;
  std::int64_t latest_ = 0;
  bool pending_ = false;
  Clock::time_point shown_{};
  bool endOfIndex_ = false;
};

enum class Next { kRestart, kEndSequence };

class Run {
 public:
  explicit Run(ProgramParts& parts)
      : parts_(parts), screen_(parts.screen), input_(parts.input),
        channels_(parts.channels) {}

  int Go() {
    try {
      ShowTitleScreen(screen_, input_);
    } catch (const Failure& failure) {
      return Unhandled(failure, kAtStart);
    }
    bool armed = false;
    for (;;) {
      Next next = Next::kEndSequence;
      int status = 0;
      if (!Pass(armed, next, status)) return status;
      if (next == Next::kRestart) continue;
      return EndSequence();
    }
  }

 private:
  // One pass from the dialogue to the report. Returns false when the run
  // has ended (status set) on a failure that no dispatch handles.
  bool Pass(bool& armed, Next& next, int& status) {
    bool endOfIndex = false;
    try {
      settings_ = Settings();
      RunDialogue(screen_, input_, settings_);
      // From here on every numbered failure goes to the dispatch, which
      // stays armed through a restart.
      armed = true;
      Convert(endOfIndex);
      next = Next::kEndSequence;
      return true;
    } catch (const Failure& failure) {
      // Standard input that ends is never taken for anything but the end
      // of the run.
      if (!armed || endOfIndex ||
          failure.code() == FailureCode::kInputPastEndOfFile) {
        status = Unhandled(failure, endOfIndex ? kAfterIndex : kAtStart);
        return false;
      }
      return Dispatch(failure, next, status);
    }
  }

  // Steps from the counters to the report.
  void Convert(bool& endOfIndex) {
    counters_ = Counters();
    ClearRows(screen_, kBaseRow, kLastWorkingRow);
    screen_.PutText("Processing file: ");
    screen_.PutLine(settings_.indexPath);
    screen_.PutText("           Line:");
    screen_.PutNumberLine(counters_.linesRead);
    // On the terminal before the index is first read, however long that is.
    screen_.Flush();

    channels_.OpenInput(kIndexChannel, settings_.indexPath);
    channels_.OpenOutput(kOutputChannel, settings_.outputPath);
    channels_.SetLineWidth(kOutputChannel, kOutputWidth);

    ScreenProgress progress(screen_);
    try {
      ConvertIndex(channels_, settings_, counters_, progress);
    } catch (const Failure&) {
      endOfIndex = progress.endOfIndex();
      // The screen shows the count of the last path line read before the
      // failure's message goes below it.
      if (!endOfIndex) progress.ShowLatest();
      throw;
    }
    endOfIndex = true;
    ShowCompletionReport(screen_, settings_, counters_);
  }

  // The failure dispatch. Returns false when the run has ended (status set)
  // because a failure arose while the dispatch was busy.
  bool Dispatch(const Failure& failure, Next& next, int& status) {
    try {
      switch (failure.code()) {
        case FailureCode::kFileNotFound:
        case FailureCode::kDeviceUnavailable:
          screen_.PutLine("");
          screen_.PutLine(failure.code() == FailureCode::kFileNotFound
                              ? "File not found."
                              : "Device unavailable.");
          PressReturnPause(screen_, input_);
          // The failed pass may have left the index open (when the output
          // file could not be opened); the next pass opens it again.
          channels_.CloseAll();
          next = Next::kRestart;
          return true;
        default:
          screen_.PutLine("");
          screen_.PutText("Error");
          screen_.PutNumberLine(failure.number());
          next = Next::kEndSequence;
          return true;
      }
    } catch (const Failure& inner) {
      status = Unhandled(inner, kInDispatch);
      return false;
    }
  }

  int EndSequence() {
    for (;;) {
      try {
        screen_.PutLine("");
        PressReturnPause(screen_, input_);
        channels_.CloseChannels({kIndexChannel, kOutputChannel});
        channels_.CloseAll();
        return kExitNormal;
      } catch (const Failure& failure) {
        if (failure.code() == FailureCode::kInputPastEndOfFile) {
          return Unhandled(failure, kAtEnd);
        }
        Next next = Next::kEndSequence;
        int status = 0;
        if (!Dispatch(failure, next, status)) return status;
        // A restart cannot follow a failure of the end sequence: no file is
        // opened here. Any other number runs the end sequence again.
      }
    }
  }

  // Ends the run after a failure that no dispatch handles.
  int Unhandled(const Failure& failure, const char* address) {
    const std::string message =
        std::string(failure.what()) + " in " + "line " + "No line number in " +
        "module " + "TOLVAN  " + " at address " + address;
    bool shown = false;
    try {
      screen_.PutLine("");
      screen_.PutLine(message);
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
    if (shown && parts_.bothTerminals) {
      try {
        screen_.PutLine("");
        screen_.PutText("Hit any key to return to system");
        screen_.Flush();
        if (parts_.pause) parts_.pause();
        input_.DiscardTypeAhead();
        input_.WaitForAnyKey();
        screen_.PutLine("");
      } catch (const Failure&) {
      }
    }
    return kExitUnhandled;
  }

  ProgramParts& parts_;
  Screen& screen_;
  AnswerInput& input_;
  Channels& channels_;
  Settings settings_;
  Counters counters_;
};

}  // namespace

int RunConverter(ProgramParts& parts) { return Run(parts).Go(); }

}  // namespace tolvan
