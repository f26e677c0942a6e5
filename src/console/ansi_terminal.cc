// The terminal backend: the control sequences of xterm and the Linux
// console, glyphs in the terminal's character set, buffered output.
//
// Sequences sent (ESC = 27, CSI = ESC [):
//   CSI r ; c H     cursor to row r, column c
//   CSI t ; b r     scroll region rows t to b; CSI r resets it to the window
//   ESC D           index: at the region's bottom its rows move up one line
//   CSI 0;...m      colours (ColourSequence); CSI 0 m resets them
//   CSI 2 J         blank the whole window
//   CSI K           blank the row from the cursor to its end
//   CSI ? 25 l / h  hide / show the cursor
//   CSI n SP q      cursor style n (xterm); CSI ? n c on the Linux console
//   ESC = / ESC >   application / normal keypad
//   ESC 7 / ESC 8   save / restore the cursor (around the region's reset)
//   BEL             the tone
#include "console/ansi_terminal.h"

#include <algorithm>
#include <string_view>

#include "base/signals.h"
#include "console/screen_codes.h"
#include "console/tty.h"

namespace tolvan {
namespace {

// The window the screen needs: rows 1 to 24 (row 25 is never written).
constexpr int kNeededRows = kScrollRows;
constexpr std::size_t kBufferLimit = 1 << 16;

// ESC is written \033 where a hex digit follows it, which \x1b would take in.
constexpr std::string_view kApplicationKeypad = "\x1b=";
constexpr std::string_view kNormalKeypad = "\x1b>";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kIndex = "\033D";
constexpr std::string_view kResetScrollRegion = "\x1b[r";
constexpr std::string_view kSaveCursor = "\0337";
constexpr std::string_view kRestoreCursor = "\0338";
constexpr std::string_view kResetColours = "\x1b[0m";
constexpr std::string_view kBlankWindow = "\x1b[2J";
constexpr std::string_view kBlankToRowEnd = "\x1b[K";
constexpr std::string_view kTone = "\a";

// Cursor styles of xterm's DECSCUSR and the Linux console's own sequence.
constexpr int kXtermSteadyUnderline = 4;
constexpr int kXtermSteadyBlock = 2;
constexpr int kLinuxUnderline = 2;
constexpr int kLinuxBlock = 6;
constexpr int kStyleDefault = 0;

std::string CursorStyle(int style, bool linuxConsole) {
  if (linuxConsole) return "\x1b[?" + std::to_string(style) + "c";
  return "\x1b[" + std::to_string(style) + " q";
}

std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string ScrollRegion(int first, int last) {
  return "\x1b[" + std::to_string(first) + ";" + std::to_string(last) + "r";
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
  SetWindow(options_.rows, options_.columns);
  for (int byte = 0; byte < 256; ++byte) {
    glyphs_[byte] = GlyphBytes(static_cast<unsigned char>(byte), options_.glyphs);
  }
  cursorRow_ = options_.startRow;
  cursorColumn_ = options_.startColumn;
  FlushIfFull();
  // The application keypad, so keypad Enter comes as SS3 M.
  out_ += kApplicationKeypad;
  out_ += kHideCursor;
}

AnsiTerminal::~AnsiTerminal() { Flush(); }

void AnsiTerminal::WriteRun(int row, int column, std::string_view bytes, std::uint8_t foreground,
                            std::uint8_t background) {
  if (row > shownRows_ || bytes.empty()) return;
  int count = Visible(column, static_cast<int>(bytes.size()));
  if (count <= 0) return;
  FlushIfFull();
  MoveTo(row, column);
  Colour(foreground, background);
  for (char c : bytes.substr(0, static_cast<std::size_t>(count))) {
    out_ += glyphs_[static_cast<unsigned char>(c)];
  }
}

void AnsiTerminal::ScrollUp(int first, int last, int lines, Cell fill) {
  int count = last - first + 1;
  if (lines < count && small_) {
    // The window's rows are not the screen's: the scroll region would move
    // the wrong rows, so the whole window is drawn anew from the model.
    repaintWanted_ = true;
    return;
  }
  last = std::min(last, shownRows_);
  if (first > last) return;
  count = last - first + 1;
  FlushIfFull();
  if (lines < count) {
    // Index at the bottom margin of a scroll region moves only its rows.
    out_ += ScrollRegion(first, last);
    MoveTo(last, 1);
    for (int i = 0; i < lines; ++i) out_ += kIndex;
    out_ += kResetScrollRegion;
    shownForeground_ = -1;
    first = last - lines + 1;
  }
  for (int row = first; row <= last; ++row) Blanks(row, 1, kScreenColumns, fill);
}

void AnsiTerminal::FillCells(int row, int column, int count, Cell fill) {
  if (row > shownRows_) return;
  FlushIfFull();
  Blanks(row, column, std::min(count, kScreenColumns + 1 - column), fill);
}

void AnsiTerminal::SetCursor(int row, int column) {
  cursorRow_ = row;
  cursorColumn_ = column;
  cursorMoved_ = true;
  if (cursorVisible_) {
    FlushIfFull();
    MoveTo(cursorRow_, cursorColumn_);
  }
}

void AnsiTerminal::HideCursor() {
  if (!cursorVisible_) return;
  FlushIfFull();
  out_ += kHideCursor;
  cursorVisible_ = false;
}

void AnsiTerminal::ShowCursor(CursorShape shape) {
  FlushIfFull();
  bool onLinux = options_.linuxConsole;
  int style = shape == CursorShape::kUnderline ? (onLinux ? kLinuxUnderline : kXtermSteadyUnderline)
                                               : (onLinux ? kLinuxBlock : kXtermSteadyBlock);
  if (style != shapeShown_) {
    out_ += CursorStyle(style, onLinux);
    shapeShown_ = style;
  }
  MoveTo(cursorRow_, cursorColumn_);
  if (!cursorVisible_) out_ += kShowCursor;
  cursorVisible_ = true;
}

void AnsiTerminal::Beep() {
  FlushIfFull();
  out_ += kTone;
}

void AnsiTerminal::Flush() { WriteOut(); }

WriteResult AnsiTerminal::WriteOut() {
  if (closed_) {
    out_.clear();
    return {};
  }
  if (small_ && !out_.empty()) {
    // The notice on the window's last row, over whatever was drawn there.
    out_ += CursorTo(options_.rows, 1);
    out_ += kResetColours;
    out_ += std::string_view(kWindowTooSmall)
                .substr(0, static_cast<std::size_t>(std::max(options_.columns, 0)));
    out_ += kBlankToRowEnd;
    shownForeground_ = -1;
    cursorMoved_ = true;
  }
  if (cursorMoved_) MoveTo(cursorRow_, cursorColumn_);
  WriteResult result;
  if (!out_.empty()) result = WriteFully(options_.terminalFd, out_);
  out_.clear();
  return result;
}

void AnsiTerminal::BeginRepaint() {
  int columns = 0;
  int rows = 0;
  if (TerminalSize(columns, rows)) SetWindow(rows, columns);
  repaintWanted_ = false;
  FlushIfFull();
  out_ += kResetColours;
  out_ += kBlankWindow;
  shownForeground_ = -1;
}

bool AnsiTerminal::RepaintWantedSinceAsked() {
  bool wanted = repaintWanted_;
  repaintWanted_ = false;
  return wanted;
}

int AnsiTerminal::RowBelow(int modelRows) const {
  return std::clamp(std::min(modelRows, shownRows_) + 1, 1, options_.rows);
}

void AnsiTerminal::SetFinalCursor(int row, int column) {
  finalRow_ = row;
  finalColumn_ = column;
}

void AnsiTerminal::FlushIfFull() {
  if (out_.size() > kBufferLimit) Flush();
}

void AnsiTerminal::MoveTo(int row, int column) {
  row = std::clamp(row, 1, shownRows_);
  column = std::clamp(column, 1, shownColumns_);
  out_ += CursorTo(row, column);
  cursorMoved_ = false;
}

void AnsiTerminal::Colour(int foreground, int background) {
  if (foreground == shownForeground_ && background == shownBackground_) return;
  out_ += ColourSequence(foreground, background);
  shownForeground_ = foreground;
  shownBackground_ = background;
}

void AnsiTerminal::Blanks(int row, int column, int count, Cell fill) {
  count = Visible(column, count);
  if (count <= 0) return;
  MoveTo(row, column);
  Colour(fill.foreground, fill.background);
  const std::string& glyph = glyphs_[fill.glyph];
  for (int i = 0; i < count; ++i) out_ += glyph;
}

void AnsiTerminal::SetWindow(int rows, int columns) {
  options_.rows = std::max(rows, 1);
  options_.columns = std::max(columns, 1);
  shownRows_ = std::min(options_.rows, kScreenRows);
  shownColumns_ = std::min(options_.columns, kScreenColumns);
  small_ = options_.rows < kNeededRows || options_.columns < kScreenColumns;
  if (small_) {
    // The last row is the notice's.
    shownRows_ = std::min(shownRows_, options_.rows - 1);
    shownRows_ = std::max(shownRows_, 1);
  }
}

int AnsiTerminal::Visible(int column, int count) const {
  return std::min(count, shownColumns_ + 1 - column);
}

std::string AnsiTerminal::RestoreSequence() const {
  std::string text;
  text += kSaveCursor;
  text += kResetScrollRegion;
  text += kRestoreCursor;
  text += kResetColours;
  text += options_.linuxConsole ? CursorStyle(kStyleDefault, true)
                                : CursorStyle(std::max(options_.startShape, kStyleDefault), false);
  text += kShowCursor;
  text += kNormalKeypad;
  if (finalRow_ > 0) text += CursorTo(finalRow_, finalColumn_);
  return text;
}

void AnsiTerminal::Close() {
  if (closed_) return;
  WriteOut();
  WriteFully(options_.terminalFd, RestoreSequence());
  closed_ = true;
}

void AnsiTerminal::Abandon() {
  out_.clear();
  closed_ = true;
}

void AnsiTerminal::Reopen() {
  closed_ = false;
  FlushIfFull();
  out_ += kApplicationKeypad;
  out_ += cursorVisible_ ? kShowCursor : kHideCursor;
  if (shapeShown_ >= 0) out_ += CursorStyle(shapeShown_, options_.linuxConsole);
}

}  // namespace tolvan
