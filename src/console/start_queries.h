// The questions put to the terminal at start: the cursor's style and
// position, asked once raw mode is on.
#ifndef TOLVAN_CONSOLE_START_QUERIES_H_
#define TOLVAN_CONSOLE_START_QUERIES_H_

#include <string>
#include <string_view>

namespace tolvan {

/// What the terminal answered to the start-up queries.
struct StartReplies {
  int row = 1;
  int column = 1;
  int shape = -1;  // cursor style number at start, -1 when not reported
};

/// Takes the replies to the cursor-style query (DCS ... $r <n> q ST) and the
/// position query (CSI row ; column R) out of `bytes`; every other byte is
/// typed input and goes to `typed`, in order. An ESC P that does not run to
/// its ST without a control byte on the way is typed (Alt-P), and what
/// follows it is looked at anew. Returns true once the position reply is
/// complete.
bool ParseStartReplies(std::string_view bytes, StartReplies& replies, std::string& typed);

/// Asks the terminal on `outFd` for its cursor style (when `askShape`) and
/// its cursor position, reading the replies from `inFd` for a short while.
/// Keys typed meanwhile are appended to `typed`. Asks nothing when the
/// process is not in the terminal's foreground or `inFd` cannot be read. A
/// termination recorded meanwhile ends the wait: throws Terminated.
StartReplies QueryStart(int outFd, int inFd, bool askShape, std::string& typed);

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_START_QUERIES_H_
