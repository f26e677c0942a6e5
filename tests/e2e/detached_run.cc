// Runs of the program with no terminal at all.
#include "detached_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "kit/temp_folder.h"
#include "program_paths.h"

namespace tolvan {

Detached RunDetached(const std::string& folder, const DetachedOptions& options) {
  const std::string inPath = folder + "/answers.txt";
  if (options.input) std::ofstream(inPath, std::ios::binary) << *options.input;
  const std::string drive = std::string("TOLVAN_DRIVE_F=") + kSampleDir;
  const std::string lc = "LC_ALL=" + options.locale;
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(folder.c_str()) != 0) _exit(126);
    int out = open((folder + "/log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err = options.errToOut ? out
                               : open((folder + "/err.txt").c_str(),
                                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    // Closed last, so that no file opened here takes its number.
    close(0);
    if (options.input && open(inPath.c_str(), O_RDONLY) != 0) _exit(126);
    char* argv[] = {const_cast<char*>(kProgram), nullptr};
    char* envp[] = {const_cast<char*>(drive.c_str()), const_cast<char*>(lc.c_str()), nullptr};
    execve(kProgram, argv, envp);
    _exit(127);
  }
  Detached result;
  for (int i = 0; i < 500; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    usleep(10000);
  }
  if (!result.status) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  result.out = FileBytes(folder + "/log.txt");
  result.err = options.errToOut ? "" : FileBytes(folder + "/err.txt");
  return result;
}

}  // namespace tolvan
