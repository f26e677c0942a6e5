// Fuzz target for file name normalisation: any typed name on a few drive
// layouts. A normalised name is a fixed point, lies within the limits, and
// only the failures of a bad name or drive escape.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "files/host.h"
#include "files/normalise.h"
#include "fuzz_check.h"
#include "text/text.h"

namespace {

using tolvan::Failure;
using tolvan::FailureCode;

// Drives C: (current, its directory chosen by the first input byte), D: at
// its root, and E:, whose current directory cannot be obtained.
class FuzzDrives : public tolvan::DriveInfo {
 public:
  explicit FuzzDrives(std::string cDirectory) : cDirectory_(std::move(cDirectory)) {}
  char CurrentDrive() const override { return 'C'; }
  bool DriveExists(char letter) const override {
    return letter == 'C' || letter == 'D' || letter == 'E';
  }
  std::optional<std::string> CurrentDirectory(char letter) const override {
    if (letter == 'C') return cDirectory_;
    if (letter == 'D') return std::string();
    return std::nullopt;
  }

 private:
  std::string cDirectory_;
};

const char* const kCurrentDirectories[] = {
    "", "WORK", "WORK\\SUB.DIR",
    // 120 bytes: only a short relative name still fits within 129.
    ("AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\"
     "HHHHHHHH\\IIIIIIII\\JJJJJJJJ\\KKKKKKKK\\LLLLLLLL\\MMMMMMMM\\NNNNNNNN")};

struct Outcome {
  std::string name;
  int failure = 0;
  bool operator==(const Outcome& other) const {
    return failure == other.failure && name == other.name;
  }
};

Outcome Normalise(std::string_view name, const FuzzDrives& drives) {
  Outcome outcome;
  try {
    outcome.name = tolvan::NormaliseName(name, drives);
  } catch (const Failure& failure) {
    const FailureCode code = failure.code();
    FUZZ_CHECK(code == FailureCode::kBadFileNameOrNumber || code == FailureCode::kBadFileName ||
                   code == FailureCode::kDeviceUnavailable,
               "only 52, 64 and 68 escape");
    outcome.failure = failure.number();
  }
  return outcome;
}

std::string Replaced(std::string text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = tolvan::UpperLetter(c);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t layouts = sizeof kCurrentDirectories / sizeof kCurrentDirectories[0];
  const FuzzDrives drives(kCurrentDirectories[data[0] % layouts]);
  const std::string_view name(reinterpret_cast<const char*>(data) + 1, size - 1);

  const Outcome outcome = Normalise(name, drives);

  // Letter case and the choice of separator never change the outcome, only
  // the separators of the result.
  FUZZ_CHECK(Normalise(Upper(std::string(name)), drives) == outcome,
             "upper-casing the name changes nothing");
  const Outcome backslashed = Normalise(Replaced(std::string(name), '/', '\\'), drives);
  FUZZ_CHECK(backslashed.failure == outcome.failure, "separators do not change the failure");
  FUZZ_CHECK(tolvan::SameName(backslashed.name, outcome.name), "separators do not change the name");

  if (outcome.failure != 0) return 0;
  const std::string& result = outcome.name;
  FUZZ_CHECK(result.size() >= 3 && result.size() <= tolvan::kMaxNormalisedName,
             "the result holds a drive, a colon and a path within 129 bytes");
  FUZZ_CHECK(drives.DriveExists(result[0]) && result[1] == ':', "an existing drive first");
  FUZZ_CHECK(result[2] == '\\' || result[2] == '/', "the path is absolute");
  for (char c : result) {
    FUZZ_CHECK(!(c >= 'a' && c <= 'z'), "no lower-case letter is left");
  }
  FUZZ_CHECK(Normalise(result, drives) == outcome, "a normalised name normalises to itself");
  return 0;
}
