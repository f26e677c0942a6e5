// The routines of the run's ends shared by the converter's screens.
#include "converter/screen_routines.h"

#include "base/failure.h"
#include "console/answer_input.h"
#include "console/screen.h"

namespace tolvan {

void PressReturnPause(Screen& screen, AnswerInput& input) {
  screen.PutText("Press <Return> when ready...");
  input.AskAnswerPlain("");
  screen.ClearRows(kBaseRow, kLastWorkingRow);
}

void FinalWait(Screen& screen, AnswerInput& input) {
  if (!input.bothTerminals()) return;
  screen.LineEnd();
  screen.WriteShown("Hit any key to return to system");
  screen.BeginAnswer();
  // On the terminal before the pause.
  input.SendScreen();
  input.Pause();
  input.DiscardTypeAhead();
  try {
    input.WaitForAnyKey();
  } catch (const Failure&) {
    // The keyboard has gone (62): there is no key to wait for, and the run
    // still ends as it was ending.
  }
  screen.LineEnd();
  screen.EndAnswer("", true);
}

void FinishBreak(Screen& screen, AnswerInput& input) {
  FinalWait(screen, input);
  screen.Flush();
}

}  // namespace tolvan
