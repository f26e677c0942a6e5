// The in-memory test host.
#include "files/memory_host.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace tolvan {
namespace {

// An open first asks BeforeOpen for an ordered fault, then Target turns the name into the key of
// the stored bytes, and the File handed out keeps that key and a reference to the host. Reads and
// writes go straight to the host's map, so files open on one key see each other's changes at once.
// The host must therefore outlive its files and stay where it is. File names pass through Key
// before a lookup, so slash and backslash agree.
std::string Key(std::string_view name) {
  std::string key(name);
  std::replace(key.begin(), key.end(), '/', '\\');
  return key;
}

// Takes the pending fault, if any.
std::optional<Refusal> Take(std::optional<Refusal>& fault) {
  std::optional<Refusal> taken = fault;
  fault.reset();
  return taken;
}

}  // namespace

class MemoryHost::File : public HostFile {
 public:
  File(MemoryHost& host, std::string key) : host_(host), key_(std::move(key)) {
    ++host_.openFiles_;
  }
  // A file destroyed without Close still leaves the count, and a closed one is not counted off
  // twice.
  ~File() override {
    if (open_) --host_.openFiles_;
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    // Recorded ahead of the fault, so a refused read is listed too.
    host_.readSizes_.push_back(size);
    if (auto refusal = Take(host_.nextRead_)) throw HostRefusal(*refusal);
    const std::string& bytes = host_.files_[key_];
    // Another file on this key may have emptied the bytes since the last read. A position past the
    // end would make copy throw std::out_of_range.
    if (position_ >= bytes.size()) return 0;
    const std::size_t n = bytes.copy(buffer, size, position_);
    position_ += n;
    return n;
  }

  void Write(std::string_view bytes) override {
    host_.writeSizes_.push_back(bytes.size());
    if (auto refusal = Take(host_.nextWrite_)) throw HostRefusal(*refusal);
    // With 3 bytes free, a write of 5 appends 3, leaves 0 free and throws; the minimum also keeps
    // the unsigned subtraction from wrapping.
    const std::size_t n = std::min(bytes.size(), host_.freeSpace_);
    host_.files_[key_].append(bytes.substr(0, n));
    host_.freeSpace_ -= n;
    if (n < bytes.size()) throw HostRefusal(Refusal::kMediumFull);
  }

  void Close() override {
    // Counted off before the fault can throw, so a refused close still leaves the file closed.
    if (open_) --host_.openFiles_;
    open_ = false;
    if (auto refusal = Take(host_.nextClose_)) throw HostRefusal(*refusal);
  }

 private:
  MemoryHost& host_;
  std::string key_;
  std::size_t position_ = 0;
  bool open_ = true;
};

MemoryHost::MemoryHost() { drives_['C'] = ""; }

void MemoryHost::AddDrive(char letter,
                          std::optional<std::string> currentDirectory) {
  drives_[letter] = std::move(currentDirectory);
}

std::string MemoryHost::Target(std::string_view name) const {
  std::string key = Key(name);
  const auto link = links_.find(key);
  return link == links_.end() ? key : link->second;
}

void MemoryHost::PutFile(std::string_view name, std::string bytes) {
  files_[Target(name)] = std::move(bytes);
}

void MemoryHost::LinkFile(std::string_view name, std::string_view target) {
  // Target follows a single link, so the target is resolved here: with B already linked to A,
  // linking C to B stores A for C.
  links_[Key(name)] = Target(target);
}

bool MemoryHost::HasFile(std::string_view name) const {
  return files_.count(Target(name)) > 0;
}

std::string MemoryHost::FileBytes(std::string_view name) const {
  const auto it = files_.find(Target(name));
  return it == files_.end() ? std::string() : it->second;
}

void MemoryHost::RefuseOpen(std::string_view name, Refusal kind) {
  refusedOpens_[Key(name)] = kind;
}

bool MemoryHost::DriveExists(char letter) const {
  return drives_.count(letter) > 0;
}

std::optional<std::string> MemoryHost::CurrentDirectory(char letter) const {
  const auto it = drives_.find(letter);
  return it == drives_.end() ? std::nullopt : it->second;
}

void MemoryHost::BeforeOpen(const std::string& key) {
  // Cleared before the throw so that it hits one open, whereas refusals by name stay in their map.
  if (noMemory_) {
    noMemory_ = false;
    throw std::bad_alloc();
  }
  const auto refused = refusedOpens_.find(key);
  if (refused != refusedOpens_.end()) throw HostRefusal(refused->second);
}

std::unique_ptr<HostFile> MemoryHost::OpenForReading(std::string_view name) {
  // Faults go by the name as given, before links are followed: refusing a link leaves its target's
  // own name open.
  BeforeOpen(Key(name));
  const std::string key = Target(name);
  if (!files_.count(key)) throw HostRefusal(Refusal::kNoFile);
  return std::make_unique<File>(*this, key);
}

std::unique_ptr<HostFile> MemoryHost::CreateForWriting(std::string_view name) {
  BeforeOpen(Key(name));
  const std::string key = Target(name);
  // Clearing keeps the map node, and with it the file's identity. The bytes dropped are not given
  // back to freeSpace_.
  files_[key].clear();
  return std::make_unique<File>(*this, key);
}

std::optional<FileIdentity> MemoryHost::IdentifyFile(std::string_view name) {
  const auto it = files_.find(Target(name));
  if (it == files_.end()) return std::nullopt;
  // Map nodes stay put while they exist: the address names the file.
  return FileIdentity{1, reinterpret_cast<std::uintptr_t>(&it->second)};
}

}  // namespace tolvan
