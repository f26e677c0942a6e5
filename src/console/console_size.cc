// The console's size check.
#include "console/console_size.h"

#include <cstdio>

#include "console/tty.h"

namespace tolvan {

std::string TerminalSizeProblem() {
  // A run without the full screen writes its transcript in any window.
  if (!FullScreenWanted()) return "";
  int columns = 0;
  int rows = 0;
  if (!TerminalSize(columns, rows) || (columns >= 80 && rows >= 24)) return "";
  return "tolvan: the terminal must be at least 80 columns by 24 rows; this one is " +
         std::to_string(columns) + "x" + std::to_string(rows);
}

bool CheckConsoleSize() {
  std::string problem = TerminalSizeProblem();
  if (problem.empty()) return true;
  std::fprintf(stderr, "%s\n", problem.c_str());
  return false;
}

}  // namespace tolvan
