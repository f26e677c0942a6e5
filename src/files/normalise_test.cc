// Tests of file name normalisation.
#include "files/normalise.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/failure_number.h"
#include "kit/files/fake_host.h"

namespace tolvan {
namespace {

// One case of the table. A row whose name normalises leaves `failure` out, and the 0 it then holds
// is what FailureNumber returns when nothing is raised.
struct Row {
  const char* label;
  std::string name;
  std::string expected;  // the normalised name, or "" when it fails
  int failure = 0;
};

// C: (current) is in WORK, D: in A\B, F: at its root, N: has no current
// directory that can be obtained.
FakeHost Drives() {
  FakeHost host;
  // Directories are given without outer backslashes, because NormaliseName adds one on each side:
  // C:X becomes \WORK\X before it is split.
  host.AddDrive('C', "WORK");
  host.AddDrive('D', "A\\B");
  host.AddDrive('F');
  // N: exists but has no directory, so a relative name on it fails with 68, while N:\x starts with
  // a separator and the directory is not asked for.
  host.AddDrive('N', std::nullopt);
  return host;
}

TEST(NormaliseNameTest, Table) {
  // Each folder is nine bytes with its backslash and short enough to stay uncut. Thirteen make
  // 117, "F:" makes 119, and \ABCDE.TXT brings the name to exactly 129, the longest allowed; one
  // more letter fails.
  const std::string thirteenFolders = [] {
    std::string s;
    for (int i = 0; i < 13; ++i) s += "\\ABCDEFGH";
    return s;
  }();
  // "LongFileName.txt" fails because the ninth byte, N, already puts in a dot, so the typed one
  // counts as a second. Wildcards are noted on the component as typed, so a.txt* is refused
  // although it would be cut to A.TXT.
  const Row rows[] = {
      {"index on F", "f:\\00_Index.txt", "F:\\00_INDEX.TXT"},
      {"relative long name", "LongFileName", "C:\\WORK\\LONGFILE.NAM"},
      {"long name with extension", "LongFileName.txt", "", 64},
      {"empty", "", "", 52},
      {"no such drive", "q:\\x", "", 68},
      {"drive not a letter", "1:x", "", 68},
      {"relative on drive without directory", "N:X", "", 68},
      {"absolute on drive without directory", "N:\\x", "N:\\X"},
      {"drive alone", "C:", "C:\\WORK\\"},
      {"drive alone at root", "F:", "F:\\"},
      {"relative at root", "F:x", "F:\\X"},
      {"dot dot into current directory", "D:..\\x.txt", "D:\\A\\X.TXT"},
      {"dot dot beyond the root", R"(D:..\..\..\x)", "", 64},
      {"dot dot at the root", "F:\\..\\x", "", 64},
      {"dot and dot dot", R"(F:\a\.\b\..\c)", "F:\\A\\C"},
      {"trailing dot dot", "F:\\a\\..", "F:\\"},
      {"slashes kept", "F:/dir/file.txt", "F:/DIR/FILE.TXT"},
      {"leading dot", "F:\\.profile", "", 64},
      {"second dot", "F:\\a.b.c", "", 64},
      {"ninth byte gets a dot", "F:\\abcdefghi", "F:\\ABCDEFGH.I"},
      {"bytes after three dropped", "F:\\abcdefghijkl", "F:\\ABCDEFGH.IJK"},
      {"long extension cut", "F:\\name.text", "F:\\NAME.TEX"},
      {"eight and a dot", "F:\\12345678.txt", "F:\\12345678.TXT"},
      {"folder shortened too", "F:\\LongFolder\\x", "F:\\LONGFOLD.ER\\X"},
      {"code page bytes unchanged", "F:\\caf\x82\xe1", "F:\\CAF\x82\xe1"},
      {"control byte", "F:\\a\tb", "", 64},
      {"wildcard in last", "F:\\*.txt", "", 64},
      {"question mark in last", "F:\\a?", "", 64},
      {"wildcard in a folder", "F:\\di?\\x", "F:\\DI?\\X"},
      // A wildcard component that "." or ".." leaves last names no one file.
      {"wildcard left last by a dot", "F:\\*b\\.", "", 64},
      {"wildcard left last by dot dot", R"(F:\a?\x\..)", "", 64},
      {"wildcard past the kept bytes", "F:\\a.txt*\\.", "", 64},
      {"129 bytes", "F:" + thirteenFolders + "\\ABCDE.TXT", "F:" + thirteenFolders + "\\ABCDE.TXT"},
      {"130 bytes", "F:" + thirteenFolders + "\\ABCDEF.TXT", "", 64},
      {"limit counts the shortened name", "F:\\" + std::string(200, 'a'), "F:\\AAAAAAAA.AAA"},
  };
  const FakeHost drives = Drives();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Declared afresh for each row: when NormaliseName raises, the assignment never happens, and
    // the name stays empty as failing rows expect.
    std::string normalised;
    EXPECT_EQ(FailureNumber([&] { normalised = NormaliseName(row.name, drives); }), row.failure);
    EXPECT_EQ(normalised, row.expected);
  }
}

TEST(NormaliseNameTest, ForbiddenBytesFail) {
  const FakeHost drives = Drives();
  // The same eleven bytes as in IsForbidden. The wildcards are not among them, since a folder may
  // hold them.
  for (char c : std::string("\"+,:;<=>[]|")) {
    SCOPED_TRACE(std::string("byte ") + c);
    // The byte comes after the drive's colon, so even ':' is judged as part of a component.
    EXPECT_EQ(FailureNumber([&] { NormaliseName(std::string("F:\\a") + c + "b", drives); }), 64);
  }
}

TEST(NormaliseNameTest, SameNameTreatsSeparatorsAlike) {
  EXPECT_TRUE(SameName("F:\\A\\B.TXT", "F:/A/B.TXT"));
  EXPECT_FALSE(SameName("F:\\A\\B.TXT", "F:\\A\\B.TX"));
  // Both names are five bytes long, so the length check passes; B against a backslash then
  // differs, as only one of the two is a separator.
  EXPECT_FALSE(SameName("F:\\AB", "F:\\A\\"));
}

}  // namespace
}  // namespace tolvan
