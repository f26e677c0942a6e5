// The line editor of answer input: prompt, keys, redraw, Enter, Redo from
// start and Break.
#include "console/answer_input.h"

#include <algorithm>
#include <utility>

#include "base/failure.h"
#include "base/run_constants.h"
#include "console/answer_cleanup.h"
#include "console/screen_codes.h"

namespace tolvan {
namespace {

constexpr unsigned char kEnter = 13;
constexpr unsigned char kCtrlC = 3;
// The end-of-file mark of text files: an answer that held it would end the
// import file where it stands (its INIT line).
constexpr unsigned char kEndOfFileMark = 26;

bool IsWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

/// Bytes that the screen acts on when they are written (the bell, Tab, the
/// line ends, home, clear, the four cursor moves) rather than showing their
/// glyphs: a line holding one could not be shown as typed.
bool IsWrittenAsControl(int byte) {
  switch (byte) {
    case kBell:
    case kTab:
    case kLineFeed:
    case kHomeCursor:
    case kClearScreen:
    case kCarriageReturn:
    case kCursorRight:
    case kCursorLeft:
    case kCursorUp:
    case kCursorDown: return true;
    default: return false;
  }
}

/// Keys that type their byte into the line: 32 to 255, the control
/// characters that have no editing meaning, and the glyphs of control bytes
/// typed as characters, but for those the screen cannot show and the
/// end-of-file mark (refused with a beep, as a character code page 437
/// lacks).
bool IsTypedKey(const Key& key) {
  if (key.code == KeyCode::kGlyph) {
    return !IsWrittenAsControl(key.value) && key.value != kEndOfFileMark;
  }
  if (key.code != KeyCode::kCharacter) return false;
  switch (key.value) {
    case 1:
    case 4:
    case 15:
    case 16:
    case 17:
    case 19:
    case 22:
    case 23:
    case 24:
    case 25: return true;
    default: return key.value >= 32;
  }
}

bool IsEnterKey(const Key& key) { return key.code == KeyCode::kCharacter && key.value == kEnter; }

bool IsBreakKey(const Key& key) {
  return key.code == KeyCode::kBreak || (key.code == KeyCode::kCharacter && key.value == kCtrlC);
}

// The editing operations, one per key of the editor's table and in its
// order. Each acts on the line alone and says what the display must do.

/// Typed characters (and the blanks of Tab and of Right at the end): they
/// replace the characters at the edit position in overwrite mode and are
/// inserted there in insert mode; all of them or none.
EditOutcome TypeCharacters(LineEdit& edit, std::string_view chars) {
  std::size_t length = edit.insert ? edit.line.size() + chars.size()
                                   : std::max(edit.line.size(), edit.position + chars.size());
  if (length > kMaxAnswerLength) return EditOutcome::kBeep;
  if (edit.insert) {
    edit.line.insert(edit.position, chars);
  } else {
    edit.line.replace(edit.position, std::min(chars.size(), edit.line.size() - edit.position),
                      chars);
  }
  edit.position += chars.size();
  return EditOutcome::kRedraw;
}

/// Backspace; at position 0 it removes the character there.
EditOutcome Backspace(LineEdit& edit) {
  if (edit.position > 0) {
    edit.line.erase(--edit.position, 1);
  } else if (!edit.line.empty()) {
    edit.line.erase(0, 1);
  }
  return EditOutcome::kRedraw;
}

EditOutcome DeleteCharacter(LineEdit& edit) {
  if (edit.position < edit.line.size()) edit.line.erase(edit.position, 1);
  return EditOutcome::kRedraw;
}

/// Blanks up to the next edit position that is a multiple of 8.
EditOutcome TypeTab(LineEdit& edit) {
  return TypeCharacters(edit, std::string(8 - edit.position % 8, ' '));
}

EditOutcome ToggleInsert(LineEdit& edit) {
  edit.insert = !edit.insert;
  return EditOutcome::kRedraw;
}

EditOutcome MoveLeft(LineEdit& edit) {
  if (edit.position > 0) --edit.position;
  return EditOutcome::kRedraw;
}

/// At the end of the line Right types a blank.
EditOutcome MoveRight(LineEdit& edit) {
  if (edit.position == edit.line.size()) return TypeCharacters(edit, " ");
  ++edit.position;
  return EditOutcome::kRedraw;
}

EditOutcome MoveHome(LineEdit& edit) {
  edit.position = 0;
  return EditOutcome::kRedraw;
}

EditOutcome MoveEnd(LineEdit& edit) {
  edit.position = edit.line.size();
  return EditOutcome::kRedraw;
}

/// Left over separators, then over the word, to its first character.
EditOutcome WordLeft(LineEdit& edit) {
  const std::string& line = edit.line;
  std::size_t& position = edit.position;
  while (position > 0 && !IsWordCharacter(line[position - 1])) --position;
  while (position > 0 && IsWordCharacter(line[position - 1])) --position;
  return EditOutcome::kRedraw;
}

/// Right over the rest of the word, then over separators, to the first
/// character of the next word or the end.
EditOutcome WordRight(LineEdit& edit) {
  const std::string& line = edit.line;
  std::size_t& position = edit.position;
  while (position < line.size() && IsWordCharacter(line[position])) ++position;
  while (position < line.size() && !IsWordCharacter(line[position])) ++position;
  return EditOutcome::kRedraw;
}

EditOutcome DeleteToEnd(LineEdit& edit) {
  edit.line.erase(edit.position);
  return EditOutcome::kRedraw;
}

EditOutcome EmptyLine(LineEdit& edit) {
  edit.line.clear();
  edit.position = 0;
  return EditOutcome::kRedraw;
}

/// Ctrl-J, and Ctrl-T: the line stays as it is.
EditOutcome KeepLine(LineEdit&) { return EditOutcome::kRedraw; }

/// F1 to F12: nothing at all, not even a beep.
EditOutcome IgnoreKey(LineEdit&) { return EditOutcome::kNone; }

/// Every key that gives no character and has no meaning.
EditOutcome RefuseKey(LineEdit&) { return EditOutcome::kBeep; }

struct Binding {
  EditOutcome (*operation)(LineEdit&);
  bool endsInsert;  // the key sets overwrite mode before it acts
};

/// The operation of a control character that is neither typed, Enter nor
/// Break.
Binding BindingOfControl(int value) {
  switch (value) {
    case 8: return {Backspace, false};
    case 9: return {TypeTab, false};
    case 18: return {ToggleInsert, false};  // Ctrl-R
    case 29: return {MoveLeft, true};       // Ctrl-]
    case 28: return {MoveRight, true};      // Ctrl-backslash
    case 11: return {MoveHome, true};       // Ctrl-K
    case 14: return {MoveEnd, true};        // Ctrl-N
    case 2: return {WordLeft, true};        // Ctrl-B
    case 6: return {WordRight, true};       // Ctrl-F
    case 5: return {DeleteToEnd, true};     // Ctrl-E
    case 27:
    case 21: return {EmptyLine, true};  // Esc, Ctrl-U
    case 10:
      return {KeepLine, true};  // Ctrl-J
    // Ctrl-Z where the terminal does not take it as its suspend key, and
    // the byte in piped answers: nothing at all.
    case kEndOfFileMark: return {IgnoreKey, false};
    case 20: return {KeepLine, false};  // Ctrl-T
    default: return {RefuseKey, false};
  }
}

Binding BindingOf(const Key& key) {
  switch (key.code) {
    case KeyCode::kCharacter: return BindingOfControl(key.value);
    case KeyCode::kDel: return {DeleteCharacter, false};
    case KeyCode::kIns: return {ToggleInsert, false};
    case KeyCode::kLeft: return {MoveLeft, true};
    case KeyCode::kRight: return {MoveRight, true};
    case KeyCode::kHome: return {MoveHome, true};
    case KeyCode::kEnd: return {MoveEnd, true};
    case KeyCode::kCtrlLeft: return {WordLeft, true};
    case KeyCode::kCtrlRight: return {WordRight, true};
    case KeyCode::kCtrlEnd: return {DeleteToEnd, true};
    case KeyCode::kFunction: return {IgnoreKey, false};
    default: return {RefuseKey, false};
  }
}

/// The dispatch: runs the operation of a key that is neither a typed
/// character, Enter nor Break.
EditOutcome EditKey(LineEdit& edit, const Key& key) {
  Binding binding = BindingOf(key);
  if (binding.endsInsert) edit.insert = false;
  return binding.operation(edit);
}

}  // namespace

AnswerInput::AnswerInput(Screen& screen, KeySource& keys, AnswerModes hooks)
    : screen_(screen), keys_(keys), modes_(std::move(hooks)) {}

std::string AnswerInput::AskAnswer(std::string_view prompt) { return Ask(prompt, true); }

std::string AnswerInput::AskAnswerPlain(std::string_view prompt) { return Ask(prompt, false); }

void AnswerInput::WaitForAnyKey() { keys_.ReadKey(); }

void AnswerInput::DiscardTypeAhead() { keys_.DiscardTypeAhead(); }

std::string AnswerInput::Ask(std::string_view prompt, bool question) {
  // The cursor is hidden after the call, also when a failure leaves it.
  struct HideOnExit {
    AnswerInput& input;
    ~HideOnExit() { input.HideCursor(); }
  } hideOnExit{*this};

  for (;;) {
    screen_.WriteShown(prompt);
    if (question) screen_.WriteShown("? ");
    std::string line = EditLine();
    if (auto answer = CleanAnswer(line)) return *std::move(answer);
    screen_.LineEnd();
    screen_.WriteShown("Redo from start");
    screen_.LineEnd();
  }
}

std::string AnswerInput::EditLine() {
  if (screen_.column() > kScreenColumns) {
    // The prompt filled column 80: editing starts on the next row.
    screen_.WriteText(" ");
    screen_.PlaceCursor(screen_.row(), 1);
  }
  StartEdit();
  screen_.BeginAnswer();
  for (;;) {
    Key key = NextKey();
    if (IsTypedKey(key)) {
      edit_.pending.push_back(static_cast<char>(key.value));
      if (edit_.pending.size() >= kMaxPendingCharacters || !keys_.KeyWaiting()) {
        EnterPending();
      }
      continue;
    }
    EnterPending();
    if (IsEnterKey(key)) return FinishLine();
    if (IsBreakKey(key)) Break();
    Show(EditKey(edit_, key));
  }
}

void AnswerInput::StartEdit() {
  edit_ = LineEdit{};
  edit_.startRow = screen_.row();
  edit_.startColumn = screen_.column();
  edit_.startScroll = screen_.scrollCount();
  shown_.clear();
}

std::string AnswerInput::FinishLine() {
  HideCursor();
  PlaceEditCursor();
  screen_.LineEnd();
  screen_.EndAnswer(edit_.line, true);
  return edit_.line;
}

void AnswerInput::Break() {
  HideCursor();
  Place end = WritePlaceOf(edit_.line.size());
  screen_.PlaceCursor(end.row, end.column);
  keys_.DiscardTypeAhead();
  if (modes_.terminalLines) {
    screen_.LineEnd();
    screen_.WriteShown("*Break*");
  } else {
    screen_.WriteText("*Break*");
    screen_.EndAnswer(edit_.line + "*Break*", false);
  }
  brokeOff_ = true;
  throw BreakRequested{};
}

void AnswerInput::Pause() {
  if (modes_.pause) {
    modes_.pause();
  } else {
    keys_.PauseFor(static_cast<int>(kPause.count()));
  }
}

Key AnswerInput::NextKey() {
  if (!keys_.KeyWaiting()) {
    PlaceEditCursor();
    screen_.ShowCursor(edit_.insert ? CursorShape::kBlock : CursorShape::kUnderline);
    cursorShown_ = true;
  }
  try {
    return keys_.ReadKey();
  } catch (const Failure&) {
    // The input has ended (62): the characters read before its end still
    // show on the line.
    EnterPending();
    throw;
  }
}

void AnswerInput::EnterPending() {
  if (edit_.pending.empty()) return;
  std::string chars = std::move(edit_.pending);
  edit_.pending.clear();
  Show(TypeCharacters(edit_, chars));
}

void AnswerInput::Show(EditOutcome outcome) {
  switch (outcome) {
    case EditOutcome::kRedraw: Redraw(); break;
    case EditOutcome::kBeep: screen_.Beep(); break;
    case EditOutcome::kNone: break;
  }
}

AnswerInput::Place AnswerInput::PlaceOf(std::size_t index) const {
  auto scrolled = static_cast<long>(screen_.scrollCount() - edit_.startScroll);
  long offset = edit_.startColumn - 1 + static_cast<long>(index);
  long row = edit_.startRow - scrolled + offset / kScreenColumns;
  return {static_cast<int>(std::clamp(row, 1L, long{kScreenRows})),
          static_cast<int>(offset % kScreenColumns) + 1};
}

AnswerInput::Place AnswerInput::WritePlaceOf(std::size_t index) const {
  if (index == 0) return PlaceOf(0);
  Place last = PlaceOf(index - 1);
  return {last.row, last.column + 1};
}

void AnswerInput::Redraw() {
  const std::string& line = edit_.line;
  auto mismatch = std::mismatch(shown_.begin(), shown_.end(), line.begin(), line.end());
  auto first = static_cast<std::size_t>(mismatch.first - shown_.begin());
  if (first < std::max(shown_.size(), line.size())) {
    HideCursor();
    Place from = WritePlaceOf(first);
    screen_.PlaceCursor(from.row, from.column);
    screen_.WriteText(std::string_view(line).substr(first));
    if (shown_.size() > line.size()) {
      screen_.WriteText(std::string(shown_.size() - line.size(), ' '));
    }
    shown_ = line;
  }
  PlaceEditCursor();
}

void AnswerInput::PlaceEditCursor() {
  Place place = PlaceOf(edit_.position);
  // The edit position after a character in column 80 of the bottom row
  // lies below the text window: scroll it into view.
  while (place.row > kScrollRows && edit_.startRow <= kScrollRows && PlaceOf(0).row > 1) {
    screen_.PlaceCursor(kScrollRows, kScreenColumns + 1);
    screen_.LineEnd();
    place = PlaceOf(edit_.position);
  }
  screen_.PlaceCursor(place.row, place.column);
}

void AnswerInput::HideCursor() {
  if (!cursorShown_) return;
  screen_.HideCursor();
  cursorShown_ = false;
}

}  // namespace tolvan
