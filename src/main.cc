// The tolvan command: wires the terminal, the keyboard and the host's files
// to the converter and turns every way out into an exit status.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "base/exit_status.h"
#include "base/failure.h"
#include "console/answer_input.h"
#include "console/console_session.h"
#include "console/console_size.h"
#include "console/screen.h"
#include "base/signals.h"
#include "converter/program_flow.h"
#include "files/channels.h"
#include "files/posix_host.h"

namespace tolvan {
namespace {

const char kVersion[] = "tolvan 1.0b\n";

const char kUsage[] =
    "Usage: tolvan\n"
    "\n"
    "Converts the file index 00_Index.txt of an OS/2 shareware CD-ROM into an\n"
    "import file for the MAGFILE utility of Magnum BBS, each file's\n"
    "description put before its name and size. It asks eleven questions in\n"
    "the terminal; Return accepts the bracketed default.\n"
    "\n"
    "Without a terminal (cron, a container, a CI job) the answers are read\n"
    "from standard input and the screen's text goes to standard output:\n"
    "  setsid tolvan < answers.txt > log.txt\n"
    "\n"
    "Drives: TOLVAN_DRIVE_<L> (L = A to Z) names the folder that drive L:\n"
    "stands for, e.g. TOLVAN_DRIVE_F=/media/cdrom. C: is the current drive and\n"
    "stands for the working directory unless TOLVAN_DRIVE_C is set.\n"
    "\n"
    "Exit status: 0 at the normal end and after Ctrl-C at a question; 1 when\n"
    "the terminal is smaller than 80x24; 2 for a bad argument; 128+N after\n"
    "signal N; 255 after an unhandled failure.\n"
    "\n"
    "Options: --help (this text), --version.\n";

// Closes every channel, keeping whatever the closing reports to itself: at
// this point the run is ending in any case.
void CloseQuietly(Channels& channels) {
  try {
    channels.CloseAll();
  } catch (const Failure&) {
  }
}

// Standard input, output or error closed at start are opened on /dev/null,
// so that no file or pipe of the run takes their numbers.
void OpenMissingStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

int Run() {
  if (!CheckConsoleSize()) return kExitTerminalSmall;
  InstallSignalHandlers();

  PosixHost host = PosixHost::FromEnvironment();
  Channels channels(host);
  ConsoleSession console;
  Screen& screen = console.screen();

  AnswerInput input(screen, console.keys(), AnswerHooks{console.bothTerminals()});
  ProgramParts parts{screen, input, channels, console.bothTerminals()};

  // Every way out of the run ends here: the normal end, a break at an answer
  // and an unhandled failure return their status with the channels closed;
  // a termination signal and a fault of the program leave them open. The
  // channels are always closed before the terminal is put back.
  int status = kExitUnhandled;
  try {
    status = RunConverter(parts);
  } catch (const Terminated& terminated) {
    // Every line written so far reaches its file before the run ends.
    CloseQuietly(channels);
    console.End(kExitSignalBase + terminated.signal, false);
  } catch (const std::exception& fault) {
    CloseQuietly(channels);
    console.EndWithMessage(kExitUnhandled, std::string("tolvan: ") + fault.what());
  }
  // Only the normal end leaves the cursor where the run put it.
  console.End(status, status == kExitNormal && !input.brokeOff());
}

}  // namespace
}  // namespace tolvan

int main(int argc, char** argv) {
  tolvan::OpenMissingStandardStreams();
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(tolvan::kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs(tolvan::kVersion, stdout);
    return 0;
  }
  if (argc > 1) {
    std::fprintf(stderr, "tolvan: unexpected argument '%s'\n\n%s", argv[1], tolvan::kUsage);
    return tolvan::kExitUsage;
  }
  return tolvan::Run();
}
