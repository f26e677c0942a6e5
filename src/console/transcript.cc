// The transcript's lines, made from the screen model's rows.
#include "console/transcript.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "text/text.h"

namespace tolvan {

Transcript::Transcript(const Screen& screen, Sink out, GlyphMode glyphs, bool answersEchoed,
                       Sink prompts, bool answerPrompts)
    : screen_(screen),
      out_(std::move(out)),
      prompts_(std::move(prompts)),
      answerPrompts_(answerPrompts),
      glyphs_(glyphs),
      answersEchoed_(answersEchoed) {}

void Transcript::Written(int row) {
  Row& line = rows_[LineStart(row)];
  if (line.pending) return;
  line.pending = true;
  line.order = ++written_;
}

void Transcript::Clearing(int first, int last) {
  if (titleShown_) {
    bool text = false;
    for (int row = first; row <= last && !text; ++row) {
      text = !TrimRightView(screen_.RowBytes(row)).empty();
    }
    // What has not gone out yet goes out as it stood, and a blank line
    // parts it from what follows.
    if (text) {
      SendPending(0);
      sectionBreak_ = true;
    }
  }
  for (int row = first; row <= last; ++row) rows_[row] = Row{};
  if (first == 1 && last == kScreenRows) lastRow_ = 0;
  FlushIfFull();
}

void Transcript::Scrolling() {
  // Row 1 goes out before it is lost.
  if (titleShown_) SendPending(0);
  for (int row = 1; row < kScrollRows; ++row) rows_[row] = rows_[row + 1];
  rows_[kScrollRows] = Row{};
  lastRow_ = std::max(lastRow_ - 1, 0);
  FlushIfFull();
}

void Transcript::AnswerBegins() {
  const int row = screen_.row();
  const int start = LineStart(row);
  if (!titleShown_) {
    SendTitle(row);
    titleShown_ = true;
  } else {
    SendPending(start);
  }
  CloseOpenLine();
  // The prompt runs from its line's first row to the cursor's.
  // NOLINTNEXTLINE(readability-suspicious-call-argument)
  const std::string prompt = InGlyphs(LineText(start, row, screen_.column() - 1));
  PartFromTheLastLine(start);
  std::string_view shown = answersEchoed_ ? std::string_view(prompt) : TrimRightView(prompt);
  openBlanks_ = prompt.substr(shown.size());
  buffer_.append(shown);
  openLine_ = true;
  lastBlank_ = shown.empty();
  if (prompts_) {
    prompts_(prompt);
    promptLineOpen_ = answerPrompts_;
  }
  awaitedPrompt_ = prompt;
  answerAwaited_ = true;
  rows_[start].pending = false;
  lastRow_ = start;
  FlushIfFull();
}

void Transcript::AnswerEnds(std::string_view text, bool lineEnd) {
  answerAwaited_ = false;
  if (!openLine_) {
    // Not after a prompt of its own: a line of its own.
    openLine_ = true;
    openBlanks_.clear();
  }
  if (!answersEchoed_ || !lineEnd) {
    std::string shown(TrimRightView(InGlyphs(text)));
    if (!shown.empty()) {
      buffer_ += openBlanks_ + shown;
      lastBlank_ = false;
    }
    openBlanks_.clear();
    // The terminal shows the answer after its prompt, as the transcript
    // does, since it did not echo it.
    if (promptLineOpen_) {
      prompts_(lineEnd ? shown + "\n" : shown);
      promptLineOpen_ = !lineEnd;
    }
  }
  if (!lineEnd) return;
  // The terminal's echo ended the line when it showed the answer.
  if (!answersEchoed_) buffer_ += '\n';
  openLine_ = false;
  // The answer's rows end above the cursor, which its line end has put on
  // the row below them.
  lastRow_ = std::max(screen_.row() - 1, lastRow_);
  FlushIfFull();
}

void Transcript::FlushIfFull() {
  if (buffer_.size() >= kFlushBytes) Flush();
}

void Transcript::Flush() {
  if (buffer_.empty()) return;
  std::string bytes = std::move(buffer_);
  buffer_.clear();
  out_(bytes);
}

void Transcript::Close() {
  if (closed_) return;
  closed_ = true;
  // The shell's prompt at the start of a line of its own.
  if (std::exchange(promptLineOpen_, false)) prompts_("\n");
  if (titleShown_) {
    SendPending(0);
  } else {
    SendTitle(kScreenRows);
  }
  CloseOpenLine();
  Flush();
}

void Transcript::PromptAgain() {
  if (!answerAwaited_) return;
  const std::string again = "\n" + awaitedPrompt_;
  if (prompts_) {
    prompts_(again);
  } else {
    Flush();
    out_(again);
  }
}

int Transcript::LineStart(int row) const {
  if (!titleShown_) return row;
  while (row > 1 && screen_.ContinuesFrom(row) != 0) --row;
  return row;
}

int Transcript::LastRowOfLine(int row) const {
  while (row < kScreenRows && screen_.ContinuesFrom(row + 1) != 0) ++row;
  return row;
}

std::string Transcript::LineText(int row, int lastRow, int lastColumn) const {
  std::string text;
  for (; row < lastRow; ++row) text += screen_.RowBytes(row, screen_.ContinuesFrom(row + 1) - 1);
  return text + screen_.RowBytes(lastRow, lastColumn);
}

void Transcript::SendTitle(int rowsBelow) {
  CloseOpenLine();
  int last = std::min(rowsBelow, kScreenRows + 1) - 1;
  // Blank rows at the bottom are no part of it.
  while (last > 0 && TrimRightView(screen_.RowBytes(last)).empty()) --last;
  for (int row = 1; row <= last; ++row) {
    SendLine(InGlyphs(screen_.RowBytes(row)));
    rows_[row].pending = false;
  }
  if (last > 0) lastRow_ = last;
}

void Transcript::SendPending(int except) {
  std::vector<int> rows;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (row != except && rows_[row].pending) rows.push_back(row);
  }
  if (rows.empty()) return;
  std::sort(rows.begin(), rows.end(),
            [this](int a, int b) { return rows_[a].order < rows_[b].order; });
  CloseOpenLine();
  for (int row : rows) SendRow(row);
}

void Transcript::SendRow(int row) {
  PartFromTheLastLine(row);
  const int last = LastRowOfLine(row);
  SendLine(InGlyphs(LineText(row, last, kScreenColumns)));
  rows_[row].pending = false;
  lastRow_ = last;
}

void Transcript::PartFromTheLastLine(int row) {
  // Blank rows between two rows written downwards show as one blank line,
  // and so does a clear of rows that held text.
  if (sectionBreak_ || (lastRow_ > 0 && row > lastRow_ + 1)) SendLine("");
  sectionBreak_ = false;
}

void Transcript::SendLine(std::string_view bytes) {
  std::string_view line = TrimRightView(bytes);
  if (line.empty()) {
    if (lastBlank_) return;
    lastBlank_ = true;
  } else {
    lastBlank_ = false;
  }
  buffer_.append(line);
  buffer_ += '\n';
}

void Transcript::CloseOpenLine() {
  if (!openLine_) return;
  buffer_ += '\n';
  openLine_ = false;
  openBlanks_.clear();
}

std::string Transcript::InGlyphs(std::string_view bytes) const {
  return TextInGlyphs(bytes, glyphs_);
}

}  // namespace tolvan
