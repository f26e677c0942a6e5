// The report shown when the index has been converted.
#ifndef TOLVAN_CONVERTER_COMPLETION_REPORT_H_
#define TOLVAN_CONVERTER_COMPLETION_REPORT_H_

#include "converter/settings.h"

namespace tolvan {

class Screen;

/// Blanks the working area and shows the output file's name, the four
/// counters beside the two file names and the advice on editing the new
/// file, from row 8 down. Every piece is written on its own, so each is
/// subject to the fit rule.
void ShowCompletionReport(Screen& screen, const Settings& settings, const Counters& counters);

}  // namespace tolvan

#endif  // TOLVAN_CONVERTER_COMPLETION_REPORT_H_
