// The fault-injecting host of the tests.
#include "files/fake_fault_host.h"

#include <algorithm>

#include "files/refusal.h"

namespace tolvan {
namespace {

[[noreturn]] void Refuse(int error) { throw HostRefusal(RefusalFromErrno(error)); }

// Takes a pending fault, if any.
template <typename T>
std::optional<T> Take(std::optional<T>& fault) {
  // A fault fires once: it is cleared here as it is handed out, so the next call goes through.
  std::optional<T> taken = fault;
  fault.reset();
  return taken;
}

}  // namespace

// Wraps an open file of the inner host and passes calls on, after checking for a fault set for
// that call. The read and write counts live in the host, so a call number counts across its files,
// while openFiles_ follows construction and closing.
class FaultHost::File : public HostFile {
 public:
  File(FaultHost& host, Side side, std::unique_ptr<HostFile> inner)
      : host_(host), side_(side), inner_(std::move(inner)) {
    ++host_.openFiles_;
  }
  ~File() override {
    // Close has already counted the file out, so only a file never closed is counted here.
    if (open_) --host_.openFiles_;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  std::size_t Read(char* buffer, std::size_t size) override {
    const int call = ++host_.reads_;
    if (host_.readFault_ && host_.readFault_->call == call) {
      Refuse(Take(host_.readFault_)->error);
    }
    return inner_->Read(buffer, size);
  }

  void Write(std::string_view bytes) override {
    const int call = ++host_.writes_;
    if (host_.writeFault_ && host_.writeFault_->call == call) {
      const Fault fault = *Take(host_.writeFault_);
      const std::string_view taken =
          bytes.substr(0, std::min(fault.taken, bytes.size()));
      // Part of the bytes may land before the failure: with taken = 2, a 6-byte write passes two
      // on, then throws.
      if (!taken.empty()) inner_->Write(taken);
      Refuse(fault.error);
    }
    inner_->Write(bytes);
  }

  void Close() override {
    if (open_) --host_.openFiles_;
    open_ = false;
    // The fault is used up first, and the inner file is closed even when the closing is refused.
    const std::optional<int> error = Take(host_.CloseFault(side_));
    inner_->Close();
    if (error) Refuse(*error);
  }

 private:
  FaultHost& host_;
  Side side_;
  std::unique_ptr<HostFile> inner_;
  bool open_ = true;
};

void FaultHost::RefuseOpen(Side side, int error) { OpenFault(side) = error; }

void FaultHost::RefuseRead(int call, int error) {
  readFault_ = Fault{call, error, 0};
}

void FaultHost::RefuseWrite(int call, int error, std::size_t taken) {
  writeFault_ = Fault{call, error, taken};
}

void FaultHost::RefuseClose(Side side, int error) { CloseFault(side) = error; }

std::unique_ptr<HostFile> FaultHost::OpenForReading(std::string_view name) {
  // Checked before the inner host is asked, so a refused open reaches no file.
  if (const std::optional<int> error = Take(OpenFault(Side::kReading))) {
    Refuse(*error);
  }
  return std::make_unique<File>(*this, Side::kReading,
                                inner_.OpenForReading(name));
}

std::unique_ptr<HostFile> FaultHost::CreateForWriting(std::string_view name) {
  // A refusal here comes before the inner host creates or empties anything.
  if (const std::optional<int> error = Take(OpenFault(Side::kWriting))) {
    Refuse(*error);
  }
  return std::make_unique<File>(*this, Side::kWriting,
                                inner_.CreateForWriting(name));
}

}  // namespace tolvan
