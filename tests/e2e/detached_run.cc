// Runs of the program with no terminal at all.
#include "detached_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "kit/temp_folder.h"
#include "program_paths.h"
#include "pty_session.h"

namespace tolvan {

namespace {

// The bytes of a regular file; "" for anything else.
std::string RegularFileBytes(const std::string& path) {
  // The type is checked before reading because an output name may be a device: reading one such as
  // /dev/zero would never end.
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return "";
  return FileBytes(path);
}

}  // namespace

Detached RunDetached(const std::string& folder, const DetachedOptions& options) {
  const std::string inPath = folder + "/answers.txt";
  // The unnamed stream is closed at the end of this statement, so the bytes are in the file before
  // the child opens it.
  if (options.input) std::ofstream(inPath, std::ios::binary) << *options.input;
  std::vector<std::string> environment = {std::string("TOLVAN_DRIVE_F=") + kSampleDir,
                                          "LC_ALL=" + options.locale};
  environment.insert(environment.end(), options.env.begin(), options.env.end());
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(kProgram), nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    // A new session has no controlling terminal, so the program cannot reach the test's own
    // through /dev/tty.
    setsid();
    if (chdir(folder.c_str()) != 0) _exit(126);
    int out = open(options.outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Sharing one descriptor means sharing one file offset, so the two streams append in turn.
    // Opening the same file twice would let them overwrite each other.
    int err = options.errToOut
                  ? out
                  : open(options.errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    // Closed last, so that no file opened here takes its number.
    close(0);
    // With descriptor 0 just closed, open returns the lowest free number, which must be 0. Without
    // input it stays closed.
    if (options.input && open(inPath.c_str(), O_RDONLY) != 0) _exit(126);
    execve(kProgram, argv, envp.data());
    _exit(127);
  }
  Detached result;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(PtySession::kTimeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    usleep(10000);
  }
  // No status means the time ran out. The second wait reaps the killed child and leaves the status
  // empty, which tells a timeout from a death by signal.
  if (!result.status) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  const auto inFolder = [&](const std::string& name) {
    return name.starts_with('/') ? name : folder + "/" + name;
  };
  result.out = RegularFileBytes(inFolder(options.outName));
  result.err = options.errToOut ? "" : RegularFileBytes(inFolder(options.errName));
  return result;
}

}  // namespace tolvan
