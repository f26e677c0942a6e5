// The tolvan command: wires the terminal, the keyboard and the host's files
// to the converter and turns every way out into an exit status.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "base/exit_status.h"
#include "base/failure.h"
#include "base/signals.h"
#include "command_line.h"
#include "console/answer_input.h"
#include "console/console_session.h"
#include "console/console_size.h"
#include "console/screen.h"
#include "console/tty.h"
#include "converter/program_flow.h"
#include "files/channels.h"
#include "files/posix_host.h"

namespace tolvan {
namespace {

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

// Ends the process by a termination recorded before the console was up:
// nothing was drawn and the terminal is as it was.
[[noreturn]] void EndByTermination(int signal) {
  std::fflush(stdout);
  std::fflush(stderr);
  EndBySignal(signal);
}

int Run() {
  if (!CheckConsoleSize()) return kExitTerminalSmall;
  InstallSignalHandlers();

  PosixHost host = PosixHost::FromEnvironment();
  Channels channels(host);
  // Opening the console waits for the terminal's foreground, which a
  // termination or an orphaned job ends before anything is drawn.
  std::optional<ConsoleSession> session;
  try {
    session.emplace();
  } catch (const Terminated& terminated) {
    EndByTermination(terminated.signal);
  } catch (const OrphanedJob&) {
    std::fprintf(stderr, "%s\n", kOrphanedJobMessage);
    return kExitOrphanedJob;
  }
  ConsoleSession& console = *session;
  Screen& screen = console.screen();

  AnswerModes hooks{console.bothTerminals()};
  hooks.terminalLines = console.terminalLines();
  AnswerInput input(screen, console.keys(), hooks);
  ProgramParts parts{screen, input, channels};
  parts.noteFailure = [&console](const std::string& line) { console.NoteFailure(line); };

  // Every way out of the run ends here: the normal end, a break at an answer
  // and an unhandled failure return their status with the channels closed;
  // a termination signal, an orphaned job and a fault of the program leave
  // them open. Those put the terminal back first, so that a close that
  // waits for a FIFO's reader waits with the terminal the shell's (a stop
  // then stops at once); whatever the closing reports, the run is ending.
  int status = kExitUnhandled;
  try {
    status = RunConverter(parts);
  } catch (const Terminated&) {
    // Every line written so far reaches its file, within the signal's
    // deadline where the file waits for its reader.
    console.Restore(false);
    channels.CloseAll();
  } catch (const OrphanedJob&) {
    // Sent to the background and orphaned there: it can never read its
    // terminal again.
    console.Restore(false);
    channels.CloseAll();
    console.EndWithMessage(kExitOrphanedJob, kOrphanedJobMessage);
  } catch (const std::exception& fault) {
    console.Restore(false);
    channels.CloseAll();
    console.EndWithMessage(kExitUnhandled, std::string("tolvan: ") + fault.what());
  }
  // A termination that came while the run was ending ends it all the same.
  if (const int signal = TerminationSignal()) {
    console.Restore(false);
    EndByTermination(signal);
  }
  // Only the end sequence leaves the cursor where the run put it; every
  // other way out gives the shell's prompt a row of its own.
  console.End(status, parts.endedBySequence && !input.brokeOff());
}

}  // namespace
}  // namespace tolvan

int main(int argc, char** argv) {
  if (std::optional<int> status = tolvan::HandleCommandLine(argc, argv)) return *status;
  tolvan::OpenMissingStandardStreams();
  return tolvan::Run();
}
