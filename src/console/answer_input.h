// Answer input: a prompt, one line typed and edited with the line editor,
// and the cleaned answer; a break hands the end of the run to the caller.
#ifndef TOLVAN_CONSOLE_ANSWER_INPUT_H_
#define TOLVAN_CONSOLE_ANSWER_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "console/screen.h"

namespace tolvan {

/// What the answer input needs to know of the process.
struct AnswerModes {
  /// Standard input and output are both the terminal.
  bool bothTerminals = false;
  /// The half-second pause of the final wait; empty: a real one.
  std::function<void()> pause = {};
  /// The keys are lines the terminal reads and echoes itself: what it shows
  /// of a line broken off is not the editor's, so "*Break*" goes on a line
  /// of its own.
  bool terminalLines = false;
};

/// Thrown by AskAnswer and AskAnswerPlain at a break, once "*Break*" is on
/// the screen. The run ends with status 0: the caller closes its channels,
/// then finishes the break (FinishBreak). Like Terminated, it is no
/// std::exception on purpose: it is a way out of the run, never a fault,
/// and the entry's catch of std::exception for faults never takes it.
struct BreakRequested {};

/// The longest answer line, in characters.
inline constexpr std::size_t kMaxAnswerLength = 255;
/// Typed characters that are entered together with one redraw, at most.
inline constexpr std::size_t kMaxPendingCharacters = 16;

/// One line being edited: everything the editing operations change, and
/// where the line was drawn from.
struct LineEdit {
  std::string line;          // 0..kMaxAnswerLength characters
  std::size_t position = 0;  // the edit position, 0..line.size()
  bool insert = false;       // false: overwrite mode
  std::string pending;       // typed characters not entered yet
  int startRow = 1;          // where position 0 was drawn, when the screen
  int startColumn = 1;       // had scrolled startScroll times
  std::uint64_t startScroll = 0;
};

/// What an editing operation asks of the display once it has acted.
enum class EditOutcome {
  kRedraw,  // show the line and the edit position
  kBeep,    // the key was refused; the line is unchanged
  kNone,    // nothing at all
};

class AnswerInput {
 public:
  /// `screen` and `keys` must outlive the input.
  AnswerInput(Screen& screen, KeySource& keys, AnswerModes hooks);

  /// Writes `prompt` at the cursor (no fit rule) and "? ", then edits one
  /// line and returns its cleaned answer; a line that cleans up to no
  /// answer gets "Redo from start" and is asked again. Leaves the cursor at
  /// column 1 of the row below the edit position's row, hidden. Throws
  /// BreakRequested at a break (the line shown to its end, keys typed ahead
  /// discarded, "*Break*" after it); raises 62 when the keys end while a
  /// line is edited.
  std::string AskAnswer(std::string_view prompt);
  /// The same without the "? ".
  std::string AskAnswerPlain(std::string_view prompt);

  /// Waits for one key, whatever it is.
  void WaitForAnyKey();
  void DiscardTypeAhead();
  /// What a key wait does before it waits, without waiting (the screen
  /// sent, the terminal's signals acted on): long work calls it per frame.
  void SendScreen() { keys_.SendScreen(); }
  /// A break has ended an answer.
  bool brokeOff() const { return brokeOff_; }
  /// Standard input and output are both the terminal.
  bool bothTerminals() const { return modes_.bothTerminals; }
  /// The half-second pause of the final wait (the hooks' own, if set), in
  /// which the keys that arrive are kept.
  void Pause();

 private:
  struct Place {
    int row;
    int column;
  };

  std::string Ask(std::string_view prompt, bool question);
  /// Edits one line from the cursor; returns it when Enter ends it.
  std::string EditLine();
  /// An empty line in overwrite mode, drawn from the cursor.
  void StartEdit();
  /// Enter: the display brought to the end of the line, then a line end
  /// counted from the edit position's row.
  std::string FinishLine();
  /// Brings the display to the end of the line, writes "*Break*" and
  /// throws BreakRequested.
  [[noreturn]] void Break();
  /// Does on the screen what an editing operation asked for.
  void Show(EditOutcome outcome);

  Key NextKey();
  /// Enters the pending characters into the line, refused whole with one
  /// beep when the line would grow past kMaxAnswerLength.
  void EnterPending();

  /// The cell of line position `index`; the position after a character in
  /// column 80 is column 1 of the next row.
  Place PlaceOf(std::size_t index) const;
  /// Where writing from line position `index` starts (column up to 81, so
  /// the screen's own wrap and scroll rules carry it on).
  Place WritePlaceOf(std::size_t index) const;
  /// The one redraw: writes the line from its first difference with what
  /// was drawn last, blanks over cells the line no longer covers, and puts
  /// the cursor at the edit position.
  void Redraw();
  void PlaceEditCursor();
  void HideCursor();

  Screen& screen_;
  KeySource& keys_;
  AnswerModes modes_;

  LineEdit edit_;
  std::string shown_;  // the line as last drawn
  bool cursorShown_ = false;
  bool brokeOff_ = false;
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_ANSWER_INPUT_H_
