// The transcript: what a run writes, as lines of text for a stream (a log
// file, a pipe, a terminal without cursor addressing), in the order the run
// wrote it and in the locale's character set.
#ifndef TOLVAN_CONSOLE_TRANSCRIPT_H_
#define TOLVAN_CONSOLE_TRANSCRIPT_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/glyphs.h"
#include "console/screen_codes.h"

namespace tolvan {

/// Follows the screen's writing operations and cursor moves on a page of
/// rows without a right edge, and sends each row as one line once it is
/// finished:
/// - until the first answer is awaited (the title screen) the page follows
///   the screen's rules (80 columns, wrapping); at that wait its rows go out
///   from row 1 down, one line each;
/// - from then on a row goes out when an answer is awaited or ends, when
///   blanks are written over it (the working area cleared), when it scrolls
///   away and at the end, rows in the order they were first written; a row
///   rewritten before that (a count in place) goes out once, as it stands;
/// - an answer's line is its prompt, and the answer as typed when the
///   transcript has to show it (not when the terminal echoed it already).
/// Lines end in LF, carry no trailing blanks, and no two blank lines follow
/// one another.
class Transcript {
 public:
  using Sink = std::function<void(std::string_view)>;

  /// `out` gets the lines; `prompts`, when set, gets each awaited answer's
  /// prompt as well (the terminal, when the lines go elsewhere).
  Transcript(Sink out, GlyphMode glyphs, bool answersEchoed, Sink prompts = {});

  void Clear();
  void Move(int row, int column);
  /// The bytes of a writing operation at the cursor (control bytes: line
  /// ends, Tab, the screen clear; the rest of them do nothing here).
  void Text(std::string_view bytes);
  void LineEnd();

  /// An answer is awaited at the cursor: what is pending goes out, and the
  /// prompt's line is left open for the answer.
  void BeginAnswer();
  /// The answer's text after its prompt; `lineEnd` ends the line (not after
  /// a break, whose text is the answer and "*Break*").
  void EndAnswer(std::string_view text, bool lineEnd);

  /// Where each failure the run shows also goes, as one line beginning
  /// "tolvan: " (standard error, when it is not standard output).
  void SetFailureSink(Sink failures) { failures_ = std::move(failures); }
  void NoteFailure(std::string_view text);

  /// Sends what has gone out so far to the sink. It is also sent whenever
  /// kFlushBytes have gathered, so the transcript held stays small on any
  /// answers.
  void Flush();
  /// Everything pending goes out, an open line is ended, and it is flushed.
  /// Idempotent.
  void Close();

 private:
  struct Row {
    std::string text;
    bool pending = false;   // written and not gone out yet
    std::uint64_t order = 0;  // when it was first written since it last went out
  };

  static constexpr std::size_t kFlushBytes = 4096;

  /// At the end of each operation: Flush once kFlushBytes have gathered.
  void FlushIfFull();
  void Put(unsigned char byte, bool clearing);
  /// The title screen's rows above the cursor, from row 1 down.
  void SendTitle(int rowsBelow);
  /// Every pending row but `except`, in the order first written.
  void SendPending(int except);
  void SendRow(int row);
  void SendLine(std::string_view bytes);
  void CloseOpenLine();
  std::string InGlyphs(std::string_view bytes) const;

  Sink out_;
  Sink prompts_;
  Sink failures_;
  GlyphMode glyphs_;
  bool answersEchoed_;
  Row rows_[kScreenRows + 1];
  int row_ = 1;
  int column_ = 1;
  bool titleShown_ = false;
  std::uint64_t written_ = 0;
  int lastRow_ = 0;         // the row that last went out, 0 for none
  bool lastBlank_ = true;   // the last line sent was blank (or none yet)
  bool sectionBreak_ = false;  // cleared since the last line went out
  bool openLine_ = false;   // a prompt waits for its answer on the last line
  std::string openBlanks_;  // the prompt's trailing blanks, held back
  int answerRow_ = 1;
  std::string buffer_;
  bool closed_ = false;
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_TRANSCRIPT_H_
