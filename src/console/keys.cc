// Key names.
#include "console/keys.h"

#include <chrono>
#include <thread>

namespace tolvan {

// Maps each KeyCode to a fixed name and gives KeySource its default pause, which only sleeps and
// attends to no terminal.
const char* KeyCodeName(KeyCode code) {
  switch (code) {
    case KeyCode::kCharacter: return "Character";
    case KeyCode::kIns: return "Ins";
    case KeyCode::kDel: return "Del";
    case KeyCode::kLeft: return "Left";
    case KeyCode::kRight: return "Right";
    case KeyCode::kUp: return "Up";
    case KeyCode::kDown: return "Down";
    case KeyCode::kHome: return "Home";
    case KeyCode::kEnd: return "End";
    case KeyCode::kPageUp: return "PageUp";
    case KeyCode::kPageDown: return "PageDown";
    case KeyCode::kCtrlLeft: return "CtrlLeft";
    case KeyCode::kCtrlRight: return "CtrlRight";
    case KeyCode::kCtrlHome: return "CtrlHome";
    case KeyCode::kCtrlEnd: return "CtrlEnd";
    case KeyCode::kCtrlPageDown: return "CtrlPageDown";
    case KeyCode::kFunction: return "Function";
    case KeyCode::kShiftTab: return "ShiftTab";
    case KeyCode::kAlt: return "Alt";
    case KeyCode::kBreak: return "Break";
    case KeyCode::kOther: return "Other";
    case KeyCode::kGlyph: return "Glyph";
  }
  // Reached only by a value that is none of the enumerators, such as one cast from an integer. The
  // switch has no default label, so a compiler that warns of unhandled enumerators can point at a
  // new one.
  return "?";
}

// Blocks the calling thread without reading any byte; zero or less returns at once.
void KeySource::PauseFor(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace tolvan
