// Fuzz target: the line editor over an arbitrary key stream, on a terminal
// kept in memory, asking one question after another until the keys end.
//
// Input: byte 0 the start row (1..24), byte 1 the start column, byte 2 the
// kind of question (bit 0: with "? ") and the prompt's length (the other
// bits); then the keys: 0xFF a pause of the typist, 0xFE the next byte as a
// character, 0xFD the next byte as a glyph typed below 32 (never the
// prompt's marker), 0xE0..0xF3 the keys that give no character (Ins to Other),
// every other byte that character.
//
// The prompt ends with a glyph no answer can hold (Ctrl-R is a command and
// no typed glyph is that byte), so the line being edited is the text after
// the last such glyph on the screen. Cells the editor never wrote hold NUL,
// which no answer holds either. Properties checked:
//   - while the editor waits, the cursor is shown inside the text window,
//     where the screen's own cursor is, and the edit position lies within
//     the line as drawn and within 255 characters;
//   - each answer is at most 255 characters and holds no CR, LF, Tab or
//     NUL; the cursor is hidden and at column 1 afterwards;
//   - nothing is drawn past 255 characters of the line, and the answer is
//     the clean-up of the line shown where no earlier text stood (each
//     question is asked on fresh rows; after Redo from start the rejected
//     line's rest may still show);
//   - the only ways out are 62 when the keys end, and the end of the
//     program after a break key.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/failure.h"
#include "console/answer_cleanup.h"
#include "console/answer_input.h"
#include "console/screen.h"
#include "kit/console/fake_keys.h"
#include "kit/console/fake_terminal.h"

namespace {

using namespace tolvan;

constexpr unsigned char kMarker = 18;  // the prompt's last glyph
constexpr unsigned char kUnwritten = 0;
constexpr int kWindowCells = kScrollRows * kScreenColumns;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "line editor: %s\n", what);
  std::abort();
}

void Expect(bool condition, const char* what) {
  if (!condition) Fail(what);
}

class Session {
 public:
  Session(int row, int column, bool question, std::string prompt)
      : question_(question), prompt_(std::move(prompt)) {
    terminal_.Scribble(static_cast<char>(kUnwritten));
    screen_.MoveCursor(row, column);
    keys_.onWait = [this] { CheckWait(); };
  }

  FakeKeys& keys() { return keys_; }

  void Run(bool breakScripted) {
    AnswerInput input(screen_, keys_, hooks_);
    try {
      for (;;) {
        std::size_t logged = terminal_.log.size();
        std::string answer = question_ ? input.AskAnswer(prompt_) : input.AskAnswerPlain(prompt_);
        CheckAnswer(answer, PromptsSince(logged) == 1);
        // The next question starts below whatever the line covered, so that
        // no earlier text stands right of its prompt.
        for (int i = 0; i < 4; ++i) screen_.LineEnd();
      }
    } catch (const Failure& failure) {
      Expect(failure.code() == FailureCode::kInputPastEndOfFile, "a failure other than 62 escapes");
      Expect(keys_.keysLeft() == 0, "62 before the keys ended");
    } catch (const BreakRequested&) {
      Expect(breakScripted, "the program ends without a break key");
    }
  }

 private:
  static int Index(int row, int column) { return (row - 1) * kScreenColumns + column - 1; }
  unsigned char GlyphAt(int index) const {
    return terminal_.At(index / kScreenColumns + 1, index % kScreenColumns + 1).glyph;
  }

  /// The cell where the line being edited starts, if the prompt shows.
  std::optional<int> LineStart() const {
    for (int index = kWindowCells - 1; index >= 0; --index) {
      if (GlyphAt(index) == kMarker) return index + (question_ ? 3 : 1);
    }
    return std::nullopt;
  }

  void CheckWait() {
    Expect(terminal_.cursorVisible, "the cursor is hidden while waiting");
    int row = terminal_.cursorRow;
    int column = terminal_.cursorColumn;
    Expect(row >= 1 && row <= kScrollRows && column >= 1 && column <= kScreenColumns,
           "the cursor waits outside the text window");
    Expect(screen_.row() == row && screen_.column() == column,
           "the screen's cursor is not where the terminal shows it");
    auto start = LineStart();
    Expect(start.has_value(), "the prompt is not on the screen");
    int position = Index(row, column) - *start;
    Expect(position >= 0 && position <= static_cast<int>(kMaxAnswerLength),
           "the edit position lies outside the line");
    for (int index = *start; index < *start + position; ++index) {
      Expect(GlyphAt(index) != kUnwritten, "the edit position lies past the end of the line");
    }
  }

  /// How many prompts were written since log entry `first`: more than one
  /// means the line was rejected and asked again.
  std::size_t PromptsSince(std::size_t first) const {
    std::size_t prompts = 0;
    for (std::size_t i = first; i < terminal_.log.size(); ++i) {
      const std::string& entry = terminal_.log[i];
      if (entry.rfind("run ", 0) == 0 &&
          entry.find(static_cast<char>(kMarker)) != std::string::npos) {
        ++prompts;
      }
    }
    return prompts;
  }

  /// `fresh`: the line was edited where nothing stood before (no Redo from
  /// start put it over the rejected line), so all it shows is its own.
  void CheckAnswer(const std::string& answer, bool fresh) {
    Expect(answer.size() <= kMaxAnswerLength, "an answer of over 255 characters");
    Expect(answer.find_first_of(std::string("\0\t\n\r", 4)) == std::string::npos,
           "an answer holds CR, LF, Tab or NUL");
    Expect(!terminal_.cursorVisible, "the cursor is shown after the answer");
    Expect(screen_.column() == 1, "the answer does not end with a line end");

    auto start = LineStart();
    Expect(start.has_value(), "the prompt is not on the screen");
    // The line shown: up to the first cell never written. Cells after the
    // line's end are blanks (blanked by the editor or scrolled in), so the
    // line is this text less some of its trailing blanks.
    std::string shown;
    int index = *start;
    while (index < kWindowCells && shown.size() < kMaxAnswerLength &&
           GlyphAt(index) != kUnwritten) {
      shown += static_cast<char>(GlyphAt(index++));
    }
    for (; index < kWindowCells; ++index) {
      Expect(GlyphAt(index) == ' ' || GlyphAt(index) == kUnwritten,
             "the line shows past 255 characters");
    }
    // A line asked again after Redo from start may stand over the rejected
    // one, whose rest stays visible and is not part of the answer.
    if (!fresh) return;
    std::size_t shortest = shown.find_last_not_of(' ') + 1;  // npos + 1 == 0
    for (std::size_t length = shortest; length <= shown.size(); ++length) {
      if (CleanAnswer(std::string_view(shown).substr(0, length)) == answer) {
        return;
      }
    }
    Fail("the answer is not the clean-up of the line shown");
  }

  bool question_;
  std::string prompt_;
  FakeTerminal terminal_;
  Screen screen_{terminal_};
  // The keys end as a keyboard that has gone away while the editor waits.
  FakeKeys keys_{ScriptEnd::kEndOfInputAfterWait};
  AnswerModes hooks_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  int row = 1 + data[0] % kScrollRows;
  int column = 1 + data[1] % kScreenColumns;
  bool question = (data[2] & 1) != 0;
  std::string prompt(data[2] >> 1, 'p');
  prompt += static_cast<char>(kMarker);

  Session session(row, column, question, prompt);
  FakeKeys& keys = session.keys();
  bool breakScripted = false;
  for (std::size_t i = 3; i < size; ++i) {
    unsigned char byte = data[i];
    if (byte == 0xFF) {
      keys.Pause();
    } else if (byte == 0xFE) {
      if (++i == size) break;
      keys.Press(CharKey(data[i]));
      breakScripted |= data[i] == 3;
    } else if (byte == 0xFD) {
      if (++i == size) break;
      const auto glyph = static_cast<unsigned char>(1 + data[i] % 31);
      keys.Press(GlyphKey(glyph == kMarker ? kMarker - 1 : glyph));
    } else if (byte >= 0xE0 && byte <= 0xF3) {
      auto code = static_cast<KeyCode>(static_cast<int>(KeyCode::kIns) + (byte - 0xE0));
      int value = code == KeyCode::kFunction ? 1 + byte % 12 : code == KeyCode::kAlt ? 'x' : 0;
      keys.Press(code, value);
      breakScripted |= code == KeyCode::kBreak;
    } else {
      keys.Press(CharKey(byte));
      breakScripted |= byte == 3;
    }
  }
  session.Run(breakScripted);
  return 0;
}
