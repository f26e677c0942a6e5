// The line count on row 9 while the index is converted, sent to the
// terminal in frames.
#ifndef TOLVAN_CONVERTER_PROGRESS_DISPLAY_H_
#define TOLVAN_CONVERTER_PROGRESS_DISPLAY_H_

#include <chrono>
#include <cstdint>

#include "converter/conversion.h"

namespace tolvan {

class AnswerInput;
class Screen;

/// Shows the line count at row 9, column 17 as the conversion reaches each
/// path line. A large index has tens of thousands of sections: the count is
/// put on the screen and sent to the terminal at most once per frame, and
/// the latest count is never more than a frame late. Each frame makes the
/// console's service call (the screen sent, a stop, a continue or a resize
/// acted on), also when the count has not changed; it throws Terminated
/// when a termination signal has arrived.
class ProgressDisplay : public ProgressNotice {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kFrame = std::chrono::milliseconds(50);

  /// `screen` and `input` must outlive the display.
  ProgressDisplay(Screen& screen, AnswerInput& input) : screen_(screen), input_(input) {}

  void NoticeProgress(std::int64_t linesRead) override;
  void Tick() override;
  void NoticeEndOfIndex() override;

  /// Puts the count of the last path line on the screen if it is not there.
  void ShowLatest();
  /// The conversion has met the end of the index.
  bool endOfIndex() const { return endOfIndex_; }

 private:
  void Show();
  void SendFrame();

  Screen& screen_;
  AnswerInput& input_;
  std::int64_t latest_ = 0;
  bool pending_ = false;
  Clock::time_point shown_{};
  Clock::time_point frameSent_{};
  bool endOfIndex_ = false;
};

}  // namespace tolvan

#endif  // TOLVAN_CONVERTER_PROGRESS_DISPLAY_H_
