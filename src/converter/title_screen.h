// The title screen the converter opens with.
#ifndef TOLVAN_CONVERTER_TITLE_SCREEN_H_
#define TOLVAN_CONVERTER_TITLE_SCREEN_H_

namespace tolvan {

class AnswerInput;
class Screen;

/// Draws the shaded band with the framed title box on rows 1 to 6, the
/// description, the note and the contact lines from row 8, then waits for
/// Return and blanks rows 8 to 24. Rows 1 to 7 stay as drawn.
void ShowTitleScreen(Screen& screen, AnswerInput& input);

}  // namespace tolvan

#endif  // TOLVAN_CONVERTER_TITLE_SCREEN_H_
