// The eleven questions, their defaults, the values they keep and their checks.
#include "converter/dialogue.h"

#include <optional>
#include <string>

#include "base/failure.h"
#include "console/answer_input.h"
#include "console/screen.h"
#include "converter/screen_routines.h"
#include "text/numeric_value.h"
#include "text/text.h"

namespace tolvan {
namespace {

// The value a numeric answer stands for. A text whose number cannot be taken
// (a type mark that does not fit, a magnitude beyond the largest double)
// stands for no value and is rejected like any other value out of range,
// rather than ending the program in the middle of the dialogue.
std::optional<double> ValueOf(const std::string& text) {
  try {
    return NumericValue(text);
  } catch (const Failure& failure) {
    if (failure.code() == FailureCode::kOverflow || failure.code() == FailureCode::kTypeMismatch) {
      return std::nullopt;
    }
    throw;
  }
}

// How a non-empty answer becomes its setting.
enum class KeptAs {
  kAsReturned,
  kTrimmed,      // trimmed at both ends
  kFirstLetter,  // upper-cased, trimmed at the right, then the left, first byte
};

// When a setting is accepted.
struct Check {
  enum Kind {
    kAlways,
    kLetter,  // a one-byte text from "A" to "Z"
    kRange,   // low <= value <= high
    kAbove,   // above the value of `than`, and at most `span` above it (0:
              // no upper bound)
  };
  Kind kind = kAlways;
  double low = 0;
  double high = 0;
  std::string Settings::*than = nullptr;
  double span = 0;
};

struct Question {
  std::string Settings::*setting;
  // The question up to its bracketed default.
  const char* text;
  // The default; after the drive letter chosen when `afterDrive`.
  const char* defaultText;
  bool afterDrive;
  KeptAs keep;
  Check check;
  // The rejection message; nullptr: "Must be greater than " and the setting
  // compared with, then ".".
  const char* message;
};

constexpr Check kAlways{};
constexpr Check kLetter{Check::kLetter};
constexpr Check Range(double low, double high) { return {Check::kRange, low, high}; }
constexpr Check Above(std::string Settings::*than, double span) {
  return {Check::kAbove, 0, 0, than, span};
}
const char kColumnRange[] = "Input out of range (use 1 thru 80).";

// The eleven questions in order, one row each from kBaseRow down.
const Question kQuestions[] = {
    {&Settings::driveLetter, "Enter CD-ROM drive letter? ", "F", false, KeptAs::kFirstLetter,
     kLetter, "Not valid input."},
    {&Settings::indexPath, "Input file? ", ":\\00_Index.txt", true, KeptAs::kTrimmed, kAlways, ""},
    {&Settings::nameFirstColumn, "Enter column number which starts file name? ", "1", false,
     KeptAs::kAsReturned, Range(1, 80), kColumnRange},
    {&Settings::nameLastColumn, "Enter ending column number for file name? ", "12", false,
     KeptAs::kAsReturned, Above(&Settings::nameFirstColumn, 12), "Input out of range."},
    {&Settings::sizeFirstColumn, "Enter starting column number of file size? ", "14", false,
     KeptAs::kAsReturned, Range(1, 80), kColumnRange},
    {&Settings::sizeLastColumn, "Enter ending column number for file size? ", "22", false,
     KeptAs::kTrimmed, Above(&Settings::sizeFirstColumn, 9), "Input out of range."},
    {&Settings::descriptionColumn, "Enter starting column number for description? ", "33", false,
     KeptAs::kTrimmed, Above(&Settings::sizeLastColumn, 0), nullptr},
    {&Settings::initPath, "Enter INIT path? ", R"(D:\MAGNUM\PGM_DIR\MBBSINIT.1)", false,
     KeptAs::kAsReturned, kAlways, ""},
    {&Settings::filebaseNumber, "Enter filebase? ", "2", false, KeptAs::kAsReturned, Range(1, 255),
     "Input out of range (use 1 thru 255)."},
    {&Settings::areaLetter, "Enter starting filebase area letter? ", "A", false,
     KeptAs::kFirstLetter, kLetter, "Input out of range (use A thru Z)."},
    {&Settings::outputPath, "Output file? ", ".DIR", true, KeptAs::kTrimmed, kAlways, ""},
};

std::string Kept(KeptAs keep, const std::string& answer) {
  switch (keep) {
    case KeptAs::kAsReturned: return answer;
    case KeptAs::kTrimmed: return TrimBlanks(answer);
    case KeptAs::kFirstLetter: return LeftPart(TrimLeft(TrimRight(UpperCase(answer))), 1);
  }
  return answer;
}

bool Accepted(const Check& check, const std::string& value, const Settings& settings) {
  if (check.kind == Check::kAlways) return true;
  if (check.kind == Check::kLetter) return value >= "A" && value <= "Z";
  const std::optional<double> number = ValueOf(value);
  if (!number) return false;
  if (check.kind == Check::kRange) return *number >= check.low && *number <= check.high;
  // An earlier setting that stands for no number counts as 0.
  const double than = ValueOf(settings.*check.than).value_or(0.0);
  return *number > than && (check.span == 0 || *number <= than + check.span);
}

// Asks the question at its row until its answer is accepted.
void Ask(Screen& screen, AnswerInput& input, const Question& question, int row,
         Settings& settings) {
  const std::string defaultValue =
      (question.afterDrive ? settings.driveLetter : std::string()) + question.defaultText;
  std::string& setting = settings.*question.setting;
  for (;;) {
    screen.MoveCursor(row, 1);
    std::string answer;
    if (question.afterDrive) {
      // A computed default is written in pieces before an empty prompt.
      screen.PutText(std::string(question.text) + "[");
      screen.PutText(defaultValue);
      screen.PutText("]");
      answer = input.AskAnswer("");
    } else {
      answer = input.AskAnswer(std::string(question.text) + "[" + defaultValue + "]");
    }
    setting = answer.empty() ? defaultValue : Kept(question.keep, answer);
    if (Accepted(question.check, setting, settings)) return;
    screen.PutLine("");
    if (question.message != nullptr) {
      screen.PutLine(question.message);
    } else {
      screen.PutText("Must be greater than ");
      screen.PutText(settings.*question.check.than);
      screen.PutLine(".");
    }
  }
}

}  // namespace

void RunDialogue(Screen& screen, AnswerInput& input, Settings& settings, int* asking) {
  int row = kBaseRow;
  for (const Question& question : kQuestions) {
    if (asking != nullptr) *asking = row - kBaseRow + 1;
    Ask(screen, input, question, row++, settings);
  }
}

}  // namespace tolvan
