// The backend without a terminal: only standard output's bytes go anywhere.
#include "console/detached_terminal.h"

#include "console/tty.h"

namespace tolvan {

void DetachedTerminal::WriteStream(std::string_view bytes) {
  if (streamFd_ >= 0) WriteFully(streamFd_, bytes);
}

}  // namespace tolvan
