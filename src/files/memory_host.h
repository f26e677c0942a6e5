// An in-memory host for tests, with faults to order: a medium that fills,
// refused opens, reads, writes and closes, and no memory for an open.
#ifndef TOLVAN_FILES_MEMORY_HOST_H_
#define TOLVAN_FILES_MEMORY_HOST_H_

#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/host.h"
#include "files/refusal.h"

namespace tolvan {

/// Files are kept under their normalised names with backslashes ("C:\IN.TXT"
/// stands for "C:/IN.TXT" too). Starts with drive C:, current, at its root.
class MemoryHost : public Host {
 public:
  MemoryHost();

  /// Adds a drive; a nullopt current directory cannot be obtained.
  void AddDrive(char letter, std::optional<std::string> currentDirectory = "");
  void SetCurrentDrive(char letter) { currentDrive_ = letter; }

  void PutFile(std::string_view name, std::string bytes);
  /// Makes `name` a link to the file `target` (which need not exist yet):
  /// opening either reaches the same bytes, and both have one identity.
  void LinkFile(std::string_view name, std::string_view target);
  bool HasFile(std::string_view name) const;
  /// The file's bytes ("" for a missing file).
  std::string FileBytes(std::string_view name) const;

  /// The medium takes this many more bytes in all; a write beyond them takes
  /// what fits and is refused with kMediumFull.
  void SetFreeSpace(std::size_t bytes) { freeSpace_ = bytes; }
  /// Every open of the name is refused with `kind`.
  void RefuseOpen(std::string_view name, Refusal kind);
  /// The next read, write or close (of any file) is refused with `kind`.
  void RefuseNextRead(Refusal kind) { nextRead_ = kind; }
  void RefuseNextWrite(Refusal kind) { nextWrite_ = kind; }
  void RefuseNextClose(Refusal kind) { nextClose_ = kind; }
  /// The next open throws std::bad_alloc before it touches any file.
  void FailNextOpenForMemory() { noMemory_ = true; }

  /// The byte counts of every read asked for and every write given.
  const std::vector<std::size_t>& readSizes() const { return readSizes_; }
  const std::vector<std::size_t>& writeSizes() const { return writeSizes_; }
  /// Host files opened and not yet closed.
  int openFiles() const { return openFiles_; }

  char CurrentDrive() const override { return currentDrive_; }
  bool DriveExists(char letter) const override;
  std::optional<std::string> CurrentDirectory(char letter) const override;
  std::unique_ptr<HostFile> OpenForReading(std::string_view name) override;
  std::unique_ptr<HostFile> CreateForWriting(std::string_view name) override;
  std::optional<FileIdentity> IdentifyFile(std::string_view name) override;

 private:
  class File;
  void BeforeOpen(const std::string& key);
  // The key of the file a name reaches, links followed.
  std::string Target(std::string_view name) const;

  std::map<char, std::optional<std::string>> drives_;
  char currentDrive_ = 'C';
  std::map<std::string, std::string> files_;
  std::map<std::string, std::string> links_;
  std::map<std::string, Refusal> refusedOpens_;
  std::size_t freeSpace_ = std::numeric_limits<std::size_t>::max();
  std::optional<Refusal> nextRead_;
  std::optional<Refusal> nextWrite_;
  std::optional<Refusal> nextClose_;
  bool noMemory_ = false;
  std::vector<std::size_t> readSizes_;
  std::vector<std::size_t> writeSizes_;
  int openFiles_ = 0;
};

}  // namespace tolvan

#endif  // TOLVAN_FILES_MEMORY_HOST_H_
