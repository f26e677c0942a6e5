// Key names and the wait for input that every key source on a descriptor
// shares: the screen flushed first, recorded signals acted on.
#include "console/keys.h"

#include <poll.h>

#include <cerrno>

#include "console/screen.h"
#include "base/signals.h"

namespace tolvan {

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
  return "?";
}

bool WaitForInput(int fd, int timeoutMs, Screen* screen) {
  if (timeoutMs < 0 && screen != nullptr) screen->Flush();
  for (;;) {
    CheckTermination();
    pollfd fds[2] = {{fd, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    int count = fds[1].fd >= 0 ? 2 : 1;
    int ready = poll(fds, count, timeoutMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return true;  // the read that follows reports the fault
    }
    if (ready == 0) return false;
    if (count == 2 && (fds[1].revents & POLLIN) != 0) {
      DrainSignalWake();
      CheckTermination();
      // The flush acts on a resize, a stop or a continue.
      if (screen != nullptr) screen->Flush();
    }
    if (fds[0].revents != 0) return true;
  }
}

}  // namespace tolvan
