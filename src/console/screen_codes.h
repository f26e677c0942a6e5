// The screen's fixed size, and the control bytes it acts on when a text
// holds them (every other byte below 32 shows as its glyph).
#ifndef TOLVAN_CONSOLE_SCREEN_CODES_H_
#define TOLVAN_CONSOLE_SCREEN_CODES_H_

namespace tolvan {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
/// Rows 1 to 24 scroll; row 25 never does.
inline constexpr int kScrollRows = 24;

inline constexpr unsigned char kBell = 7;             // the tone; nothing written
inline constexpr unsigned char kTab = 9;              // blanks to the next tab stop
inline constexpr unsigned char kLineFeed = 10;        // a line end
inline constexpr unsigned char kHomeCursor = 11;      // the cursor to row 1, column 1
inline constexpr unsigned char kClearScreen = 12;     // as ClearScreen
inline constexpr unsigned char kCarriageReturn = 13;  // a line end
inline constexpr unsigned char kCursorRight = 28;     // one cell, within rows 1 to 24
inline constexpr unsigned char kCursorLeft = 29;
inline constexpr unsigned char kCursorUp = 30;
inline constexpr unsigned char kCursorDown = 31;

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_SCREEN_CODES_H_
