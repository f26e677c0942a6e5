// The host of the tests.
#include "kit/files/fake_host.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace tolvan {
namespace {

// Serves files from maps in memory or from another host, with ordered faults and call records laid
// over both. An open goes through `BeforeOpen`, then gets an inner file from the chosen source,
// and `File` wraps it so that later reads, writes and closes are counted and refused in one place.
// `Key` turns slashes into backslashes, so both spellings of a name meet in the same map entry;
// letter case is left alone.
std::string Key(std::string_view name) {
  std::string key(name);
  std::replace(key.begin(), key.end(), '/', '\\');
  return key;
}

}  // namespace

// A file of the memory: no faults of its own but a medium that fills.
class FakeHost::MemoryFile : public HostFile {
 public:
  MemoryFile(FakeHost& host, std::string key) : host_(host), key_(std::move(key)) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    // Looked up again at each read, so a reader sees bytes appended, or the file emptied, after it
    // was opened.
    const std::string& bytes = host_.files_[key_];
    if (position_ >= bytes.size()) return 0;
    const std::size_t n = bytes.copy(buffer, size, position_);
    position_ += n;
    return n;
  }

  void Write(std::string_view bytes) override {
    // With 10 bytes free, a write of 15 stores 10, leaves 0 free and then throws. The space is
    // shared by all the files in memory, and emptying a file does not give any back.
    const std::size_t n = std::min(bytes.size(), host_.freeSpace_);
    host_.files_[key_].append(bytes.substr(0, n));
    host_.freeSpace_ -= n;
    if (n < bytes.size()) throw HostRefusal(Refusal::kMediumFull);
  }

  void Close() override {}

 private:
  FakeHost& host_;
  std::string key_;
  std::size_t position_ = 0;
};

// A file as the caller sees it: the calls counted, and refused as ordered.
class FakeHost::File : public HostFile {
 public:
  File(FakeHost& host, bool forWriting, std::unique_ptr<HostFile> inner)
      : host_(host), forWriting_(forWriting), inner_(std::move(inner)) {
    ++host_.openFiles_;
  }
  ~File() override {
    // `open_` keeps a file that was closed and then destroyed from being counted down twice.
    if (open_) --host_.openFiles_;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  std::size_t Read(char* buffer, std::size_t size) override {
    // Recorded before the fault is looked up, so a refused read leaves its size here too.
    host_.readSizes_.push_back(size);
    if (const std::optional<Fault> fault = host_.Take(Call::kRead)) {
      throw HostRefusal(fault->kind);
    }
    return inner_->Read(buffer, size);
  }

  void Write(std::string_view bytes) override {
    host_.writeSizes_.push_back(bytes.size());
    if (const std::optional<Fault> fault = host_.Take(Call::kWrite)) {
      // `taken` is capped at the size of the write: an order to take 100 bytes of a 10-byte write
      // passes on 10. If the inner file refuses those bytes itself, its own refusal is the one
      // thrown.
      const std::string_view taken = bytes.substr(0, std::min(fault->taken, bytes.size()));
      if (!taken.empty()) inner_->Write(taken);
      throw HostRefusal(fault->kind);
    }
    inner_->Write(bytes);
  }

  void Close() override {
    // The file counts as closed even when the close is refused below. A second close leaves the
    // count alone but is still numbered as a close call.
    if (open_) --host_.openFiles_;
    open_ = false;
    // Taken before the inner close but thrown after it, so the inner file is closed by the time
    // the caller sees the refusal.
    const std::optional<Fault> fault =
        host_.Take(forWriting_ ? Call::kCloseForWriting : Call::kCloseForReading);
    inner_->Close();
    if (fault) throw HostRefusal(fault->kind);
  }

 private:
  FakeHost& host_;
  bool forWriting_;
  std::unique_ptr<HostFile> inner_;
  bool open_ = true;
};

FakeHost::FakeHost() { drives_['C'] = ""; }

void FakeHost::InMemoryOnly() const {
  if (other_) throw std::logic_error("the files are the other host's: set them up there");
}

void FakeHost::AddDrive(char letter, std::optional<std::string> currentDirectory) {
  InMemoryOnly();
  drives_[letter] = std::move(currentDirectory);
}

void FakeHost::SetCurrentDrive(char letter) {
  InMemoryOnly();
  currentDrive_ = letter;
}

std::string FakeHost::Target(std::string_view name) const {
  std::string key = Key(name);
  // One lookup is enough for a link to a link, because `LinkFile` stores a target that is already
  // resolved: with B linked to A, linking C to B stores A for C.
  const auto link = links_.find(key);
  return link == links_.end() ? key : link->second;
}

void FakeHost::PutFile(std::string_view name, std::string bytes) {
  InMemoryOnly();
  files_[Target(name)] = std::move(bytes);
}

void FakeHost::LinkFile(std::string_view name, std::string_view target) {
  InMemoryOnly();
  links_[Key(name)] = Target(target);
}

bool FakeHost::HasFile(std::string_view name) const {
  InMemoryOnly();
  return files_.contains(Target(name));
}

std::string FakeHost::FileBytes(std::string_view name) const {
  InMemoryOnly();
  const auto it = files_.find(Target(name));
  return it == files_.end() ? std::string() : it->second;
}

void FakeHost::SetFreeSpace(std::size_t bytes) {
  InMemoryOnly();
  freeSpace_ = bytes;
}

void FakeHost::Refuse(Call call, Refusal kind, int number, std::size_t taken) {
  // `kNext` becomes a fixed number at once: after two reads, it orders the fault for read 3.
  // Another order for the same call and number replaces the earlier one.
  if (number == kNext) number = calls(call) + 1;
  faults_[{call, number}] = Fault{kind, taken};
}

// Kept under the name as given, with links not followed, so opening the same file through another
// name is not refused.
void FakeHost::RefuseOpen(std::string_view name, Refusal kind) { refusedOpens_[Key(name)] = kind; }

int FakeHost::calls(Call call) const {
  const auto it = calls_.find(call);
  return it == calls_.end() ? 0 : it->second;
}

std::optional<FakeHost::Fault> FakeHost::Take(Call call) {
  // A missing count starts at 0 and is raised before the lookup, so the first call is number 1.
  // Calls without a fault are counted as well, and erasing the fault below makes it fire once.
  const auto it = faults_.find({call, ++calls_[call]});
  if (it == faults_.end()) return std::nullopt;
  const Fault fault = it->second;
  faults_.erase(it);
  return fault;
}

void FakeHost::BeforeOpen(Call call, std::string_view name) {
  // Taken first so that the open is counted whatever happens next. When several refusals apply,
  // the memory failure wins, then the refused name, then the ordered fault, which is used up all
  // the same.
  const std::optional<Fault> fault = Take(call);
  if (noMemory_) {
    noMemory_ = false;
    throw std::bad_alloc();
  }
  const auto refused = refusedOpens_.find(Key(name));
  if (refused != refusedOpens_.end()) throw HostRefusal(refused->second);
  if (fault) throw HostRefusal(fault->kind);
}

char FakeHost::CurrentDrive() const { return other_ ? other_->CurrentDrive() : currentDrive_; }

bool FakeHost::DriveExists(char letter) const {
  return other_ ? other_->DriveExists(letter) : drives_.contains(letter);
}

std::optional<std::string> FakeHost::CurrentDirectory(char letter) const {
  if (other_) return other_->CurrentDirectory(letter);
  const auto it = drives_.find(letter);
  // An unknown drive and a drive whose directory cannot be obtained both give nullopt;
  // `DriveExists` tells them apart.
  return it == drives_.end() ? std::nullopt : it->second;
}

std::unique_ptr<HostFile> FakeHost::OpenForReading(std::string_view name) {
  BeforeOpen(Call::kOpenForReading, name);
  std::unique_ptr<HostFile> inner;
  if (other_) {
    inner = other_->OpenForReading(name);
  } else {
    const std::string key = Target(name);
    if (!files_.contains(key)) throw HostRefusal(Refusal::kNoFile);
    inner = std::make_unique<MemoryFile>(*this, key);
  }
  return std::make_unique<File>(*this, false, std::move(inner));
}

std::unique_ptr<HostFile> FakeHost::CreateForWriting(std::string_view name) {
  BeforeOpen(Call::kCreateForWriting, name);
  std::unique_ptr<HostFile> inner;
  if (other_) {
    inner = other_->CreateForWriting(name);
  } else {
    const std::string key = Target(name);
    // Creates the entry or empties it in place. The map node stays, so a file created again keeps
    // the identity `IdentifyFile` gives it.
    files_[key].clear();
    inner = std::make_unique<MemoryFile>(*this, key);
  }
  return std::make_unique<File>(*this, true, std::move(inner));
}

std::optional<FileIdentity> FakeHost::IdentifyFile(std::string_view name) {
  if (other_) return other_->IdentifyFile(name);
  const auto it = files_.find(Target(name));
  if (it == files_.end()) return std::nullopt;
  // Map nodes stay put while they exist: the address names the file.
  return FileIdentity{1, reinterpret_cast<std::uintptr_t>(&it->second)};
}

std::vector<FileIdentity> FakeHost::StandardStreamFiles() {
  return other_ ? other_->StandardStreamFiles() : std::vector<FileIdentity>{};
}

}  // namespace tolvan
