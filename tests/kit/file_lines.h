// For tests and the benchmark: the lines of index and import files as the
// files hold them, and the header of an import file made with the default
// answers.
#ifndef TOLVAN_KIT_FILE_LINES_H_
#define TOLVAN_KIT_FILE_LINES_H_

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tolvan {

/// The lines, each ended by CR LF, as index and import files hold them.
inline std::string Crlf(std::initializer_list<std::string_view> lines) {
  std::string bytes;
  for (std::string_view line : lines) bytes.append(line).append("\r\n");
  return bytes;
}
inline std::string Crlf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes.append(line).append("\r\n");
  return bytes;
}

/// The lines an import file begins with when every answer is the default
/// (the index on drive F:), through the path line of the drive's root.
inline constexpr char kDefaultImportHeader[] =
    "#NAME: 1-12\r\n#SIZE: 14-22\r\n#CDROM: F\r\n"
    "#INIT: D:\\MAGNUM\\PGM_DIR\\MBBSINIT.1\r\n#BASE: 2\r\n#AREA: A\r\n"
    "PATH[0]: F:\\\r\n";

/// The same header for the index on `drive`, the other answers the default:
/// the drive's letter in #CDROM and PATH[0].
inline std::string ImportHeader(char drive = 'F') {
  std::string header = kDefaultImportHeader;
  for (const std::string_view field : {"#CDROM: ", "PATH[0]: "}) {
    header[header.find(field) + field.size()] = drive;
  }
  return header;
}

}  // namespace tolvan

#endif  // TOLVAN_KIT_FILE_LINES_H_
