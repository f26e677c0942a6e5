// The start-up queries to the terminal and their replies.
#include "console/start_queries.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/signals.h"
#include "console/tty.h"

namespace tolvan {
namespace {

constexpr int kQueryTimeoutMs = 400;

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

bool CanRead(int fd) {
  if (fd < 0) return false;
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
}

}  // namespace

bool ParseStartReplies(std::string_view bytes, StartReplies& state, std::string& typed) {
  bool positionSeen = false;
  typed.clear();
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes.compare(i, 2, "\x1bP") == 0) {
      // A reply holds no control byte before its ST. Any other one (the Esc
      // of a key or of the position reply, a Return) shows that this ESC P
      // was typed (Alt-P); so does the end of the bytes, until more come.
      std::size_t end = i + 2;
      while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x20) ++end;
      if (bytes.compare(end, 2, "\x1b\\") == 0) {
        ParseShapeReply(bytes.substr(i + 2, end - i - 2), state);
        i = end + 2;
        continue;
      }
      typed.append(bytes.substr(i, 2));
      i += 2;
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

StartReplies QueryStart(int outFd, int inFd, bool askShape, std::string& typed) {
  StartReplies state;
  // A process in the background cannot read the replies, which would then
  // reach the shell.
  if (!CanRead(inFd) || tcgetpgrp(inFd) != getpgrp()) return state;
  std::string query;
  if (askShape) query += "\x1bP$q q\x1b\\";
  query += "\x1b[6n";
  WriteFully(outFd, query);
  std::string received;
  std::string replyFree;
  const long long deadline = MonotonicMs() + kQueryTimeoutMs;
  bool done = false;
  while (!done) {
    const Woken woken = WaitBesideSignals(inFd, POLLIN, MsUntil(deadline));
    CheckTermination();
    if (!woken.ready) {
      if (woken.signalled && MsUntil(deadline) > 0) continue;
      break;
    }
    char buffer[256];
    ssize_t n = read(inFd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
    done = ParseStartReplies(received, state, replyFree);
  }
  ParseStartReplies(received, state, replyFree);
  typed += replyFree;
  return state;
}

}  // namespace tolvan
