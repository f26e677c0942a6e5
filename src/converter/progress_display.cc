// The progress count's frames.
#include "converter/progress_display.h"

#include "console/screen.h"
#include "base/signals.h"
#include "converter/screen_routines.h"

namespace tolvan {

void ProgressDisplay::NoticeProgress(std::int64_t linesRead) {
  latest_ = linesRead;
  pending_ = true;
  if (Clock::now() - shown_ >= kFrame) Show();
}

void ProgressDisplay::Tick() {
  CheckTermination();
  if (pending_ && Clock::now() - shown_ >= kFrame) Show();
}

void ProgressDisplay::NoticeEndOfIndex() {
  endOfIndex_ = true;
  ShowLatest();
}

void ProgressDisplay::ShowLatest() {
  if (pending_) Show();
}

void ProgressDisplay::Show() {
  screen_.MoveCursor(kBaseRow + 1, 17);
  screen_.PutNumberLine(latest_);
  screen_.Flush();
  pending_ = false;
  shown_ = Clock::now();
}

}  // namespace tolvan
