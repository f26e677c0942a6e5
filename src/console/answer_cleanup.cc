// The clean-up of a finished answer line.
#include "console/answer_cleanup.h"

namespace tolvan {

std::optional<std::string> CleanAnswer(std::string_view line) {
  std::size_t start = line.find_first_not_of(' ');
  // An empty or all-blank line is a valid empty answer, not a rejection. Past this point rest has
  // at least one character, which front() needs.
  if (start == std::string_view::npos) return std::string();
  std::string_view rest = line.substr(start);

  if (rest.front() == '"') {
    rest.remove_prefix(1);
    std::size_t close = rest.find('"');
    if (close == std::string_view::npos) return std::string(rest);
    std::string_view after = rest.substr(close + 1);
    if (after.find_first_not_of(' ') != std::string_view::npos) {
      return std::nullopt;
    }
    return std::string(rest.substr(0, close));
  }

  if (rest.find(',') != std::string_view::npos) return std::nullopt;
  // rest starts with a non-blank, so the search succeeds: for "abc  " last is 2 and three
  // characters are kept.
  std::size_t last = rest.find_last_not_of(' ');
  return std::string(rest.substr(0, last + 1));
}

}  // namespace tolvan
