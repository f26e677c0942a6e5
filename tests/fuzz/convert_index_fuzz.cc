// Fuzz target for the index conversion: any index bytes under column
// settings chosen by the first three input bytes, converted through the file
// layer on the in-memory host. The import file is the header and then path
// lines and entry pairs in whole CR LF lines, exactly as counted, and only
// the failures of unusable column settings or an over-long text escape.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "converter/conversion.h"
#include "converter/settings.h"
#include "files/channels.h"
#include "fuzz_check.h"
#include "kit/files/fake_host.h"

namespace {

using tolvan::Failure;
using tolvan::FailureCode;

// Column settings as an operator could type them, and some the dialogue
// would not let through; the first of each is the default.
const char* const kNameLengths[] = {"22",    "12",    "1",    "0",   "-1",  "80",   "255", "2.5",
                                    "32767", "40000", "&H10", "1e9", "22%", "1.5%", "",    " 9"};
const char* const kDescriptionColumns[] = {"33",  "1",   "23",    "81",    "200",
                                           "0",   "-3",  "32767", "32768", "1E2",
                                           "&O7", "33#", "3.5@",  "33%",   ""};
const char* const kDriveLetters[] = {"F", "C", "Z", ""};

template <typename T, std::size_t N>
const char* Pick(const T (&table)[N], std::uint8_t byte) {
  return table[byte % N];
}

struct NoNotice : tolvan::ProgressNotice {
  void NoticeProgress(std::int64_t) override {}
};

// The import file cut at its CR LF line ends; a last piece without one is
// kept as a line of its own so that it fails the checks below.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start) + "<no line end>");
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

bool StartsWith(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}

// The lines a plain read of the whole index gives, or -1 when reading it
// fails otherwise than at its end.
std::int64_t IndexLines(tolvan::Channels& channels) {
  std::int64_t lines = 0;
  try {
    channels.OpenInput(4, "C:\\INDEX.TXT");
    tolvan::InputLine line;
    for (;;) {
      channels.ReadLine(4, line);
      ++lines;
    }
  } catch (const Failure& failure) {
    if (failure.code() != FailureCode::kInputPastEndOfFile) lines = -1;
  }
  channels.CloseChannels({4});
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  tolvan::Settings settings;
  settings.sizeLastColumn = Pick(kNameLengths, data[0]);
  settings.descriptionColumn = Pick(kDescriptionColumns, data[1]);
  settings.driveLetter = Pick(kDriveLetters, data[2]);
  const std::string index(reinterpret_cast<const char*>(data) + 3, size - 3);

  tolvan::FakeHost host;
  host.PutFile("C:\\INDEX.TXT", index);
  tolvan::Counters counters;
  int failure = 0;
  std::int64_t indexLines = -1;
  {
    tolvan::Channels channels(host);
    channels.OpenInput(2, "C:\\INDEX.TXT");
    channels.OpenOutput(3, "C:\\OUT.DIR");
    NoNotice notice;
    try {
      tolvan::ConvertIndex(channels, settings, counters, notice);
    } catch (const Failure& raised) {
      const FailureCode code = raised.code();
      // 5: a negative name length, a description column below 1, or a text
      // past 32,767 bytes; 6 and 13: a column that is no 16-bit number.
      FUZZ_CHECK(code == FailureCode::kIllegalFunctionCall || code == FailureCode::kOverflow ||
                     code == FailureCode::kTypeMismatch,
                 "only 5, 6 and 13 escape");
      failure = raised.number();
    }
    if (failure == 0) indexLines = IndexLines(channels);
    channels.CloseChannels({2, 3});
  }
  FUZZ_CHECK(failure != 0 || indexLines < 0 || counters.linesRead == indexLines,
             "a finished conversion has read every index line once");

  const std::string output = host.FileBytes("C:\\OUT.DIR");
  FUZZ_CHECK(output.size() >= 2 && output.ends_with("\r\n"), "the file ends with a line end");
  // A CR right after an LF is data on reading, so an index holding LF CR can
  // put a CR, and with it a CR LF, inside a written line; only without one
  // does every CR LF of the import file end a line that was written.
  const std::vector<std::string> lines = Lines(output);
  if (index.find("\n\r") != std::string::npos) {
    FUZZ_CHECK(static_cast<std::int64_t>(lines.size()) >= counters.linesWritten,
               "every line counted is in the file");
    return 0;
  }
  FUZZ_CHECK(static_cast<std::int64_t>(lines.size()) == counters.linesWritten,
             "the lines in the file are the lines counted");
  FUZZ_CHECK(lines.size() >= 7, "the header is written whole");
  const std::string& drive = settings.driveLetter;
  const std::string header[] = {
      "#NAME: " + settings.nameFirstColumn + "-" + settings.nameLastColumn,
      "#SIZE: " + settings.sizeFirstColumn + "-" + settings.sizeLastColumn,
      "#CDROM: " + drive,
      "#INIT: " + settings.initPath,
      "#BASE: " + settings.filebaseNumber,
      "#AREA: " + settings.areaLetter,
      "PATH[0]: " + drive + ":\\"};
  for (std::size_t i = 0; i < 7; ++i) {
    FUZZ_CHECK(lines[i] == header[i], "the seven header lines come first");
  }

  // Then path lines, numbered from 1, and entry pairs: a "#DESC: " line and
  // the name line after it, which may hold anything.
  std::int64_t paths = 1;
  std::int64_t entries = 0;
  for (std::size_t i = 7; i < lines.size(); ++i) {
    if (StartsWith(lines[i], "PATH[")) {
      FUZZ_CHECK(StartsWith(lines[i], "PATH[" + std::to_string(paths) + "]: " + drive + ":"),
                 "path lines are numbered in order and name the drive");
      ++paths;
    } else {
      FUZZ_CHECK(StartsWith(lines[i], "#DESC: "), "an entry starts with its description");
      FUZZ_CHECK(i + 1 < lines.size(), "an entry has its name line");
      ++entries;
      ++i;
    }
  }
  FUZZ_CHECK(paths == counters.pathCount, "the path lines are the path count");
  FUZZ_CHECK(entries == counters.fileEntries, "the entry pairs are the entries counted");
  return 0;
}
