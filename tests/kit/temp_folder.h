// For tests: a scratch folder on the host file system, and the bytes of a
// file read back.
#ifndef TOLVAN_KIT_TEMP_FOLDER_H_
#define TOLVAN_KIT_TEMP_FOLDER_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace tolvan {

/// A new, empty folder under the system's temporary directory, removed with
/// everything in it when the object goes. Throws std::filesystem's error
/// when no folder can be made, which fails the test that wanted it.
class TempFolder {
 public:
  /// `stem` starts the folder's name, so a left-over folder tells whose it
  /// was.
  explicit TempFolder(std::string_view stem = "tolvan");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// The path as text, for the environment and the command line.
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(const std::filesystem::path& relative) const {
    return path_ / relative;
  }

 private:
  std::filesystem::path path_;
};

/// A scratch folder holding the two folders of a whole run, both made:
/// "cd", given to the run as drive F:, and "run", its working directory
/// (drive C:, where F.DIR is written).
class RunFolders {
 public:
  explicit RunFolders(std::string_view stem);

  const std::filesystem::path& path() const { return scratch_.path(); }
  std::filesystem::path cd() const { return scratch_ / "cd"; }
  std::filesystem::path run() const { return scratch_ / "run"; }

 private:
  TempFolder scratch_;
};

/// Every byte of the file; "" when it cannot be read.
std::string FileBytes(const std::filesystem::path& path);

}  // namespace tolvan

#endif  // TOLVAN_KIT_TEMP_FOLDER_H_
