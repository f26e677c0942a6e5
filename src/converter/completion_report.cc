// The completion report: counters and advice.
#include "converter/completion_report.h"

#include <cstdint>
#include <string_view>

#include "console/screen.h"
#include "converter/screen_routines.h"

namespace tolvan {
namespace {

// The advice is cyan on black.
constexpr ColourPair kAdviceColours{kCyan, kBlack};

// Carries on the sentence that the report's "newly created file" line begins, so the two must be
// changed together. The rows are broken by hand, one word even across two of them, and the test
// holds its own copy of the text.
const char* const kAdvice[] = {
    "Systems' Magnum BBS MAGFILE utility.  You should edit this new file and",
    "sprinkle it with '#AREA: a' statements, where 'a' is a file area, should",
    "you want to spread the files around from area to area.  The file desc-",
    "riptions precede their names, so area descriptors should be placed just",
    "before the '#DESC:' keyword.",
};

// A counter row that names the file it counts: "<label> n   [<file>]".
void PutCountOfFile(Screen& screen, std::string_view label, std::int64_t count,
                    std::string_view file) {
  // Each piece is placed separately, so a long name moves to the next row whole. "  Lines written:
  // 2345   [" takes 25 columns; a name of 57 characters would need 82 and starts a new row.
  screen.PutText(label);
  screen.PutNumber(count);
  screen.PutText("  [");
  screen.PutText(file);
  screen.PutLine("]");
}

}  // namespace

void ShowCompletionReport(Screen& screen, const Settings& settings, const Counters& counters) {
  // Must come first: the rows below are written from row 8 on without another cursor move.
  screen.ClearRows(kBaseRow, kLastWorkingRow);
  screen.PutLine("");

  screen.PutText("Finished writing file '");
  screen.PutText(settings.outputPath);
  screen.PutLine("'");

  PutCountOfFile(screen, "     Lines read:", counters.linesRead, settings.indexPath);
  PutCountOfFile(screen, "  Lines written:", counters.linesWritten, settings.outputPath);

  screen.PutText("     Path count:");
  screen.PutNumberLine(counters.pathCount);
  screen.PutText("   File entries:");
  screen.PutNumberLine(counters.fileEntries);
  screen.PutLine("");

  screen.SetColour(kAdviceColours);
  screen.PutText("The newly created file '");
  screen.PutText(settings.outputPath);
  screen.PutLine("', can now be used with Gilmore");
  for (const char* line : kAdvice) screen.PutLine(line);
  // The colour stays set on the screen, so without this later text would be cyan too.
  screen.SetColour(kNormalColours);
}

}  // namespace tolvan
