// The two screen routines the converter's phases share: blanking the working
// area and the Return pause.
#ifndef TOLVAN_CONVERTER_SCREEN_ROUTINES_H_
#define TOLVAN_CONVERTER_SCREEN_ROUTINES_H_

namespace tolvan {

class AnswerInput;
class Screen;

/// The first row below the title box: the dialogue, the progress lines, the
/// messages and the report are placed from here down to row 24.
inline constexpr int kBaseRow = 8;
inline constexpr int kLastWorkingRow = 24;

/// Blanks rows first..last in the current colours without scrolling (the
/// last row is written without a line end) and puts the cursor at
/// (first, 1).
void ClearRows(Screen& screen, int first, int last);

/// "Press <Return> when ready...", an answer read and discarded, then the
/// working area blanked. Raises what the answer input raises (62 when
/// standard input ends).
void PressReturnPause(Screen& screen, AnswerInput& input);

}  // namespace tolvan

#endif  // TOLVAN_CONVERTER_SCREEN_ROUTINES_H_
