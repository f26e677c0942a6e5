// File name normalisation.
#include "files/normalise.h"

#include <vector>

#include "base/failure.h"
#include "text/text.h"

namespace tolvan {
namespace {

// Bytes no component may hold, besides those below 32.
bool IsForbidden(char c) {
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|': return true;
    default: return false;
  }
}

// One component with the separator typed before it.
struct Piece {
  char separator;
  std::string component;
  // Whether the component as typed, bytes cut off included, holds * or ?.
  bool wildcard = false;
};

// The upper-cased component cut to eight bytes, a dot and three. Raises 64
// for a forbidden byte or a second dot.
std::string ShortenComponent(std::string_view typed) {
  std::string result;
  bool dotSeen = false;
  int beforeDot = 0;
  int afterDot = 0;
  for (char typedByte : typed) {
    const char c = UpperLetter(typedByte);
    if (static_cast<unsigned char>(c) < 32 || IsForbidden(c)) {
      Raise(FailureCode::kBadFileName);
    }
    if (c == '.') {
      if (dotSeen) Raise(FailureCode::kBadFileName);
      dotSeen = true;
      result += '.';
      continue;
    }
    if (!dotSeen) {
      if (beforeDot < 8) {
        result += c;
        ++beforeDot;
        continue;
      }
      result += '.';
      dotSeen = true;
    }
    if (afterDot < 3) {
      result += c;
      ++afterDot;
    }
  }
  return result;
}

std::vector<Piece> SplitPieces(std::string_view path) {
  std::vector<Piece> pieces;
  std::size_t i = 0;
  while (i < path.size()) {
    const char separator = path[i++];
    std::size_t end = i;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    pieces.push_back({separator, std::string(path.substr(i, end - i))});
    i = end;
  }
  return pieces;
}

// The pieces of a path with "." and ".." gone (".." above the root is a
// bad name, and so is any other component that begins with a dot), each
// component shortened and its wildcards noted.
std::vector<Piece> ResolvePieces(const std::vector<Piece>& typed) {
  std::vector<Piece> kept;
  for (const Piece& piece : typed) {
    const std::string& component = piece.component;
    if (component == ".") continue;
    if (component == "..") {
      if (kept.empty()) Raise(FailureCode::kBadFileName);
      kept.pop_back();
      continue;
    }
    if (!component.empty() && component[0] == '.') {
      Raise(FailureCode::kBadFileName);
    }
    kept.push_back({piece.separator, ShortenComponent(component),
                    component.find_first_of("*?") != std::string::npos});
  }
  return kept;
}

}  // namespace

std::string NormaliseName(std::string_view name, const DriveInfo& drives) {
  if (name.empty()) Raise(FailureCode::kBadFileNameOrNumber);
  char drive;
  std::string_view rest;
  if (name.size() >= 2 && name[1] == ':') {
    drive = UpperLetter(name[0]);
    rest = name.substr(2);
  } else {
    drive = drives.CurrentDrive();
    rest = name;
  }
  if (!drives.DriveExists(drive)) Raise(FailureCode::kDeviceUnavailable);

  std::string path;
  if (rest.empty() || !IsSeparator(rest[0])) {
    const std::optional<std::string> directory = drives.CurrentDirectory(drive);
    if (!directory) Raise(FailureCode::kDeviceUnavailable);
    path += '\\';
    if (!directory->empty()) {
      path += *directory;
      path += '\\';
    }
  }
  path += rest;

  const std::vector<Piece> typed = SplitPieces(path);
  const std::vector<Piece> kept = ResolvePieces(typed);
  // The wildcard rule is for the file the name ends in, which is the last
  // component left after "." and ".." ("*B\." names *B).
  if (!kept.empty() && kept.back().wildcard) Raise(FailureCode::kBadFileName);

  std::string result{drive, ':'};
  if (kept.empty()) result += typed.front().separator;
  for (const Piece& piece : kept) {
    result += piece.separator;
    result += piece.component;
  }
  if (result.size() > kMaxNormalisedName) Raise(FailureCode::kBadFileName);
  return result;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && !(IsSeparator(a[i]) && IsSeparator(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace tolvan
