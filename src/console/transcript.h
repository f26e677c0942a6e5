// The transcript: what a run writes, as lines of text for a stream (a log
// file, a pipe, a terminal without cursor addressing), in the order the run
// wrote it and in the locale's character set.
#ifndef TOLVAN_CONSOLE_TRANSCRIPT_H_
#define TOLVAN_CONSOLE_TRANSCRIPT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/glyphs.h"
#include "console/screen.h"
#include "console/screen_codes.h"

namespace tolvan {

/// Follows the screen model and sends its rows as lines once they are
/// finished, reading each from the model as it stands then:
/// - until the first answer is awaited (the title screen) the rows go out
///   as the screen shows them, from row 1 down, one line each, at that wait;
/// - from then on a row goes out when an answer is awaited or ends, when
///   rows holding text are cleared (a blank line then parts them from what
///   follows), when it scrolls away and at the end, rows in the order they
///   were first written; a row rewritten before that (a count in place)
///   goes out once, as it stands. Text that ran on to the next rows (past
///   column 80, or moved down by the fit rule) is one line: nothing wraps;
/// - an answer's line is its prompt, and the answer as typed when the
///   transcript has to show it (not when the terminal echoed it already);
///   the editing itself never shows.
/// Lines end in LF, carry no trailing blanks, and no two blank lines follow
/// one another.
class Transcript : public ScreenFollower {
 public:
  using Sink = std::function<void(std::string_view)>;

  /// Follows `screen` (which must outlive it, and be told to Follow it).
  /// `out` gets the lines; `prompts`, when set, gets each awaited answer's
  /// prompt as well (the terminal, when the lines go elsewhere), and, with
  /// `answerPrompts` (the terminal has not echoed the answers: they came
  /// from elsewhere), each answer as the transcript shows it and a line
  /// end, so that each prompt stands on a line of its own; a line left open
  /// there is ended at Close.
  Transcript(const Screen& screen, Sink out, GlyphMode glyphs, bool answersEchoed,
             Sink prompts = {}, bool answerPrompts = false);

  void Written(int row) override;
  void Clearing(int first, int last) override;
  void Scrolling() override;
  /// What is pending goes out, and the prompt's line is left open for the
  /// answer.
  void AnswerBegins() override;
  /// The answer's text after its prompt; `lineEnd` ends the line (not after
  /// a break, whose text is the answer and "*Break*").
  void AnswerEnds(std::string_view text, bool lineEnd) override;
  /// Sends what has gone out so far to the sink. It is also sent whenever
  /// kFlushBytes have gathered, so the transcript held stays small on any
  /// answers.
  void Flush() override;

  /// Everything pending goes out, an open line is ended, and it is flushed.
  /// Idempotent.
  void Close();
  /// After a continue, where the terminal reads the answers in its own
  /// mode and its driver dropped the line being typed: a line end and the
  /// prompt of the answer awaited, again, on the terminal (the prompts'
  /// sink, or the lines' own when the terminal is where they go).
  void PromptAgain();
  /// An answer's prompt has been shown and the answer has not ended.
  bool AnswerAwaited() const { return answerAwaited_; }

 private:
  static constexpr std::size_t kFlushBytes = 4096;

  struct Row {
    bool pending = false;     // written and not gone out yet
    std::uint64_t order = 0;  // when it was first written since it last went out
  };

  /// The row whose line `row` is part of: the first of the rows its text
  /// ran on over (the row itself on the title screen, which goes out row by
  /// row).
  int LineStart(int row) const;
  /// The last row of the line that starts at `row`.
  int LastRowOfLine(int row) const;
  /// The line that starts at `row`, up to (`lastRow`, `lastColumn`).
  std::string LineText(int row, int lastRow, int lastColumn) const;
  /// The title screen's rows above `rowsBelow`, from row 1 down.
  void SendTitle(int rowsBelow);
  /// Every pending line but the one starting at `except`, in the order first
  /// written.
  void SendPending(int except);
  void SendRow(int row);
  /// A blank line before the line that starts at `row`, where it is parted
  /// from the last line sent.
  void PartFromTheLastLine(int row);
  void SendLine(std::string_view bytes);
  void CloseOpenLine();
  /// Flush once kFlushBytes have gathered.
  void FlushIfFull();
  std::string InGlyphs(std::string_view bytes) const;

  const Screen& screen_;
  Sink out_;
  Sink prompts_;
  bool answerPrompts_ = false;
  bool promptLineOpen_ = false;  // prompts_ has a line without its end
  std::string awaitedPrompt_;    // the prompt of the answer awaited
  bool answerAwaited_ = false;
  GlyphMode glyphs_;
  bool answersEchoed_;
  Row rows_[kScreenRows + 1];
  bool titleShown_ = false;
  std::uint64_t written_ = 0;
  int lastRow_ = 0;            // the last row of the line that last went out, 0 for none
  bool lastBlank_ = true;      // the last line sent was blank (or none yet)
  bool sectionBreak_ = false;  // rows holding text cleared since the last line went out
  bool openLine_ = false;      // a prompt waits for its answer on the last line
  std::string openBlanks_;     // the prompt's trailing blanks, held back
  std::string buffer_;
  bool closed_ = false;
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_TRANSCRIPT_H_
