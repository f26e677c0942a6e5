// The answers the end-to-end tests pipe in, each ended as a terminal ends a
// line typed in cooked mode.
#ifndef TOLVAN_TESTS_E2E_PIPED_ANSWERS_H_
#define TOLVAN_TESTS_E2E_PIPED_ANSWERS_H_

#include <string>

namespace tolvan {

/// `count` Returns: the title pause and the questions after it, each left
/// at its default; 13 answer a whole run.
inline std::string Returns(int count) {
  std::string answers;
  for (int i = 0; i < count; ++i) answers += "\r\n";
  return answers;
}

/// Every answer the default but the output file's name `output`, then the
/// Return after the report or after "Error" and its number.
inline std::string AnswersWithOutput(const std::string& output) {
  return Returns(11) + output + "\r\n" + Returns(1);
}

}  // namespace tolvan

#endif  // TOLVAN_TESTS_E2E_PIPED_ANSWERS_H_
