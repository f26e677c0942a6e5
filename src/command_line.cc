// The command line, read as GNU programs read theirs.
#include "command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/exit_status.h"

namespace tolvan {
namespace {

// GNU programs exit 1 when the text they were asked for cannot be written.
constexpr int kExitWriteError = 1;

const char kUsage[] =
    "Usage: tolvan\n"
    "  or:  tolvan OPTION\n"
    "Convert the file index 00_Index.txt of an OS/2 shareware CD-ROM into an\n"
    "import file for the MAGFILE utility of Magnum BBS, each file's description\n"
    "put before its name and size.\n"
    "\n"
    "It asks eleven questions in a terminal of at least 80x24; Return accepts\n"
    "the bracketed default. With no terminal, or TERM dumb or unset, the\n"
    "answers are read from standard input and the screen's text goes to\n"
    "standard output:\n"
    "  setsid tolvan < answers.txt > log.txt\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Drives: TOLVAN_DRIVE_<L> (L = A to Z) names the folder that drive L: stands\n"
    "for, e.g. TOLVAN_DRIVE_F=/media/cdrom. C: is the current drive and stands\n"
    "for the working directory unless TOLVAN_DRIVE_C is set.\n"
    "\n"
    "Exit status:\n"
    "  0    normal end, or Ctrl-C (*Break*) at a question\n"
    "  1    the terminal is smaller than 80x24\n"
    "  2    an argument it does not take\n"
    "  N    the failure's number after \"Error N\" (53 or 68 when the answers\n"
    "       run out after \"File not found.\" or \"Device unavailable.\")\n"
    "  255  an unhandled failure\n"
    "A termination signal (SIGTERM, SIGHUP, SIGINT, ...) ends the run by that\n"
    "signal, with the files closed and the terminal put back.\n"
    "\n"
    "Full documentation: man tolvan\n";

const char kVersion[] = "tolvan " TOLVAN_VERSION
                        "\n"
                        "Copyright (C) 2026 the tolvan developers\n"
                        "License MIT: <https://spdx.org/licenses/MIT.html>\n"
                        "This is free software: you are free to change and redistribute it.\n"
                        "There is NO WARRANTY, to the extent permitted by law.\n";

// The name the messages give the program, whatever path started it.
constexpr char kProgramName[] = "tolvan";

// Writes `text` to standard output; the status to exit with.
int Print(const char* text) {
  errno = 0;
  bool written = std::fputs(text, stdout) != EOF;
  if (std::fflush(stdout) != 0) written = false;
  if (written) return kExitNormal;
  if (errno != 0) {
    std::fprintf(stderr, "%s: write error: %s\n", kProgramName, std::strerror(errno));
  } else {
    std::fprintf(stderr, "%s: write error\n", kProgramName);
  }
  return kExitWriteError;
}

int Misused() {
  std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgramName);
  return kExitUsage;
}

}  // namespace

std::optional<int> HandleCommandLine(int argc, char* argv[]) {
  // getopt_long names the program by argv[0] and reorders the arguments, so
  // it works on a copy that starts with the program's own name.
  std::string name = kProgramName;  // getopt_long takes it writable
  std::vector<char*> args(argv, argv + argc);
  if (args.empty()) args.push_back(nullptr);
  args[0] = name.data();
  const int count = static_cast<int>(args.size());
  args.push_back(nullptr);

  static const option kOptions[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 1;  // getopt's own messages for an option it does not take
  optind = 1;
  for (;;) {
    switch (getopt_long(count, args.data(), "", kOptions, nullptr)) {
      case -1:
        if (optind < count) {
          // 0 < optind < count: a place in args.
          const auto extra = static_cast<std::size_t>(optind);
          std::fprintf(stderr, "%s: extra operand '%s'\n", kProgramName, args[extra]);
          return Misused();
        }
        return std::nullopt;
      case 'h': return Print(kUsage);
      case 'V': return Print(kVersion);
      default: return Misused();
    }
  }
}

}  // namespace tolvan
