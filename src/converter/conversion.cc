// The index conversion: sections, file lines and continuation lines of the
// index turned into the import file's header, path lines and entry pairs.
#include "converter/conversion.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "files/channels.h"
#include "text/numeric_value.h"
#include "text/text.h"

namespace tolvan {
namespace {

constexpr std::int64_t kTickInterval = 1024;
constexpr int kLinesAfterPath = 3;
constexpr std::string_view kPathMark = "PATH: \\";
constexpr std::string_view kDescriptionMark = "#DESC: ";

// Of an index line the conversion takes texts of at most kMaxTextLength
// bytes: the line trimmed, or its part from a column up to 32,767 trimmed.
// None of them changes when a run of blanks longer than the text limit is
// shortened to kBlankRunKept blanks (inside such a text the run would make it
// too long; at its ends trimming removes it), nor when the line is cut after
// kLineKept bytes, which hold a column's worth of bytes, a run of blanks and
// a whole text. Bytes other than blanks past the cut mark the line as cut:
// whatever text is taken of it whole is too long.
constexpr std::size_t kBlankRunKept = kMaxTextLength + 1;
constexpr std::size_t kLineKept = 4 * kBlankRunKept;

// One pass over the index. An entry is gathered from its file line and the
// continuation lines after it, and written when the next file line, the
// section's "--" line or the end of the index shows that it is complete.
class Conversion {
 public:
  Conversion(Channels& channels, const Settings& settings, Counters& counters,
             ProgressNotice& notice)
      : channels_(channels), settings_(settings), counters_(counters), notice_(notice) {
    entryDescription_.Append(kDescriptionMark);
  }

  void Run() {
    try {
      WriteHeader();
      while (Read()) ConvertLine();
      notice_.NoticeEndOfIndex();
      WritePending();
    } catch (const std::bad_alloc&) {
      // No storage left for the working texts: a numbered failure like any
      // other, so that it reaches the failure dispatch.
      Raise(FailureCode::kOutOfStringSpace);
    }
  }

 private:
  // Raises 5 for a line that is taken whole but was cut by the file layer:
  // it is longer than any text can be.
  void CheckWhole() const {
    if (line_.cut) Raise(FailureCode::kIllegalFunctionCall);
  }
  // The text of a line that is taken whole.
  std::string_view UncutText() const {
    CheckWhole();
    return line_.text;
  }

  // Reads the next index line into line_; false at the end of the index.
  bool Read() {
    try {
      channels_.ReadLine(kIndexChannel, line_);
    } catch (const Failure& failure) {
      if (failure.code() == FailureCode::kInputPastEndOfFile) return false;
      throw;
    }
    ++counters_.linesRead;
    if (counters_.linesRead % kTickInterval == 0) notice_.Tick();
    return true;
  }

  // Takes the line just read as where the index stands tells: the lines
  // before a path line are skipped, then the path line and the three after
  // it, then the lines of the section up to its "--" line.
  void ConvertLine() {
    if (state_ == State::kSection) {
      TakeSectionLine();
    } else if (state_ == State::kSeekingPath) {
      if (UpperCase(TrimBlanksView(line_.text).substr(0, kPathMark.size())) == kPathMark) {
        TakePathLine();
        state_ = State::kAfterPath;
        skipped_ = 0;
      }
    } else if (++skipped_ == kLinesAfterPath) {
      state_ = State::kSection;
    }
  }

  [[gnu::always_inline]] void Write(std::string_view text) {
    channels_.WriteLine(kOutputChannel, text);
  }

  void WriteHeader() {
    const Settings& s = settings_;
    Write(JoinText({"#NAME: ", s.nameFirstColumn, "-", s.nameLastColumn}));
    Write(JoinText({"#SIZE: ", s.sizeFirstColumn, "-", s.sizeLastColumn}));
    Write(JoinText({"#CDROM: ", s.driveLetter}));
    Write(JoinText({"#INIT: ", s.initPath}));
    Write(JoinText({"#BASE: ", s.filebaseNumber}));
    Write(JoinText({"#AREA: ", s.areaLetter}));
    Write(JoinText({"PATH[", "0]: ", s.driveLetter, ":\\"}));
    counters_.linesWritten = 7;
    counters_.pathCount = 1;
  }

  // The path line: from the backslash on, less one trailing separator.
  void TakePathLine() {
    std::string_view path = TrimBlanksView(UncutText()).substr(kPathMark.size() - 1);
    if (path.ends_with('\\') || path.ends_with('/')) path.remove_suffix(1);
    char digits[24];
    const char* digitsEnd = std::to_chars(digits, digits + sizeof digits, counters_.pathCount).ptr;
    pathLine_.clear();
    pathLine_.append("PATH[");
    AppendText(pathLine_, std::string_view(digits, digitsEnd));
    AppendText(pathLine_, "]: ");
    AppendText(pathLine_, settings_.driveLetter);
    AppendText(pathLine_, ":");
    AppendText(pathLine_, path);
    Write(pathLine_);
    ++counters_.linesWritten;
    ++counters_.pathCount;
    notice_.NoticeProgress(counters_.linesRead);
  }

  // A line of a section, told by its first two bytes as read. A line of
  // blanks only is no continuation: it belongs to no entry and ends none.
  void TakeSectionLine() {
    const std::string_view text = line_.text;
    if (text.starts_with("  ")) {
      const std::string_view trimmed = TrimBlanksView(text);
      if (!trimmed.empty()) TakeContinuation(trimmed);
    } else if (text.starts_with("--")) {
      WritePending();
      state_ = State::kSeekingPath;
    } else if (!text.empty() && text != " ") {  // the other lines of blanks
      TakeFileLine();
    }
  }

  // The name-and-size part is the first sizeLastColumn bytes of the trimmed
  // line; the description starts at descriptionColumn of the line as read.
  void TakeFileLine() {
    WritePending();
    if (!nameLength_) TakeColumnSettings();
    const std::string_view trimmed = TrimBlanksView(line_.text);
    entryName_.Shorten(0);
    entryName_.Append(trimmed.substr(0, static_cast<std::size_t>(*nameLength_)));
    // Back to its "#DESC: ", which it always starts with.
    entryDescription_.Shorten(kDescriptionMark.size());
    const std::string_view line = UncutText();
    const std::string_view description =
        TrimBlanksView(line.substr(std::min(line.size(), descriptionStart_)));
    if (!description.empty() && description[0] >= '0' && description[0] <= '9') {
      entryDescription_.Append("_");
    }
    entryDescription_.Append(description);
    pending_ = true;
  }

  // Takes the column settings as numbers: 6 when one does not round into
  // 16 bits, 5 (as LeftPart and MidPart on any line) for a negative name
  // length and for a description column below 1.
  void TakeColumnSettings() {
    const int length = RoundToInt(NumericValue(settings_.sizeLastColumn));
    if (length < 0) Raise(FailureCode::kIllegalFunctionCall);
    const int column = RoundToInt(NumericValue(settings_.descriptionColumn));
    if (column < 1) Raise(FailureCode::kIllegalFunctionCall);
    nameLength_ = length;
    descriptionStart_ = static_cast<std::size_t>(column - 1);
  }

  // Adds a blank and the trimmed line (`text`, not empty), less a leading
  // bar that a blank follows. The description therefore never ends in a
  // blank and needs no trimming afterwards. A continuation with no file line
  // before it in its section belongs to nothing and is dropped.
  void TakeContinuation(std::string_view text) {
    if (!pending_) return;
    CheckWhole();
    if (text.starts_with("| ")) {
      entryDescription_.Append(text.substr(1));
    } else {
      entryDescription_.AppendAfterBlank(text);
    }
  }

  void WritePending() {
    if (!pending_) return;
    channels_.WriteLines(kOutputChannel, entryDescription_.view(), entryName_.view());
    ++counters_.fileEntries;
    counters_.linesWritten += 2;
    pending_ = false;
  }

  Channels& channels_;
  const Settings& settings_;
  Counters& counters_;
  ProgressNotice& notice_;

  enum class State { kSeekingPath, kAfterPath, kSection };
  State state_ = State::kSeekingPath;
  // Lines skipped since the path line.
  int skipped_ = 0;
  InputLine line_{kBlankRunKept, kLineKept};
  std::string pathLine_;
  TextBuffer entryName_;
  // Always starts with "#DESC: ".
  TextBuffer entryDescription_;
  // An entry of this section that is not written yet.
  bool pending_ = false;
  // The column settings as numbers, taken at the first file line.
  std::optional<int> nameLength_;
  std::size_t descriptionStart_ = 0;
};

}  // namespace

void ConvertIndex(Channels& channels, const Settings& settings, Counters& counters,
                  ProgressNotice& notice) {
  Conversion(channels, settings, counters, notice).Run();
}

}  // namespace tolvan
