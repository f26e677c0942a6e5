// The host file system of this machine: drive letters standing for folders.
#ifndef TOLVAN_FILES_POSIX_HOST_H_
#define TOLVAN_FILES_POSIX_HOST_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/host.h"

namespace tolvan {

/// Drive letters mapped to host folders. Every drive's current directory is
/// its root. Each component of a normalised name is looked up among the
/// folder's entries: an entry of exactly that name first, else an entry whose
/// name upper-cased (a-z only) equals it (the smallest such name if several
/// do). A new output file is created under its normalised name. Symbolic
/// links are followed.
///
/// Refusals: a directory component that is missing or is not a folder is
/// kNoDirectory; a missing last component is kNoFile; a name that ends in a
/// separator, or whose last component is a folder, is kAccessDenied. An
/// output file that exists and is neither a regular file, a FIFO nor a
/// character device (a socket) is refused with kAccessDenied rather than
/// opened; other host errors map as RefusalFromErrno says (a FIFO's reader
/// that has gone makes a write kOther).
///
/// An index that is a FIFO waits at its open for a writer, an output that is
/// a FIFO for a reader. Reads and writes of anything but a regular file (a
/// FIFO, a terminal, a character device) wait for the other end without
/// limit. A termination signal ends each of these waits at once
/// (kInterrupted), and nothing is opened after it; after the signal a write
/// is given up when its deadline passes (base/signals.h). A regular file
/// gets an open file description lock, shared on the index and exclusive on
/// the output, which is emptied only once it is locked; a lock held by
/// another process is kSharing, and a file system without locks is used
/// unlocked. Anything else is neither locked nor emptied. Other interrupted
/// calls are retried.
class PosixHost : public Host {
 public:
  /// `drives` maps upper-case letters to host folders.
  PosixHost(std::map<char, std::string> drives, char currentDrive);

  /// The mapping of this process: TOLVAN_DRIVE_A..TOLVAN_DRIVE_Z name the
  /// folders of drives A: to Z:; C: is the current drive and stands for the
  /// working directory unless TOLVAN_DRIVE_C is set.
  static PosixHost FromEnvironment();

  char CurrentDrive() const override { return currentDrive_; }
  /// True when the letter is mapped to a folder whose space can be queried.
  bool DriveExists(char letter) const override;
  /// "" (the root) for every drive that exists, nullopt otherwise.
  std::optional<std::string> CurrentDirectory(char letter) const override;

  std::unique_ptr<HostFile> OpenForReading(std::string_view name) override;
  std::unique_ptr<HostFile> CreateForWriting(std::string_view name) override;
  /// The device and inode number of the file the name reaches, symbolic
  /// links followed.
  std::optional<FileIdentity> IdentifyFile(std::string_view name) override;
  /// Those of descriptors 0, 1 and 2 that are open on a regular file or a
  /// FIFO (a pipe included).
  std::vector<FileIdentity> StandardStreamFiles() override;

 private:
  // The host path of a normalised name; the last component is the name's
  // own when no entry matches it (`found` false).
  std::string Resolve(std::string_view name, bool& found) const;

  std::map<char, std::string> drives_;
  char currentDrive_;
};

}  // namespace tolvan

#endif  // TOLVAN_FILES_POSIX_HOST_H_
