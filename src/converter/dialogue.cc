// The eleven questions, their defaults, the values they keep and their checks.
#include "converter/dialogue.h"

#include <functional>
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
    if (failure.code() == FailureCode::kOverflow ||
        failure.code() == FailureCode::kTypeMismatch) {
      return std::nullopt;
    }
    throw;
  }
}

bool InRange(const std::string& text, double low, double high) {
  const std::optional<double> value = ValueOf(text);
  return value && *value >= low && *value <= high;
}

// Strictly above `low`, at most `high`.
bool AboveUpTo(const std::string& text, double low, double high) {
  const std::optional<double> value = ValueOf(text);
  return value && *value > low && *value <= high;
}

double SettingValue(const std::string& setting) {
  return ValueOf(setting).value_or(0.0);
}

std::string FirstLetter(const std::string& answer) {
  return LeftPart(TrimLeft(TrimRight(UpperCase(answer))), 1);
}

bool IsLetter(const std::string& value) { return value >= "A" && value <= "Z"; }

std::string AsReturned(const std::string& answer) { return answer; }

struct Question {
  int row;
  // Writes the question and reads the answer.
  std::function<std::string()> ask;
  std::string defaultValue;
  std::function<std::string(const std::string&)> keep;
  std::function<bool(const std::string&)> accept;
  // Writes the rejection message.
  std::function<void()> reject;
};

void Ask(Screen& screen, const Question& question, std::string& setting) {
  for (;;) {
    screen.MoveCursor(question.row, 1);
    const std::string answer = question.ask();
    setting = answer.empty() ? question.defaultValue : question.keep(answer);
    if (question.accept(setting)) return;
    screen.PutLine("");
    question.reject();
  }
}

}  // namespace

void RunDialogue(Screen& screen, AnswerInput& input, Settings& settings) {
  auto prompt = [&input](const char* text) {
    return [&input, text] { return input.AskAnswer(text); };
  };
  auto message = [&screen](const char* text) {
    return [&screen, text] { screen.PutLine(text); };
  };
  auto always = [](const std::string&) { return true; };
  const auto range80 = message("Input out of range (use 1 thru 80).");
  const auto outOfRange = message("Input out of range.");

  Ask(screen,
      {kBaseRow, prompt("Enter CD-ROM drive letter? [F]"), "F", FirstLetter,
       IsLetter, message("Not valid input.")},
      settings.driveLetter);

  const std::string indexDefault = settings.driveLetter + ":\\00_Index.txt";
  Ask(screen,
      {kBaseRow + 1,
       [&] {
         screen.PutText("Input file? [");
         screen.PutText(indexDefault);
         screen.PutText("]");
         return input.AskAnswer("");
       },
       indexDefault, TrimBlanks, always, [] {}},
      settings.indexPath);

  Ask(screen,
      {kBaseRow + 2, prompt("Enter column number which starts file name? [1]"),
       "1", AsReturned, [](const std::string& v) { return InRange(v, 1.0, 80.0); },
       range80},
      settings.nameFirstColumn);

  const double nameFirst = SettingValue(settings.nameFirstColumn);
  Ask(screen,
      {kBaseRow + 3, prompt("Enter ending column number for file name? [12]"),
       "12", AsReturned,
       [nameFirst](const std::string& v) {
         return AboveUpTo(v, nameFirst, nameFirst + 12.0);
       },
       outOfRange},
      settings.nameLastColumn);

  Ask(screen,
      {kBaseRow + 4, prompt("Enter starting column number of file size? [14]"),
       "14", AsReturned, [](const std::string& v) { return InRange(v, 1.0, 80.0); },
       range80},
      settings.sizeFirstColumn);

  const double sizeFirst = SettingValue(settings.sizeFirstColumn);
  Ask(screen,
      {kBaseRow + 5, prompt("Enter ending column number for file size? [22]"),
       "22", TrimBlanks,
       [sizeFirst](const std::string& v) {
         return AboveUpTo(v, sizeFirst, sizeFirst + 9.0);
       },
       outOfRange},
      settings.sizeLastColumn);

  const double sizeLast = SettingValue(settings.sizeLastColumn);
  Ask(screen,
      {kBaseRow + 6,
       prompt("Enter starting column number for description? [33]"), "33",
       TrimBlanks,
       [sizeLast](const std::string& v) {
         const std::optional<double> value = ValueOf(v);
         return value && *value > sizeLast;
       },
       [&] {
         screen.PutText("Must be greater than ");
         screen.PutText(settings.sizeLastColumn);
         screen.PutLine(".");
       }},
      settings.descriptionColumn);

  Ask(screen,
      {kBaseRow + 7, prompt("Enter INIT path? [D:\\MAGNUM\\PGM_DIR\\MBBSINIT.1]"),
       "D:\\MAGNUM\\PGM_DIR\\MBBSINIT.1", AsReturned, always, [] {}},
      settings.initPath);

  Ask(screen,
      {kBaseRow + 8, prompt("Enter filebase? [2]"), "2", AsReturned,
       [](const std::string& v) { return InRange(v, 1.0, 255.0); },
       message("Input out of range (use 1 thru 255).")},
      settings.filebaseNumber);

  Ask(screen,
      {kBaseRow + 9, prompt("Enter starting filebase area letter? [A]"), "A",
       FirstLetter, IsLetter, message("Input out of range (use A thru Z).")},
      settings.areaLetter);

  const std::string outputDefault = settings.driveLetter + ".DIR";
  Ask(screen,
      {kBaseRow + 10,
       [&] {
         screen.PutText("Output file? [");
         screen.PutText(settings.driveLetter);
         screen.PutText(".DIR]");
         return input.AskAnswer("");
       },
       outputDefault, TrimBlanks, always, [] {}},
      settings.outputPath);
}

}  // namespace tolvan
