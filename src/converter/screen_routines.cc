// The working-area routines shared by the converter's screens.
#include "converter/screen_routines.h"

#include "console/answer_input.h"
#include "console/screen.h"
#include "text/text.h"

namespace tolvan {

void ClearRows(Screen& screen, int first, int last) {
  const std::string blanks = Blanks(kScreenColumns);
  screen.MoveCursor(first, 1);
  for (int row = first; row < last; ++row) screen.PutLine(blanks);
  // The last row gets no line end, so row 24 never scrolls the screen.
  screen.PutText(blanks);
  screen.MoveCursor(first, 1);
}

void PressReturnPause(Screen& screen, AnswerInput& input) {
  screen.PutText("Press <Return> when ready...");
  input.AskAnswerPlain("");
  ClearRows(screen, kBaseRow, kLastWorkingRow);
}

}  // namespace tolvan
