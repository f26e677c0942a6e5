// The terminal backend: control sequences, glyph encoding, buffered output,
// and the start-up queries of the run.
#include "console/ansi_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/cp437.h"
#include "console/tty.h"
#include "files/failure.h"

namespace tolvan {
namespace {

constexpr int kColumns = 80;
constexpr std::size_t kBufferLimit = 1 << 16;
constexpr int kQueryTimeoutMs = 400;

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

char AsciiStandIn(unsigned char byte) {
  static constexpr char kLetters[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounN";
  switch (byte) {
    case 0:
    case 255:
      return ' ';
    case 16:
    case 26:
      return '>';
    case 17:
    case 27:
      return '<';
    case 24:
    case 30:
      return '^';
    case 25:
    case 31:
      return 'v';
    case 179:
    case 186:
      return '|';
    case 196:
      return '-';
    case 205:
      return '=';
    default:
      break;
  }
  if (byte >= 32 && byte < 127) return static_cast<char>(byte);
  if (byte >= 128 && byte <= 165) return kLetters[byte - 128];
  if ((byte >= 176 && byte <= 178) || (byte >= 219 && byte <= 223)) return '#';
  if (byte >= 180 && byte <= 218) return '+';
  return '?';
}

// The one live backend, flushed when the terminal is restored (also at
// exit, when the program ends without unwinding).
AnsiTerminal* liveTerminal = nullptr;

void FlushLive() {
  if (liveTerminal != nullptr) liveTerminal->Flush();
}

// The backend of a process without any terminal.
class AbsentTerminal : public Terminal {
 public:
  explicit AbsentTerminal(int streamFd) : streamFd_(streamFd) {}
  int StartRow() const override { return 1; }
  int StartColumn() const override { return 1; }
  void WriteRun(int, int, std::string_view, std::uint8_t, std::uint8_t) override {}
  void ScrollUp(int, int, int, Cell) override {}
  void FillCells(int, int, int, Cell) override {}
  void SetCursor(int, int) override {}
  void HideCursor() override {}
  void ShowCursor(CursorShape) override {}
  void Beep() override {}
  void Flush() override {}
  void EnsureDevice() override { Raise(FailureCode::kDeviceUnavailable); }
  bool OutputIsStream() const override { return streamFd_ >= 0; }
  void WriteStream(std::string_view bytes) override {
    if (streamFd_ >= 0) WriteFully(streamFd_, bytes);
  }

 private:
  int streamFd_;
};

// "<digits> q": the body of a style-query reply after "$r".
void ParseShapeReply(std::string_view body, StartReplies& state) {
  std::size_t mark = body.find("$r");
  if (mark == std::string_view::npos) return;
  std::string_view value = body.substr(mark + 2);
  if (value.size() < 3 || value.substr(value.size() - 2) != " q") return;
  value.remove_suffix(2);
  int shape = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return;
    shape = std::min(shape * 10 + (c - '0'), 100);
  }
  state.shape = shape;
}

}  // namespace

bool ParseStartReplies(std::string_view bytes, StartReplies& state, std::string& typed) {
  bool positionSeen = false;
  typed.clear();
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes.compare(i, 2, "\x1bP") == 0) {
      std::size_t end = bytes.find("\x1b\\", i + 2);
      if (end == std::string_view::npos) {
        typed.append(bytes.substr(i));
        break;
      }
      ParseShapeReply(bytes.substr(i + 2, end - i - 2), state);
      i = end + 2;
      continue;
    }
    if (!positionSeen && bytes.compare(i, 2, "\x1b[") == 0) {
      std::size_t j = i + 2;
      int numbers[2] = {0, 0};
      int index = 0;
      bool digits = false;
      for (; j < bytes.size(); ++j) {
        char c = bytes[j];
        if (c >= '0' && c <= '9') {
          numbers[index] = std::min(numbers[index] * 10 + (c - '0'), 10000);
          digits = true;
        } else if (c == ';' && index == 0 && digits) {
          index = 1;
          digits = false;
        } else {
          break;
        }
      }
      if (j < bytes.size() && bytes[j] == 'R' && index == 1 && digits) {
        state.row = numbers[0];
        state.column = numbers[1];
        positionSeen = true;
        i = j + 1;
        continue;
      }
    }
    typed += bytes[i++];
  }
  return positionSeen;
}

namespace {

bool CanRead(int fd) {
  if (fd < 0) return false;
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
}

// Asks the terminal for its cursor style (when it may know the query) and
// then for the cursor position, and waits a short while for the answers.
StartReplies QueryStart(int outFd, int inFd, bool askShape) {
  StartReplies state;
  // A process in the background cannot read the replies, which would then
  // reach the shell.
  if (!CanRead(inFd) || tcgetpgrp(inFd) != getpgrp()) return state;
  std::string query;
  if (askShape) query += "\x1bP$q q\x1b\\";
  query += "\x1b[6n";
  WriteFully(outFd, query);
  std::string received;
  std::string typed;
  std::int64_t deadline = NowNs() + kQueryTimeoutMs * 1'000'000LL;
  bool done = false;
  while (!done) {
    std::int64_t left = (deadline - NowNs()) / 1'000'000;
    if (left <= 0) break;
    pollfd p{inFd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    ssize_t n = read(inFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
    done = ParseStartReplies(received, state, typed);
  }
  ParseStartReplies(received, state, typed);
  PendingTerminalInput() += typed;
  return state;
}

std::string CursorStyle(int style, bool linuxConsole) {
  if (linuxConsole) return "\x1b[?" + std::to_string(style) + "c";
  return "\x1b[" + std::to_string(style) + " q";
}

}  // namespace

std::string GlyphBytes(unsigned char byte, GlyphMode mode) {
  switch (mode) {
    case GlyphMode::kUtf8:
      return Cp437ToUtf8(byte);
    case GlyphMode::kCp437:
      if (byte >= 32 && byte != 127 && byte != 255) return std::string(1, static_cast<char>(byte));
      return std::string(1, AsciiStandIn(byte));
    case GlyphMode::kAscii:
      break;
  }
  return std::string(1, AsciiStandIn(byte));
}

GlyphMode GlyphModeFromLocale() {
  std::string previous = std::setlocale(LC_CTYPE, nullptr);
  GlyphMode mode = GlyphMode::kAscii;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    std::string codeset = nl_langinfo(CODESET);
    for (char& c : codeset) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (codeset == "UTF-8" || codeset == "UTF8") {
      mode = GlyphMode::kUtf8;
    } else if (codeset == "IBM437" || codeset == "CP437") {
      mode = GlyphMode::kCp437;
    }
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return mode;
}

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
  out_ += "\x1b[?25l";
  liveTerminal = this;
  SetOutputFlush(FlushLive);
}

AnsiTerminal::~AnsiTerminal() {
  Flush();
  if (liveTerminal == this) {
    liveTerminal = nullptr;
    SetOutputFlush(nullptr);
  }
}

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

std::string TerminalSizeProblem() {
  int columns = 0;
  int rows = 0;
  if (!TerminalSize(columns, rows) || (columns >= 80 && rows >= 24)) return "";
  return "tolvan: the terminal must be at least 80 columns by 24 rows; this one is " +
         std::to_string(columns) + "x" + std::to_string(rows);
}

bool CheckConsoleSize() {
  std::string problem = TerminalSizeProblem();
  if (problem.empty()) return true;
  std::fprintf(stderr, "%s\n", problem.c_str());
  return false;
}

std::unique_ptr<Terminal> MakeAbsentTerminal(int streamFd) {
  return std::make_unique<AbsentTerminal>(streamFd);
}

std::unique_ptr<Terminal> OpenConsoleTerminal() {
  int streamFd = StdoutIsTerminal() ? -1 : 1;
  int fd = TerminalFd();
  if (fd < 0) return std::make_unique<AbsentTerminal>(streamFd);
  EnterRawMode();
  const char* term = std::getenv("TERM");
  bool linuxConsole = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  StartReplies start = QueryStart(fd, TerminalInputFd(), !linuxConsole);
  std::string restore = "\x1b" "7\x1b[r\x1b" "8\x1b[0m";
  restore += linuxConsole ? CursorStyle(0, true) : CursorStyle(std::max(start.shape, 0), false);
  restore += "\x1b[?25h";
  SetRestoreSequence(restore);

  AnsiOptions options;
  options.terminalFd = fd;
  options.streamFd = streamFd;
  options.glyphs = GlyphModeFromLocale();
  int columns = 80;
  int rows = 25;
  TerminalSize(columns, rows);
  options.rows = rows;
  options.startRow = std::clamp(start.row, 1, 25);
  options.startColumn = std::clamp(start.column, 1, 80);
  options.linuxConsole = linuxConsole;
  return std::make_unique<AnsiTerminal>(options);
}

}  // namespace tolvan
