// Drive letters as host folders, and files opened through POSIX calls.
#include "files/posix_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/signals.h"
#include "files/normalise.h"
#include "files/read_ahead.h"
#include "files/refusal.h"
#include "text/text.h"

namespace tolvan {
namespace {

[[noreturn]] void Refuse(Refusal kind) { throw HostRefusal(kind); }
[[noreturn]] void RefuseError(int error) { Refuse(RefusalFromErrno(error)); }
[[noreturn]] void RefuseErrno() { RefuseError(errno); }

// Refuses when a termination signal has been recorded: the wait is over.
// `opened`, a descriptor the wait has opened, is closed first: nothing is
// left open after the signal.
void EndWaitOnTermination(int opened = -1) {
  if (TerminationSignal() == 0) return;
  if (opened >= 0) ::close(opened);
  Refuse(Refusal::kInterrupted);
}

// A wait of this layer, woken during a termination's deadline: the other
// signals are acted on as at every wait of the run, and the termination is
// left to the caller's own rule for it.
void ActOnSignalsInWait() {
  try {
    ActOnSignals();
  } catch (const Terminated&) {
    // Still recorded: the caller ends its wait by it.
  }
}

// The owner's wait (a stop stops, a resize repaints); a termination refuses
// the call, closing `opened` first. Whether `fd` is ready.
bool WaitOrRefuse(int fd, short events, int timeoutMs, int opened = -1) {
  try {
    return WaitActingOnSignals(fd, events, timeoutMs);
  } catch (const Terminated&) {
    EndWaitOnTermination(opened);
    throw;
  }
}

// Reads of one size in a row after which a regular file is read ahead: a
// file as short as that is read by the caller alone.
constexpr int kReadsBeforeReadingAhead = 16;

// The processors this process may run on.
int ProcessorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set);
}

// A regular file is read and written with blocking calls, which the system
// completes (a disk that retries returns when it is done). Any other file (a
// FIFO, a terminal, a character device) can wait for the other end without
// limit: its descriptor is non-blocking, and each wait polls it beside the
// wake-up pipe, so that a termination signal ends the wait at once.
//
// A regular file read in blocks of one size is read ahead once it has shown
// to be long, each block with a read call of its own as before.
class PosixFile : public HostFile {
 public:
  PosixFile(int fd, bool waits) : fd_(fd), waits_(waits) {}
  ~PosixFile() override {
    ahead_.reset();
    if (fd_ >= 0) ::close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::size_t Read(char* buffer, std::size_t size) override {
    if (ahead_ && size != ahead_->BlockSize()) StopReadingAhead();
    if (ahead_) {
      int error = 0;
      const ssize_t got = ahead_->TakeBlock(buffer, error);
      // At the end of the data or an error the thread has ended, and the
      // file's offset is the reader's again.
      if (ahead_->Finished()) ahead_.reset();
      if (got < 0) RefuseError(error);
      return static_cast<std::size_t>(got);
    }
    const std::size_t got = ReadItself(buffer, size);
    MayReadAhead(size, got);
    return got;
  }

  // After a termination signal the bytes are written within its deadline:
  // a file that does not take them by then is given up.
  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
      if (put > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(put));
        continue;
      }
      if (put == 0) Refuse(Refusal::kMediumFull);
      const int error = errno;
      if (!waits_) {
        if (error == EINTR) continue;
        RefuseError(error);
      }
      const bool full = error == EAGAIN || error == EWOULDBLOCK;
      if (!full && error != EINTR) RefuseError(error);
      const int left = TerminationTimeLeftMs();
      if (left == 0) Refuse(Refusal::kInterrupted);
      // After a termination the block may still go, until the deadline.
      if (full && WaitBesideSignals(fd_, POLLOUT, left).signalled && left < 0) {
        ActOnSignalsInWait();
      }
    }
  }

  void Close() override {
    ahead_.reset();
    const int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close is interrupted.
    if (::close(fd) != 0 && errno != EINTR) RefuseErrno();
  }

 private:
  // Not const: the read moves the file's offset, which is this object's
  // state as much as its members are.
  // NOLINTNEXTLINE(readability-make-member-function-const)
  std::size_t ReadItself(char* buffer, std::size_t size) {
    for (;;) {
      if (waits_) EndWaitOnTermination();
      const ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno == EINTR) {
        ActOnSignalsInWait();
        EndWaitOnTermination();
      } else if (waits_ && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        WaitOrRefuse(fd_, POLLIN, -1);
      } else {
        RefuseErrno();
      }
    }
  }

  // Counts the full blocks of one size read in a row, and starts reading
  // ahead at the offset reached once there are enough of them, where the
  // process may run on more than one processor: on one, the thread's reads
  // only take turns with the reader's work. A file that cannot be read
  // ahead is read as before.
  void MayReadAhead(std::size_t size, std::size_t got) {
    if (waits_ || aheadRefused_) return;
    if (got != size || size != lastSize_) {
      lastSize_ = size;
      fullReads_ = got == size ? 1 : 0;
      return;
    }
    if (++fullReads_ < kReadsBeforeReadingAhead) return;
    aheadRefused_ = true;
    if (ProcessorsAvailable() < 2) return;
    aheadFrom_ = ::lseek(fd_, 0, SEEK_CUR);
    if (aheadFrom_ >= 0) ahead_ = ReadAhead::Start(fd_, size);
  }

  // Back to reading without the thread, from the offset the reader reached.
  void StopReadingAhead() {
    ahead_->Stop();
    const off_t reached = aheadFrom_ + static_cast<off_t>(ahead_->Taken());
    ahead_.reset();
    if (::lseek(fd_, reached, SEEK_SET) != reached) RefuseErrno();
  }

  int fd_;
  bool waits_;
  std::unique_ptr<ReadAhead> ahead_;
  // Reading ahead has started, or will not.
  bool aheadRefused_ = false;
  off_t aheadFrom_ = 0;
  std::size_t lastSize_ = 0;
  int fullReads_ = 0;
};

// Opens without waiting for the other end of a pipe; the descriptor stays
// non-blocking.
int OpenFile(const std::string& path, int flags) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd >= 0) return fd;
    if (errno != EINTR) RefuseErrno();
    EndWaitOnTermination();
  }
}

// The kind of file `fd` is open on; closes it and refuses when it cannot be
// told.
mode_t FileType(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    Refuse(RefusalFromErrno(error));
  }
  return info.st_mode & S_IFMT;
}

// Blocking calls for a regular file; see PosixFile. `flags` are set as
// well where the system allows them.
void MakeBlocking(int fd, int flags = 0) {
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0) return;
  const int blocking = status & ~O_NONBLOCK;
  if (flags == 0 || ::fcntl(fd, F_SETFL, blocking | flags) != 0) {
    ::fcntl(fd, F_SETFL, blocking);
  }
}

// Takes an open file description lock on the whole file, shared or
// exclusive, without waiting. A lock held by another process refuses the
// open as a sharing conflict; a file system that takes no locks is used
// unlocked. Closes `fd` when it refuses.
void LockFile(int fd, bool exclusive) {
  struct flock lock {};
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  lock.l_pid = 0;
  while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    if (error == ENOLCK || error == EINVAL || error == EOPNOTSUPP) return;
    ::close(fd);
    if (error == EAGAIN || error == EACCES) Refuse(Refusal::kSharing);
    Refuse(RefusalFromErrno(error));
  }
}

// A FIFO that no writer has opened yet: waits until one has (and sent its
// first bytes, or gone again), as any reader of a FIFO does. A termination
// signal ends the wait. Closes `fd` when it refuses.
void AwaitWriter(int fd) {
  EndWaitOnTermination(fd);
  WaitOrRefuse(fd, POLLIN, -1, fd);
}

// How often the open of a FIFO for writing looks again for a reader: the
// system tells a writer of no reader's arrival, so the open is tried anew.
constexpr int kReaderLookMs = 100;

// Opens the FIFO at `path` for writing once a reader has it open, as any
// writer of a FIFO waits. A termination signal ends the wait.
int AwaitReader(const std::string& path) {
  for (;;) {
    EndWaitOnTermination();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
      // A signal that came during the open: nothing is opened after it.
      EndWaitOnTermination(fd);
      return fd;
    }
    if (errno == ENXIO) {
      WaitOrRefuse(-1, 0, kReaderLookMs);
    } else if (errno != EINTR) {
      RefuseErrno();
    }
  }
}

// The entry of `folder` that `component` (normalised) names, if any.
std::optional<std::string> FindEntry(const std::string& folder, const std::string& component) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    if (errno == ENOENT || errno == ENOTDIR) Refuse(Refusal::kNoDirectory);
    RefuseErrno();
  }
  std::optional<std::string> match;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == component) {
      match = std::string(name);
      break;
    }
    if (std::ranges::equal(name, component, {}, UpperLetter) && (!match || name < *match)) {
      match = std::string(name);
    }
  }
  ::closedir(dir);
  return match;
}

}  // namespace

PosixHost::PosixHost(std::map<char, std::string> drives, char currentDrive)
    : drives_(std::move(drives)), currentDrive_(currentDrive) {}

PosixHost PosixHost::FromEnvironment() {
  std::map<char, std::string> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string variable = std::string("TOLVAN_DRIVE_") + letter;
    const char* folder = std::getenv(variable.c_str());
    if (folder != nullptr && *folder != '\0') drives[letter] = folder;
  }
  if (!drives.contains('C')) {
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size()) && errno == ERANGE) {
      buffer.resize(buffer.size() * 2);
    }
    if (buffer[0] == '/') drives['C'] = buffer.data();
  }
  return PosixHost(std::move(drives), 'C');
}

bool PosixHost::DriveExists(char letter) const {
  const auto it = drives_.find(letter);
  if (it == drives_.end()) return false;
  struct stat info;
  struct statvfs space;
  return ::stat(it->second.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         ::statvfs(it->second.c_str(), &space) == 0;
}

std::optional<std::string> PosixHost::CurrentDirectory(char letter) const {
  if (!DriveExists(letter)) return std::nullopt;
  return std::string();
}

std::string PosixHost::Resolve(std::string_view name, bool& found) const {
  if (name.size() < 2 || name[1] != ':') Refuse(Refusal::kNoFile);
  const auto drive = drives_.find(name[0]);
  if (drive == drives_.end()) Refuse(Refusal::kNotReady);

  std::vector<std::string> components;
  const std::string_view rest = name.substr(2);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && !IsSeparator(rest[i])) continue;
    if (i > start) components.emplace_back(rest.substr(start, i - start));
    start = i + 1;
  }
  const bool namesFolder = rest.empty() || IsSeparator(rest.back());

  std::string path = drive->second;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    const bool last = i + 1 == components.size() && !namesFolder;
    if (component == "." || component == "..") Refuse(Refusal::kNoDirectory);
    const std::optional<std::string> entry = FindEntry(path, component);
    if (!entry && !last) Refuse(Refusal::kNoDirectory);
    path += '/';
    path += entry ? *entry : component;
    if (last) {
      found = entry.has_value();
      return path;
    }
  }
  // The name ends in a separator: it names a folder, which is no file.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    Refuse(Refusal::kNoDirectory);
  }
  Refuse(Refusal::kAccessDenied);
}

std::unique_ptr<HostFile> PosixHost::OpenForReading(std::string_view name) {
  bool found = false;
  const std::string path = Resolve(name, found);
  if (!found) Refuse(Refusal::kNoFile);
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    Refuse(Refusal::kAccessDenied);
  }
  const int fd = OpenFile(path, O_RDONLY);
  const mode_t type = FileType(fd);
  if (type == S_IFREG) {
    // The index is read once, front to back: leaving its access time alone
    // spares the system a time check on every block. A file of another
    // owner refuses that (EPERM) and is read as it is.
    MakeBlocking(fd, O_NOATIME);
    LockFile(fd, false);
  } else if (type == S_IFIFO) {
    AwaitWriter(fd);
  }
  return std::make_unique<PosixFile>(fd, type != S_IFREG);
}

std::unique_ptr<HostFile> PosixHost::CreateForWriting(std::string_view name) {
  bool found = false;
  const std::string path = Resolve(name, found);
  struct stat info;
  const bool exists = found && ::stat(path.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode)) {
    Refuse(Refusal::kAccessDenied);
  }
  // A FIFO is opened once it has a reader. A regular file is emptied only
  // once it is locked: a file another run is writing is left as it is.
  const int fd =
      exists && S_ISFIFO(info.st_mode) ? AwaitReader(path) : OpenFile(path, O_WRONLY | O_CREAT);
  const mode_t type = FileType(fd);
  if (type == S_IFREG) {
    MakeBlocking(fd);
    LockFile(fd, true);
    while (::ftruncate(fd, 0) != 0) {
      const int error = errno;
      if (error == EINTR) continue;
      ::close(fd);
      Refuse(RefusalFromErrno(error));
    }
  }
  return std::make_unique<PosixFile>(fd, type != S_IFREG);
}

std::optional<FileIdentity> PosixHost::IdentifyFile(std::string_view name) {
  try {
    bool found = false;
    const std::string path = Resolve(name, found);
    struct stat info;
    if (!found || ::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
  } catch (const HostRefusal&) {
    return std::nullopt;
  }
}

std::vector<FileIdentity> PosixHost::StandardStreamFiles() {
  std::vector<FileIdentity> files;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    struct stat info;
    if (::fstat(fd, &info) == 0 && (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))) {
      files.push_back(
          {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)});
    }
  }
  return files;
}

}  // namespace tolvan
