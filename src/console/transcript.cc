// The transcript's page and the lines it sends.
#include "console/transcript.h"

#include <algorithm>
#include <vector>

#include "console/screen_codes.h"
#include "text/text.h"

namespace tolvan {

Transcript::Transcript(Sink out, GlyphMode glyphs, bool answersEchoed, Sink prompts)
    : out_(std::move(out)), prompts_(std::move(prompts)), glyphs_(glyphs),
      answersEchoed_(answersEchoed) {}

void Transcript::Clear() {
  if (titleShown_) {
    SendPending(0);
    sectionBreak_ = true;
  }
  for (Row& row : rows_) row = Row{};
  row_ = 1;
  column_ = 1;
  lastRow_ = 0;
  FlushIfFull();
}

void Transcript::Move(int row, int column) {
  row_ = std::clamp(row, 1, kScreenRows);
  column_ = std::max(column, 1);
}

void Transcript::Text(std::string_view bytes) {
  bool clearing = !bytes.empty() && bytes.find_first_not_of(' ') == std::string_view::npos;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case kLineFeed:
      case kCarriageReturn:
        LineEnd();
        break;
      case kTab:
        do {
          Put(' ', false);
        } while ((column_ - 1) % 8 != 0);
        break;
      case kHomeCursor:
        Move(1, 1);
        break;
      case kClearScreen:
        Clear();
        break;
      case kBell:
      case kCursorRight:
      case kCursorLeft:
      case kCursorUp:
      case kCursorDown:
        break;
      default:
        Put(byte, clearing);
    }
  }
  FlushIfFull();
}

void Transcript::LineEnd() {
  column_ = 1;
  if (row_ < kScrollRows) {
    ++row_;
    FlushIfFull();
    return;
  }
  // Rows 1 to 24 scroll: row 1 goes out before it is lost.
  if (titleShown_) {
    SendPending(0);
  } else {
    SendTitle(1);
  }
  for (int row = 1; row < kScrollRows; ++row) rows_[row] = rows_[row + 1];
  rows_[kScrollRows] = Row{};
  row_ = kScrollRows;
  lastRow_ = std::max(lastRow_ - 1, 0);
  FlushIfFull();
}

void Transcript::BeginAnswer() {
  if (!titleShown_) {
    SendTitle(row_);
    titleShown_ = true;
  } else {
    SendPending(row_);
  }
  CloseOpenLine();
  Row& row = rows_[row_];
  std::string prompt = row.text.substr(0, std::min<std::size_t>(row.text.size(),
                                                                static_cast<std::size_t>(column_ - 1)));
  prompt = InGlyphs(prompt);
  if (sectionBreak_ || (lastRow_ > 0 && row_ > lastRow_ + 1)) SendLine("");
  sectionBreak_ = false;
  std::string_view shown = answersEchoed_ ? std::string_view(prompt) : TrimRightView(prompt);
  openBlanks_ = prompt.substr(shown.size());
  buffer_.append(shown);
  openLine_ = true;
  lastBlank_ = shown.empty();
  if (prompts_) prompts_(prompt);
  row.pending = false;
  answerRow_ = row_;
  lastRow_ = row_;
  FlushIfFull();
}

void Transcript::EndAnswer(std::string_view text, bool lineEnd) {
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
  }
  if (!lineEnd) return;
  // The terminal's echo ended the line when it showed the answer.
  if (!answersEchoed_) buffer_ += '\n';
  openLine_ = false;
  rows_[answerRow_].text.resize(std::min<std::size_t>(rows_[answerRow_].text.size(),
                                                      static_cast<std::size_t>(column_ - 1)));
  rows_[answerRow_].text += text;
  row_ = answerRow_;
  LineEnd();
}

void Transcript::NoteFailure(std::string_view text) {
  if (failures_) failures_("tolvan: " + std::string(TrimRightView(InGlyphs(text))) + "\n");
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
  if (titleShown_) {
    SendPending(0);
  } else {
    SendTitle(kScreenRows);
  }
  CloseOpenLine();
  Flush();
}

void Transcript::Put(unsigned char byte, bool clearing) {
  if (!titleShown_ && column_ > kScreenColumns) LineEnd();
  Row& row = rows_[row_];
  auto index = static_cast<std::size_t>(column_ - 1);
  if (byte == ' ') {
    // Blanks written over text: the working area is cleared. What has not
    // gone out yet goes out first, as it stood, and a blank line parts it
    // from what follows.
    if (clearing && titleShown_ && index < row.text.size() && row.text[index] != ' ') {
      if (row.pending) SendPending(0);
      sectionBreak_ = true;
    }
  } else if (!row.pending) {
    if (titleShown_) row.text.clear();
    row.pending = true;
    row.order = ++written_;
  }
  if (index >= row.text.size()) {
    row.text.resize(index, ' ');
    row.text += static_cast<char>(byte);
  } else {
    row.text[index] = static_cast<char>(byte);
  }
  ++column_;
}

void Transcript::SendTitle(int rowsBelow) {
  CloseOpenLine();
  int last = std::min(rowsBelow, kScreenRows + 1) - 1;
  // Blank rows at the bottom are no part of it.
  while (last > 0 && TrimRightView(rows_[last].text).empty()) --last;
  for (int row = 1; row <= last; ++row) {
    SendLine(InGlyphs(rows_[row].text));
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
  // Blank rows between two rows written downwards show as one blank line.
  if (sectionBreak_ || (lastRow_ > 0 && row > lastRow_ + 1)) SendLine("");
  sectionBreak_ = false;
  SendLine(InGlyphs(rows_[row].text));
  rows_[row].pending = false;
  lastRow_ = row;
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
  std::string text;
  for (char c : bytes) text += GlyphBytes(static_cast<unsigned char>(c), glyphs_);
  return text;
}

}  // namespace tolvan
