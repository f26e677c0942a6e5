// The line editor of answer input: prompt, keys, redraw, Enter, Redo from
// start and Break.
#include "console/answer_input.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include "console/answer_cleanup.h"
#include "files/failure.h"

namespace tolvan {
namespace {

constexpr auto kBreakPause = std::chrono::milliseconds(500);

bool IsWordCharacter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9');
}

/// Bytes that are typed into the line: 32 to 255 and the control
/// characters that have no editing meaning.
bool IsTyped(unsigned char c) {
  switch (c) {
    case 1: case 4: case 15: case 16: case 17: case 19:
    case 22: case 23: case 24: case 25: case 26:
      return true;
    default:
      return c >= 32;
  }
}

constexpr unsigned char kEnter = 13;
constexpr unsigned char kCtrlC = 3;

}  // namespace

AnswerInput::AnswerInput(Screen& screen, KeySource& keys, AnswerHooks hooks)
    : screen_(screen), keys_(keys), hooks_(std::move(hooks)) {}

std::string AnswerInput::AskAnswer(std::string_view prompt) {
  return Ask(prompt, true);
}

std::string AnswerInput::AskAnswerPlain(std::string_view prompt) {
  return Ask(prompt, false);
}

void AnswerInput::WaitForAnyKey() {
  screen_.Flush();
  keys_.ReadKey();
}

void AnswerInput::DiscardTypeAhead() { keys_.DiscardTypeAhead(); }

std::string AnswerInput::Ask(std::string_view prompt, bool question) {
  // The cursor is hidden after the call, also when a failure leaves it.
  struct HideOnExit {
    AnswerInput& input;
    ~HideOnExit() { input.HideCursor(); }
  } hideOnExit{*this};

  for (;;) {
    screen_.WriteText(prompt);
    if (question) screen_.WriteText("? ");
    std::string line = EditLine();
    if (auto answer = CleanAnswer(line)) return *std::move(answer);
    screen_.LineEnd();
    screen_.WriteText("Redo from start");
    screen_.LineEnd();
  }
}

std::string AnswerInput::EditLine() {
  if (screen_.column() > kScreenColumns) {
    // The prompt filled column 80: editing starts on the next row.
    screen_.WriteText(" ");
    screen_.PlaceCursor(screen_.row(), 1);
  }
  startRow_ = screen_.row();
  startColumn_ = screen_.column();
  startScroll_ = screen_.scrollCount();
  line_.clear();
  shown_.clear();
  pending_.clear();
  position_ = 0;
  insert_ = false;

  for (;;) {
    Key key = NextKey();
    if (key.code == KeyCode::kCharacter && IsTyped(key.value)) {
      pending_.push_back(static_cast<char>(key.value));
      if (pending_.size() >= kMaxPendingCharacters || !keys_.KeyWaiting()) {
        EnterPending();
      }
      continue;
    }
    EnterPending();
    bool isCharacter = key.code == KeyCode::kCharacter;
    if (isCharacter && key.value == kEnter) {
      HideCursor();
      PlaceEditCursor();
      screen_.LineEnd();
      return line_;
    }
    if (key.code == KeyCode::kBreak || (isCharacter && key.value == kCtrlC)) {
      Break();
    }
    Act(key);
  }
}

void AnswerInput::Act(const Key& key) {
  auto overwrite = [this] { insert_ = false; };
  KeyCode code = key.code;
  if (code == KeyCode::kCharacter) {
    switch (key.value) {
      case 18: code = KeyCode::kIns; break;
      case 29: code = KeyCode::kLeft; break;
      case 28: code = KeyCode::kRight; break;
      case 11: code = KeyCode::kHome; break;
      case 14: code = KeyCode::kEnd; break;
      case 2: code = KeyCode::kCtrlLeft; break;
      case 6: code = KeyCode::kCtrlRight; break;
      case 5: code = KeyCode::kCtrlEnd; break;
      default: break;
    }
  }

  switch (code) {
    case KeyCode::kCharacter:
      switch (key.value) {
        case 8:  // Backspace; at position 0 it removes the character there
          if (position_ > 0) {
            line_.erase(--position_, 1);
          } else if (!line_.empty()) {
            line_.erase(0, 1);
          }
          break;
        case 9:
          TypeCharacters(std::string(8 - position_ % 8, ' '));
          return;
        case 27: case 21:  // Esc, Ctrl-U
          overwrite();
          line_.clear();
          position_ = 0;
          break;
        case 10:  // Ctrl-J
          overwrite();
          break;
        case 20:  // Ctrl-T changes nothing
          break;
        default:
          screen_.Beep();
          return;
      }
      break;
    case KeyCode::kIns:
      insert_ = !insert_;
      break;
    case KeyCode::kDel:
      if (position_ < line_.size()) line_.erase(position_, 1);
      break;
    case KeyCode::kLeft:
      overwrite();
      if (position_ > 0) --position_;
      break;
    case KeyCode::kRight:
      overwrite();
      if (position_ == line_.size()) {
        TypeCharacters(" ");
        return;
      }
      ++position_;
      break;
    case KeyCode::kHome:
      overwrite();
      position_ = 0;
      break;
    case KeyCode::kEnd:
      overwrite();
      position_ = line_.size();
      break;
    case KeyCode::kCtrlLeft:
      overwrite();
      while (position_ > 0 && !IsWordCharacter(line_[position_ - 1])) {
        --position_;
      }
      while (position_ > 0 && IsWordCharacter(line_[position_ - 1])) {
        --position_;
      }
      break;
    case KeyCode::kCtrlRight:
      overwrite();
      while (position_ < line_.size() && IsWordCharacter(line_[position_])) {
        ++position_;
      }
      while (position_ < line_.size() && !IsWordCharacter(line_[position_])) {
        ++position_;
      }
      break;
    case KeyCode::kCtrlEnd:
      overwrite();
      line_.erase(position_);
      break;
    case KeyCode::kFunction:
      return;
    default:  // keys that give no character
      screen_.Beep();
      return;
  }
  Show();
}

void AnswerInput::Break() {
  HideCursor();
  Place end = WritePlaceOf(line_.size());
  screen_.PlaceCursor(end.row, end.column);
  keys_.DiscardTypeAhead();
  screen_.WriteText("*Break*");
  if (hooks_.closeChannels) hooks_.closeChannels();
  if (hooks_.bothTerminals) {
    screen_.LineEnd();
    screen_.WriteText("Hit any key to return to system");
    screen_.Flush();
    std::this_thread::sleep_for(kBreakPause);
    keys_.DiscardTypeAhead();
    try {
      WaitForAnyKey();
    } catch (const Failure&) {
      // The keyboard has gone (62): there is no key to wait for, and the
      // break still ends the run with status 0.
    }
    screen_.LineEnd();
  }
  screen_.Flush();
  if (hooks_.exitProgram) hooks_.exitProgram(0);
  std::exit(0);
}

Key AnswerInput::NextKey() {
  if (!keys_.KeyWaiting()) {
    PlaceEditCursor();
    screen_.ShowCursor(insert_ ? CursorShape::kBlock : CursorShape::kUnderline);
    cursorShown_ = true;
    screen_.Flush();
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
  if (pending_.empty()) return;
  std::string chars = std::move(pending_);
  pending_.clear();
  TypeCharacters(chars);
}

void AnswerInput::TypeCharacters(std::string_view chars) {
  std::size_t length = insert_
                           ? line_.size() + chars.size()
                           : std::max(line_.size(), position_ + chars.size());
  if (length > kMaxAnswerLength) {
    screen_.Beep();
    return;
  }
  if (insert_) {
    line_.insert(position_, chars);
  } else {
    line_.replace(position_, std::min(chars.size(), line_.size() - position_),
                  chars);
  }
  position_ += chars.size();
  Show();
}

AnswerInput::Place AnswerInput::PlaceOf(std::size_t index) const {
  auto scrolled = static_cast<long>(screen_.scrollCount() - startScroll_);
  long offset = startColumn_ - 1 + static_cast<long>(index);
  long row = startRow_ - scrolled + offset / kScreenColumns;
  return {static_cast<int>(std::clamp(row, 1L, long{kScreenRows})),
          static_cast<int>(offset % kScreenColumns) + 1};
}

AnswerInput::Place AnswerInput::WritePlaceOf(std::size_t index) const {
  if (index == 0) return PlaceOf(0);
  Place last = PlaceOf(index - 1);
  return {last.row, last.column + 1};
}

void AnswerInput::Show() {
  auto mismatch = std::mismatch(shown_.begin(), shown_.end(), line_.begin(),
                                line_.end());
  auto first = static_cast<std::size_t>(mismatch.first - shown_.begin());
  if (first < std::max(shown_.size(), line_.size())) {
    HideCursor();
    Place from = WritePlaceOf(first);
    screen_.PlaceCursor(from.row, from.column);
    screen_.WriteText(std::string_view(line_).substr(first));
    if (shown_.size() > line_.size()) {
      screen_.WriteText(std::string(shown_.size() - line_.size(), ' '));
    }
    shown_ = line_;
  }
  PlaceEditCursor();
}

void AnswerInput::PlaceEditCursor() {
  Place place = PlaceOf(position_);
  // The edit position after a character in column 80 of the bottom row
  // lies below the text window: scroll it into view.
  while (place.row > kScrollRows && startRow_ <= kScrollRows &&
         PlaceOf(0).row > 1) {
    screen_.PlaceCursor(kScrollRows, kScreenColumns + 1);
    screen_.LineEnd();
    place = PlaceOf(position_);
  }
  screen_.PlaceCursor(place.row, place.column);
}

void AnswerInput::HideCursor() {
  if (!cursorShown_) return;
  screen_.HideCursor();
  cursorShown_ = false;
}

}  // namespace tolvan
