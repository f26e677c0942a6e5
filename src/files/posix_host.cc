// Drive letters as host folders, and files opened through POSIX calls.
#include "files/posix_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "files/normalise.h"
#include "files/refusal.h"
#include "text/text.h"

namespace tolvan {
namespace {

[[noreturn]] void Refuse(Refusal kind) { throw HostRefusal(kind); }
[[noreturn]] void RefuseErrno() { Refuse(RefusalFromErrno(errno)); }

class PosixFile : public HostFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::size_t Read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) RefuseErrno();
    }
  }

  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
      if (put < 0) {
        if (errno == EINTR) continue;
        RefuseErrno();
      }
      if (put == 0) Refuse(Refusal::kMediumFull);
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
  }

  void Close() override {
    const int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close is interrupted.
    if (::close(fd) != 0 && errno != EINTR) RefuseErrno();
  }

 private:
  int fd_;
};

// Opens without waiting for the other end of a pipe, then makes the
// descriptor blocking again.
int OpenFile(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RefuseErrno();
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

// The entry of `folder` that `component` (normalised) names, if any.
std::optional<std::string> FindEntry(const std::string& folder,
                                     const std::string& component) {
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
    if (std::ranges::equal(name, component, {}, UpperLetter) &&
        (!match || name < *match)) {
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
    if (folder && *folder) drives[letter] = folder;
  }
  if (!drives.count('C')) {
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
  return std::make_unique<PosixFile>(OpenFile(path, O_RDONLY));
}

std::unique_ptr<HostFile> PosixHost::CreateForWriting(std::string_view name) {
  bool found = false;
  const std::string path = Resolve(name, found);
  struct stat info;
  if (found && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
      !S_ISCHR(info.st_mode)) {
    Refuse(Refusal::kAccessDenied);
  }
  return std::make_unique<PosixFile>(
      OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC));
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

}  // namespace tolvan
