// The progress count's frames.
#include "converter/progress_display.h"

#include "console/answer_input.h"
#include "console/screen.h"
#include "converter/screen_routines.h"

namespace tolvan {

void ProgressDisplay::NoticeProgress(std::int64_t linesRead) {
  latest_ = linesRead;
  pending_ = true;
  // A count arriving 20 ms after the last one shown only stays pending; the newest one goes out at
  // the first call 50 ms or more after that showing, or at ShowLatest.
  if (Clock::now() - shown_ >= kFrame) Show();
}

void ProgressDisplay::Tick() {
  Clock::time_point now = Clock::now();
  if (pending_ && now - shown_ >= kFrame) {
    Show();
  } else if (now - frameSent_ >= kFrame) {
    // Show sends a frame itself, so this is reached only when no count is due.
    SendFrame();
  }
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
  pending_ = false;
  shown_ = Clock::now();
  SendFrame();
}

void ProgressDisplay::SendFrame() {
  input_.SendScreen();
  // Taken after SendScreen returns, so time spent sending does not shorten the wait before Tick's
  // next frame without a count.
  frameSent_ = Clock::now();
}

}  // namespace tolvan
