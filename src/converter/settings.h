// The settings record that the dialogue fills and the four run counters.
#ifndef TOLVAN_CONVERTER_SETTINGS_H_
#define TOLVAN_CONVERTER_SETTINGS_H_

#include <cstdint>
#include <string>

namespace tolvan {

/// The operator's eleven answers, each a text exactly as accepted. The
/// numeric fields stay texts: they are taken as numbers only where a check
/// or a cut needs them and are written to the output as held.
struct Settings {
  std::string driveLetter = "F";
  std::string indexPath = "F:\\00_Index.txt";
  std::string nameFirstColumn = "1";
  std::string nameLastColumn = "12";
  std::string sizeFirstColumn = "14";
  std::string sizeLastColumn = "22";
  std::string descriptionColumn = "33";
  std::string initPath = R"(D:\MAGNUM\PGM_DIR\MBBSINIT.1)";
  std::string filebaseNumber = "2";
  std::string areaLetter = "A";
  std::string outputPath = "F.DIR";
};

/// What one conversion counted. 64-bit so that no index can overflow them.
struct Counters {
  std::int64_t linesRead = 0;     // index lines read
  std::int64_t linesWritten = 0;  // output lines written
  std::int64_t pathCount = 0;     // path lines written, the root included
  std::int64_t fileEntries = 0;   // entry pairs written
};

}  // namespace tolvan

#endif  // TOLVAN_CONVERTER_SETTINGS_H_
