// The host's side of the file layer: drives, and files opened by their
// normalised names.
#ifndef TOLVAN_FILES_HOST_H_
#define TOLVAN_FILES_HOST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvan {

/// What name normalisation needs to know of the drives.
class DriveInfo {
 public:
  virtual ~DriveInfo() = default;
  /// The current drive, an upper-case letter.
  virtual char CurrentDrive() const = 0;
  /// Whether `letter` (upper case) names a drive that exists and holds a
  /// medium whose space can be queried.
  virtual bool DriveExists(char letter) const = 0;
  /// The drive's current directory without leading or trailing backslash
  /// ("" for the root, "WORK\SUB" below it); nullopt when it cannot be
  /// obtained.
  virtual std::optional<std::string> CurrentDirectory(char letter) const = 0;
};

/// One open host file. Every operation either completes or throws
/// HostRefusal (files/refusal.h).
class HostFile {
 public:
  virtual ~HostFile() = default;
  /// Reads up to `size` bytes into `buffer`; returns how many, 0 at the end
  /// of the data. A read that waits for the other end (a pipe, a terminal)
  /// is given up with kInterrupted once a termination signal is recorded.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  /// Writes all of `bytes`. A medium that takes fewer bytes throws
  /// kMediumFull; the bytes it took stay in the file. After a termination
  /// signal a write that waits for the other end is given up with
  /// kInterrupted when the signal's deadline passes (base/signals.h).
  virtual void Write(std::string_view bytes) = 0;
  /// Closes the file; the object is inert afterwards, also when it throws.
  virtual void Close() = 0;
};

/// Which host file a name reaches: two names reach the same file exactly
/// when their identities are equal, whatever route each takes (drive
/// letters standing for one folder, symbolic and hard links).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

/// The host file system, reached by normalised names ("C:\WORK\IN.TXT";
/// backslash or slash between components).
class Host : public DriveInfo {
 public:
  /// Opens an existing file for reading. Throws HostRefusal; kSharing when
  /// another process holds a lock that keeps readers off, kInterrupted when
  /// a termination signal ends the wait for a FIFO's writer.
  virtual std::unique_ptr<HostFile> OpenForReading(std::string_view name) = 0;
  /// Creates the file, or empties an existing one, for writing. Throws
  /// HostRefusal (kSharing when another process holds a lock on the file);
  /// a refused open creates or empties nothing.
  virtual std::unique_ptr<HostFile> CreateForWriting(std::string_view name) = 0;
  /// The identity of the existing file the name reaches; nullopt when it
  /// reaches none or cannot be looked up (the open then says why). Touches
  /// no file and throws nothing but std::bad_alloc.
  virtual std::optional<FileIdentity> IdentifyFile(std::string_view name) = 0;
  /// The files the program holds open outside the channels: its standard
  /// input, output and error, each where it is a regular file or a FIFO (a
  /// device, a terminal, is none). None by default. Throws nothing but
  /// std::bad_alloc.
  virtual std::vector<FileIdentity> StandardStreamFiles() { return {}; }
};

}  // namespace tolvan

#endif  // TOLVAN_FILES_HOST_H_
