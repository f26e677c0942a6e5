// The setup dialogue: the eleven questions that fill the settings record.
#ifndef TOLVAN_CONVERTER_DIALOGUE_H_
#define TOLVAN_CONVERTER_DIALOGUE_H_

#include "converter/settings.h"

namespace tolvan {

class AnswerInput;
class Screen;

/// Asks the eleven questions on rows 8 to 18, each until its answer is
/// accepted, and fills `settings` field by field (an empty answer takes the
/// built-in default). A rejected answer shows its message two rows below the
/// question and the question is asked again on its own row. Raises only what
/// the answer input raises. Where `asking` is given, it holds the number of
/// the question being asked (1 to 11) while it is.
void RunDialogue(Screen& screen, AnswerInput& input, Settings& settings, int* asking = nullptr);

}  // namespace tolvan

#endif  // TOLVAN_CONVERTER_DIALOGUE_H_
