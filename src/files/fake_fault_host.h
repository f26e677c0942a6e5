// A host for tests that passes every call on to another host and makes
// chosen calls fail as the system would for a given errno value.
#ifndef TOLVAN_FILES_FAKE_FAULT_HOST_H_
#define TOLVAN_FILES_FAKE_FAULT_HOST_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/host.h"

namespace tolvan {

/// Wraps another host (the real one over a scratch folder, typically), so
/// the bytes a run leaves behind are the other host's own. A fault is ordered
/// by the errno value the system would give; it is thrown as the HostRefusal
/// that RefusalFromErrno makes of that value, so it reaches the channels as a
/// refusal of the real host would. Each fault fires once.
///
/// Calls are counted per side over the host's life, from 1: the reads of
/// every file opened for reading, the writes of every file opened for
/// writing.
class FaultHost : public Host {
 public:
  enum class Side { kReading, kWriting };

  /// `inner` must outlive this host and every file opened through it.
  explicit FaultHost(Host& inner) : inner_(inner) {}

  /// The next open on `side` is refused; the inner host is not asked, so no
  /// file is created or emptied.
  void RefuseOpen(Side side, int error);
  /// Read number `call` is refused; nothing is read.
  void RefuseRead(int call, int error);
  /// Write number `call` passes its first `taken` bytes on (all of them when
  /// fewer are given) and is then refused: a medium that fills when `error`
  /// is ENOSPC, a refused write when `taken` is 0.
  void RefuseWrite(int call, int error, std::size_t taken = 0);
  /// The first close on `side` closes the inner file and is then refused,
  /// as a close that reports a late error releases the descriptor anyway.
  void RefuseClose(Side side, int error);

  /// Files opened through this host and neither closed nor destroyed.
  int openFiles() const { return openFiles_; }
  /// Reads and writes asked for so far.
  int reads() const { return reads_; }
  int writes() const { return writes_; }

  char CurrentDrive() const override { return inner_.CurrentDrive(); }
  bool DriveExists(char letter) const override {
    return inner_.DriveExists(letter);
  }
  std::optional<std::string> CurrentDirectory(char letter) const override {
    return inner_.CurrentDirectory(letter);
  }
  std::optional<FileIdentity> IdentifyFile(std::string_view name) override {
    return inner_.IdentifyFile(name);
  }
  std::vector<FileIdentity> StandardStreamFiles() override {
    return inner_.StandardStreamFiles();
  }
  std::unique_ptr<HostFile> OpenForReading(std::string_view name) override;
  std::unique_ptr<HostFile> CreateForWriting(std::string_view name) override;

 private:
  class File;
  struct Fault {
    int call = 0;
    int error = 0;
    std::size_t taken = 0;
  };

  std::optional<int>& OpenFault(Side side) {
    return side == Side::kReading ? refuseOpenForReading_
                                  : refuseOpenForWriting_;
  }
  std::optional<int>& CloseFault(Side side) {
    return side == Side::kReading ? refuseCloseForReading_
                                  : refuseCloseForWriting_;
  }

  Host& inner_;
  std::optional<int> refuseOpenForReading_;
  std::optional<int> refuseOpenForWriting_;
  std::optional<Fault> readFault_;
  std::optional<Fault> writeFault_;
  std::optional<int> refuseCloseForReading_;
  std::optional<int> refuseCloseForWriting_;
  int openFiles_ = 0;
  int reads_ = 0;
  int writes_ = 0;
};

}  // namespace tolvan

#endif  // TOLVAN_FILES_FAKE_FAULT_HOST_H_
