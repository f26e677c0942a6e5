// A host for tests: its files kept in memory, or every call passed on to
// another host; either way with faults to order and a record of the calls.
#ifndef TOLVAN_KIT_FILES_FAKE_HOST_H_
#define TOLVAN_KIT_FILES_FAKE_HOST_H_

#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/host.h"
#include "files/refusal.h"

namespace tolvan {

/// In memory (the default), files are kept under their normalised names
/// with backslashes ("C:\IN.TXT" stands for "C:/IN.TXT" too), and the host
/// starts with drive C:, current, at its root. Over another host (the real
/// one over a scratch folder, typically), every call is passed on, so the
/// bytes a run leaves behind are that host's own; the calls that set up the
/// files in memory throw std::logic_error there.
///
/// Faults are ordered by call: the calls of each kind are counted from 1
/// over the host's life, refused calls included, and a fault fires once. A
/// refused open asks the files nothing, so nothing is created or emptied; a
/// refused read reads nothing; a refused write passes its first `taken`
/// bytes on; a refused close closes the file first, as a close that reports
/// a late error releases the descriptor anyway.
class FakeHost : public Host {
 public:
  enum class Call {
    kOpenForReading,
    kCreateForWriting,
    kRead,             // of every file opened for reading
    kWrite,            // of every file opened for writing
    kCloseForReading,  // of a file opened for reading
    kCloseForWriting,  // of a file opened for writing
  };
  /// For Refuse: the next call of the kind.
  static constexpr int kNext = 0;

  /// Keeps the files in memory.
  FakeHost();
  /// Passes every call on to `other`, which must outlive this host and
  /// every file opened through it.
  explicit FakeHost(Host& other) : other_(&other) {}

  // --- The files in memory -----------------------------------------------

  /// Adds a drive; a nullopt current directory cannot be obtained.
  void AddDrive(char letter, std::optional<std::string> currentDirectory = "");
  void SetCurrentDrive(char letter);
  void PutFile(std::string_view name, std::string bytes);
  /// Makes `name` a link to the file `target` (which need not exist yet):
  /// opening either reaches the same bytes, and both have one identity.
  void LinkFile(std::string_view name, std::string_view target);
  bool HasFile(std::string_view name) const;
  /// The file's bytes ("" for a missing file).
  std::string FileBytes(std::string_view name) const;
  /// The medium takes this many more bytes in all; a write beyond them takes
  /// what fits and is refused with kMediumFull.
  void SetFreeSpace(std::size_t bytes);

  // --- Faults ------------------------------------------------------------

  /// Call `number` of `call` (kNext: the next one from now) is refused with
  /// `kind`. A refused write first passes on its first `taken` bytes (all of
  /// them when fewer are given): a medium that fills, with kMediumFull.
  void Refuse(Call call, Refusal kind, int number = kNext, std::size_t taken = 0);
  /// Every open of the name, either way, is refused with `kind`.
  void RefuseOpen(std::string_view name, Refusal kind);
  /// The next open throws std::bad_alloc before it touches any file.
  void FailNextOpenForMemory() { noMemory_ = true; }

  // --- The record of the calls -------------------------------------------

  /// The calls of a kind made so far.
  int calls(Call call) const;
  /// The byte counts of every read asked for and every write given.
  const std::vector<std::size_t>& readSizes() const { return readSizes_; }
  const std::vector<std::size_t>& writeSizes() const { return writeSizes_; }
  /// Files opened through this host and neither closed nor destroyed.
  int openFiles() const { return openFiles_; }

  // --- Host --------------------------------------------------------------

  char CurrentDrive() const override;
  bool DriveExists(char letter) const override;
  std::optional<std::string> CurrentDirectory(char letter) const override;
  std::unique_ptr<HostFile> OpenForReading(std::string_view name) override;
  std::unique_ptr<HostFile> CreateForWriting(std::string_view name) override;
  std::optional<FileIdentity> IdentifyFile(std::string_view name) override;
  std::vector<FileIdentity> StandardStreamFiles() override;

 private:
  class File;
  class MemoryFile;
  struct Fault {
    Refusal kind;
    std::size_t taken;
  };

  // Counts the call and takes its fault, if one was ordered.
  std::optional<Fault> Take(Call call);
  // Counts an open and throws what was ordered for it.
  void BeforeOpen(Call call, std::string_view name);
  // Throws std::logic_error over another host.
  void InMemoryOnly() const;
  // The key of the file a name reaches, links followed.
  std::string Target(std::string_view name) const;

  Host* other_ = nullptr;

  std::map<char, std::optional<std::string>> drives_;
  char currentDrive_ = 'C';
  std::map<std::string, std::string> files_;
  std::map<std::string, std::string> links_;
  std::size_t freeSpace_ = std::numeric_limits<std::size_t>::max();

  std::map<std::pair<Call, int>, Fault> faults_;
  std::map<std::string, Refusal> refusedOpens_;
  bool noMemory_ = false;
  std::map<Call, int> calls_;
  std::vector<std::size_t> readSizes_;
  std::vector<std::size_t> writeSizes_;
  int openFiles_ = 0;
};

}  // namespace tolvan

#endif  // TOLVAN_KIT_FILES_FAKE_HOST_H_
