// The title box, the description of the program and the maker's contact lines.
#include "converter/title_screen.h"

#include <string>

#include "console/screen.h"
#include "converter/screen_routines.h"
#include "text/text.h"

namespace tolvan {
namespace {

// These codes go to the screen one cell per byte, so a box side or corner is a one-character
// string built from the code.
constexpr unsigned char kLightShade = 176;
constexpr unsigned char kMediumShade = 177;
constexpr unsigned char kVertical = 186;
constexpr unsigned char kTopRight = 187;
constexpr unsigned char kBottomRight = 188;
constexpr unsigned char kBottomLeft = 200;
constexpr unsigned char kTopLeft = 201;
constexpr unsigned char kHorizontal = 205;

// The box black on cyan, the note yellow, the contact lines light cyan.
constexpr ColourPair kBoxColours{kBlack, kCyan};
constexpr ColourPair kNoteColours{kYellow, kBlack};
constexpr ColourPair kContactColours{kLightCyan, kBlack};

// The box covers columns 5 to 76 (5 + 72 - 1). Its shadow has the same width but lies two columns
// right and one row down, at columns 7 to 78.
constexpr int kBoxColumn = 5;
constexpr int kBoxWidth = 72;

const char* const kDescription[] = {
    "This program reads the '00_Index.txt' file found in the root directory of",
    "Walnut Creek's Hobbes OS/2 CD-ROM, and creates a file that is ready for use",
    "by Gilmore Systems' Magnum BBS MAGFILE utility.  TOLVAN will convert the",
    "data so that the file descriptions are moved with the file and incorporated",
    "into the new filebase.",
};

const char* const kNote =
    "     Note:  Press <Return> on queries to accept the bracketed [defaults].";

const char* const kContact[] = {
    "        [Trevanic Software, 4100 Larkspur Lane, Suite 12, Fairhaven, OR 97000]",
    "        [Voice 555-0142    Fax 555-0143    BBS 555-0144 (24 hours, 8N1)]",
};

// The two corners take one cell each, so the line between them is 70 cells and the border comes to
// the full 72.
std::string Border(unsigned char left, unsigned char right) {
  return JoinText({std::string(1, static_cast<char>(left)), RepeatChar(kBoxWidth - 2, kHorizontal),
                   std::string(1, static_cast<char>(right))});
}

std::string TitleText() {
  return JoinText(
      {"TOLVAN V", "1.0", "b", " -- Trevanic Software's ", "\"", "00_Index", "\"", " Converter"});
}

}  // namespace

void ShowTitleScreen(Screen& screen, AnswerInput& input) {
  const std::string vertical(1, static_cast<char>(kVertical));

  screen.ClearScreen();
  screen.PutLine(RepeatChar(6 * kScreenColumns, kMediumShade));
  // The shadow goes down before the box, which then covers most of it. What stays visible is row 5
  // and columns 77 and 78 of rows 3 and 4.
  for (int row = 3; row <= 5; ++row) {
    screen.MoveCursor(row, kBoxColumn + 2);
    screen.PutLine(RepeatChar(kBoxWidth, kLightShade));
  }
  for (int row = 2; row <= 4; ++row) {
    screen.MoveCursor(row, kBoxColumn);
    screen.PutLine(Blanks(kBoxWidth));
  }

  // The blanks above carry the earlier colours, so each cell of the box is written again here in
  // the box colours.
  screen.SetColour(kBoxColours);
  screen.MoveCursor(3, kBoxColumn);
  screen.PutText(vertical);
  screen.PutLine(Blanks(kBoxWidth - 2));
  // PutLine has moved on to the next row, so the cursor is brought back to row 3 for the right
  // side, at column 76.
  screen.MoveCursor(3, kBoxColumn + kBoxWidth - 1);
  screen.PutText(vertical);
  screen.MoveCursor(2, kBoxColumn);
  screen.PutText(Border(kTopLeft, kTopRight));
  const std::string title = TitleText();
  // The 56-character title starts at 41 - 28 = 13 and ends at column 68. An odd length would put
  // its extra cell on the right.
  screen.MoveCursor(3, 41 - static_cast<int>(title.size() / 2));
  screen.PutText(title);
  screen.MoveCursor(4, kBoxColumn);
  screen.PutText(Border(kBottomLeft, kBottomRight));

  screen.SetColour(kNormalColours);
  screen.MoveCursor(kBaseRow, 1);
  for (const char* line : kDescription) screen.PutLine(line);
  screen.PutLine("");

  screen.SetColour(kNoteColours);
  screen.PutLine(kNote);
  screen.PutLine("");

  screen.SetColour(kContactColours);
  for (const char* line : kContact) screen.PutLine(line);

  // Normal colours must be back before the pause, since its prompt and the blanked area take the
  // colours then set.
  screen.SetColour(kNormalColours);
  screen.PutLine("");
  PressReturnPause(screen, input);
}

}  // namespace tolvan
