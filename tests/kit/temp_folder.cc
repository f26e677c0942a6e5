// The scratch folder of the tests.
#include "kit/temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tolvan {

// Makes scratch folders that live as long as their object, and reads files back for comparison.
// `RunFolders` creates its two folders inside a `TempFolder` member, whose destructor removes them
// with the rest.
TempFolder::TempFolder(std::string_view stem) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  // Replaces the X's in `pattern` in place and creates the folder, so the text is the real path
  // only after this succeeds.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::filesystem::filesystem_error("no scratch folder", pattern,
                                            std::error_code(errno, std::generic_category()));
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // With an error code, a failed removal is ignored here instead of throwing a filesystem error
  // out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

RunFolders::RunFolders(std::string_view stem) : scratch_(stem) {
  std::filesystem::create_directory(cd());
  std::filesystem::create_directory(run());
}

std::string FileBytes(const std::filesystem::path& path) {
  // Binary mode keeps CR LF pairs as they are on every platform.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tolvan
