// The terminal backend: the control sequences of xterm and the Linux
// console, glyphs in the terminal's character set, buffered output.
#include "console/ansi_terminal.h"

#include <algorithm>

#include "console/tty.h"

namespace tolvan {
namespace {

constexpr int kColumns = 80;
constexpr std::size_t kBufferLimit = 1 << 16;

std::string CursorStyle(int style, bool linuxConsole) {
  if (linuxConsole) return "\x1b[?" + std::to_string(style) + "c";
  return "\x1b[" + std::to_string(style) + " q";
}

}  // namespace

std::string ColourSequence(int foreground, int background) {
  // The PC palette orders blue, green, cyan, red; ANSI red, green, yellow, blue.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int colour = foreground % 16;
  colour = kAnsi[colour % 8] + (colour & 8);
  std::string text = "\x1b[0;";
  if (foreground >= 16) text += "5;";
  text += std::to_string(colour < 8 ? 30 + colour : 90 + colour - 8);
  text += ';';
  text += std::to_string(40 + kAnsi[background % 8]);
  text += 'm';
  return text;
}

AnsiTerminal::AnsiTerminal(const AnsiOptions& options) : options_(options) {
  options_.rows = std::clamp(options_.rows, 1, 25);
  for (int byte = 0; byte < 256; ++byte) {
    glyphs_[byte] = GlyphBytes(static_cast<unsigned char>(byte), options_.glyphs);
  }
  cursorRow_ = options_.startRow;
  cursorColumn_ = options_.startColumn;
  Pending();
  // The application keypad, so keypad Enter comes as SS3 M.
  out_ += "\x1b=\x1b[?25l";
}

AnsiTerminal::~AnsiTerminal() { Flush(); }

void AnsiTerminal::WriteRun(int row, int column, std::string_view bytes, std::uint8_t foreground,
                            std::uint8_t background) {
  if (row > options_.rows || bytes.empty()) return;
  Pending();
  MoveTo(row, column);
  Colour(foreground, background);
  for (char c : bytes) out_ += glyphs_[static_cast<unsigned char>(c)];
}

void AnsiTerminal::ScrollUp(int first, int last, int lines, Cell fill) {
  last = std::min(last, options_.rows);
  if (first > last) return;
  int count = last - first + 1;
  Pending();
  if (lines < count) {
    // Index at the bottom margin of a scroll region moves only its rows.
    out_ += "\x1b[" + std::to_string(first) + ";" + std::to_string(last) + "r";
    MoveTo(last, 1);
    for (int i = 0; i < lines; ++i) out_ += "\x1b" "D";
    out_ += "\x1b[r";
    shownForeground_ = -1;
    first = last - lines + 1;
  }
  for (int row = first; row <= last; ++row) Blanks(row, 1, kColumns, fill);
}

void AnsiTerminal::FillCells(int row, int column, int count, Cell fill) {
  if (row > options_.rows) return;
  Pending();
  Blanks(row, column, std::min(count, kColumns + 1 - column), fill);
}

void AnsiTerminal::SetCursor(int row, int column) {
  cursorRow_ = row;
  cursorColumn_ = column;
  cursorMoved_ = true;
  if (cursorVisible_) {
    Pending();
    MoveTo(cursorRow_, cursorColumn_);
  }
}

void AnsiTerminal::HideCursor() {
  if (!cursorVisible_) return;
  Pending();
  out_ += "\x1b[?25l";
  cursorVisible_ = false;
}

void AnsiTerminal::ShowCursor(CursorShape shape) {
  Pending();
  // Underline and block, steady.
  int style = shape == CursorShape::kUnderline ? (options_.linuxConsole ? 2 : 4)
                                               : (options_.linuxConsole ? 6 : 2);
  if (style != shapeShown_) {
    out_ += CursorStyle(style, options_.linuxConsole);
    shapeShown_ = style;
  }
  MoveTo(cursorRow_, cursorColumn_);
  if (!cursorVisible_) out_ += "\x1b[?25h";
  cursorVisible_ = true;
}

void AnsiTerminal::Beep() {
  Pending();
  out_ += '\a';
}

void AnsiTerminal::Flush() {
  if (closed_) {
    out_.clear();
    stream_.clear();
    return;
  }
  if (cursorMoved_) MoveTo(cursorRow_, cursorColumn_);
  if (!out_.empty()) WriteFully(options_.terminalFd, out_);
  if (!stream_.empty()) WriteFully(options_.streamFd, stream_);
  out_.clear();
  stream_.clear();
}

void AnsiTerminal::BeginRepaint() {
  int columns = 0;
  int rows = 0;
  if (TerminalSize(columns, rows)) options_.rows = std::clamp(rows, 1, 25);
  Pending();
  out_ += "\x1b[0m\x1b[2J";
  shownForeground_ = -1;
}

void AnsiTerminal::WriteStream(std::string_view bytes) {
  Pending();
  stream_.append(bytes);
}

void AnsiTerminal::Pending() {
  if (out_.size() + stream_.size() > kBufferLimit) Flush();
}

void AnsiTerminal::MoveTo(int row, int column) {
  row = std::clamp(row, 1, options_.rows);
  column = std::clamp(column, 1, kColumns);
  out_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  cursorMoved_ = false;
}

void AnsiTerminal::Colour(int foreground, int background) {
  if (foreground == shownForeground_ && background == shownBackground_) return;
  out_ += ColourSequence(foreground, background);
  shownForeground_ = foreground;
  shownBackground_ = background;
}

void AnsiTerminal::Blanks(int row, int column, int count, Cell fill) {
  if (count <= 0) return;
  MoveTo(row, column);
  Colour(fill.foreground, fill.background);
  const std::string& glyph = glyphs_[fill.glyph];
  for (int i = 0; i < count; ++i) out_ += glyph;
}

std::string AnsiTerminal::RestoreSequence() const {
  std::string text = "\x1b" "7\x1b[r\x1b" "8\x1b[0m";
  text += options_.linuxConsole ? CursorStyle(0, true)
                                : CursorStyle(std::max(options_.startShape, 0), false);
  text += "\x1b[?25h\x1b>";
  return text;
}

void AnsiTerminal::Close() {
  Flush();
  WriteFully(options_.terminalFd, RestoreSequence());
  closed_ = true;
}

void AnsiTerminal::Reopen() {
  closed_ = false;
  Pending();
  out_ += "\x1b=";
  out_ += cursorVisible_ ? "\x1b[?25h" : "\x1b[?25l";
  if (shapeShown_ >= 0) out_ += CursorStyle(shapeShown_, options_.linuxConsole);
}

}  // namespace tolvan
