// The clean-up of a finished answer line: leading blanks, double quotes,
// commas and trailing blanks.
#ifndef TOLVAN_CONSOLE_ANSWER_CLEANUP_H_
#define TOLVAN_CONSOLE_ANSWER_CLEANUP_H_

#include <optional>
#include <string>
#include <string_view>

namespace tolvan {

/// The answer a finished line holds, or nullopt when the line must be typed
/// again ("Redo from start"): leading blanks are skipped; a double quote
/// opens an answer taken as it stands up to the next double quote (or the
/// end), after which only blanks may follow; otherwise the answer runs to
/// the end, less trailing blanks, and a comma anywhere rejects the line.
std::optional<std::string> CleanAnswer(std::string_view line);

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_ANSWER_CLEANUP_H_
