// The backend of a run without any terminal (cron, a container, a CI job):
// the screen lives only in its model, the writing operations go to
// standard output.
#ifndef TOLVAN_CONSOLE_DETACHED_TERMINAL_H_
#define TOLVAN_CONSOLE_DETACHED_TERMINAL_H_

#include "console/terminal.h"

namespace tolvan {

class DetachedTerminal : public Terminal {
 public:
  /// Stream bytes go to `streamFd` when it is not -1.
  explicit DetachedTerminal(int streamFd) : streamFd_(streamFd) {}
  int StartRow() const override { return 1; }
  int StartColumn() const override { return 1; }
  void WriteRun(int, int, std::string_view, std::uint8_t, std::uint8_t) override {}
  void ScrollUp(int, int, int, Cell) override {}
  void FillCells(int, int, int, Cell) override {}
  void SetCursor(int, int) override {}
  void HideCursor() override {}
  void ShowCursor(CursorShape) override {}
  void Beep() override {}
  void Flush() override {}
  bool OutputIsStream() const override { return streamFd_ >= 0; }
  void WriteStream(std::string_view bytes) override;

 private:
  int streamFd_;
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_DETACHED_TERMINAL_H_
