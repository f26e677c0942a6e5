// The start-up queries to the terminal and their replies.
#include "console/start_queries.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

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

// An ESC P at `at`: a style reply up to its ST, or typed. A reply holds no
// control byte before its ST. Any other one (the Esc of a key or of the
// position reply, a Return) shows that this ESC P was typed (Alt-P); so does
// the end of the bytes, until more come. Returns where the bytes after it
// begin.
std::size_t TakeDeviceControl(std::string_view bytes, std::size_t at, StartReplies& replies,
                              std::string& typed) {
  std::size_t end = at + 2;
  while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x20) ++end;
  if (bytes.compare(end, 2, "\x1b\\") == 0) {
    ParseShapeReply(bytes.substr(at + 2, end - at - 2), replies);
    return end + 2;
  }
  typed.append(bytes.substr(at, 2));
  return at + 2;
}

// "ESC [ row ; column R" at `at`, the position reply: where the bytes after
// it begin, or nothing when the bytes there are not one.
std::optional<std::size_t> TakePositionReply(std::string_view bytes, std::size_t at,
                                             StartReplies& replies) {
  std::size_t j = at + 2;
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
  if (j >= bytes.size() || bytes[j] != 'R' || index != 1 || !digits) return std::nullopt;
  replies.row = numbers[0];
  replies.column = numbers[1];
  return j + 1;
}

}  // namespace

bool ParseStartReplies(std::string_view bytes, StartReplies& replies, std::string& typed) {
  bool positionSeen = false;
  typed.clear();
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes.compare(i, 2, "\x1bP") == 0) {
      i = TakeDeviceControl(bytes, i, replies, typed);
      continue;
    }
    if (!positionSeen && bytes.compare(i, 2, "\x1b[") == 0) {
      if (const std::optional<std::size_t> after = TakePositionReply(bytes, i, replies)) {
        positionSeen = true;
        i = *after;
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
