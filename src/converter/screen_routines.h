// The screen routines of the run's ends, which the converter's phases share:
// the Return pause, and the final wait of a run that ends short of its
// normal end.
#ifndef TOLVAN_CONVERTER_SCREEN_ROUTINES_H_
#define TOLVAN_CONVERTER_SCREEN_ROUTINES_H_

namespace tolvan {

class AnswerInput;
class Screen;

/// The first row below the title box: the dialogue, the progress lines, the
/// messages and the report are placed from here down to row 24.
inline constexpr int kBaseRow = 8;
inline constexpr int kLastWorkingRow = 24;

/// "Press <Return> when ready...", an answer read and discarded, then the
/// working area blanked. Raises what the answer input raises (62 when
/// standard input ends).
void PressReturnPause(Screen& screen, AnswerInput& input);

/// The final wait of a run that ends short of its normal end: when both
/// standard input and output are the terminal, a line end, "Hit any key to
/// return to system", the half-second pause, keys typed ahead discarded, a
/// wait for one key and a line end. Keys that end during the wait (62)
/// count as the key; a termination signal noticed there propagates as
/// Terminated.
void FinalWait(Screen& screen, AnswerInput& input);

/// The rest of a break, after the caller has closed its channels: the
/// final wait, then everything shown reaches the terminal.
void FinishBreak(Screen& screen, AnswerInput& input);

}  // namespace tolvan

#endif  // TOLVAN_CONVERTER_SCREEN_ROUTINES_H_
