// The full-screen output behind the screen model: the few primitives the
// screen needs from a real terminal (or from the fake one the tests use).
// The screen's other output, for text that goes to a stream, is the
// transcript (transcript.h).
#ifndef TOLVAN_CONSOLE_TERMINAL_H_
#define TOLVAN_CONSOLE_TERMINAL_H_

#include <cstdint>
#include <string_view>

namespace tolvan {

/// One character cell: a code page 437 byte and its colours. A foreground of
/// 16 to 31 blinks; the shown background is background mod 8.
struct Cell {
  unsigned char glyph = ' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape {
  kUnderline,  // overwrite mode: a thin line at the bottom of the cell
  kBlock,      // insert mode
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  /// The cursor position when the run started, 1-based (row, column).
  virtual int StartRow() const = 0;
  virtual int StartColumn() const = 0;

  /// Writes printable bytes of one row in one colour at (row, column),
  /// leaving the terminal cursor where it is.
  virtual void WriteRun(int row, int column, std::string_view bytes, std::uint8_t foreground,
                        std::uint8_t background) = 0;
  /// Scrolls rows first..last up by `lines`, filling the freed rows with
  /// `fill`; lines >= the row count blanks the block.
  virtual void ScrollUp(int first, int last, int lines, Cell fill) = 0;
  /// Fills `count` cells of one row from (row, column) with `fill`.
  virtual void FillCells(int row, int column, int count, Cell fill) = 0;
  virtual void SetCursor(int row, int column) = 0;
  virtual void HideCursor() = 0;
  virtual void ShowCursor(CursorShape shape) = 0;
  virtual void Beep() = 0;
  virtual void Flush() = 0;

  /// Before a repaint of every cell: the backend may re-read its size and
  /// blank what it shows.
  virtual void BeginRepaint() {}
};

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_TERMINAL_H_
