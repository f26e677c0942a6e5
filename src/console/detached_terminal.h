// The full-screen output of a run that has none (no terminal, or one that
// cannot address its cursor): the screen lives only in its model, and what
// the run writes reaches the transcript.
#ifndef TOLVAN_CONSOLE_DETACHED_TERMINAL_H_
#define TOLVAN_CONSOLE_DETACHED_TERMINAL_H_

#include "console/terminal.h"

namespace tolvan {

class DetachedTerminal : public Terminal {
 public:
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
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_DETACHED_TERMINAL_H_
