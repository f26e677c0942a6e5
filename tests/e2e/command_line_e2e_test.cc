// End-to-end tests of the command line: the built program started with
// arguments, its standard output, standard error and exit status read back.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/temp_folder.h"
#include "program_paths.h"
#include "pty_session.h"

namespace tolvan {
namespace {

constexpr char kTryHelp[] = "Try 'tolvan --help' for more information.\n";

// Where the program's standard output goes.
enum class Output { kFile, kFullDevice, kClosed, kSealed };

struct Ended {
  std::optional<int> status;  // nullopt: killed after the time limit
  std::string out;
  std::string err;
};

class CommandLineE2eTest : public ::testing::Test {
 protected:
  // Runs the program with `args` in a session of its own (no controlling
  // terminal), in the scratch folder with drive F: the sample, standard input
  // from `input`, standard error into a file.
  Ended Run(const std::vector<std::string>& args, Output output = Output::kFile,
            const std::string& input = "") {
    const std::string inPath = folder_.str() + "/answers.txt";
    const std::string outPath = folder_.str() + "/out.txt";
    const std::string errPath = folder_.str() + "/err.txt";
    std::ofstream(inPath, std::ios::binary) << input;
    std::vector<std::string> all = {kProgram};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string drive = std::string("TOLVAN_DRIVE_F=") + kSampleDir;
    char* envp[] = {drive.data(), const_cast<char*>("LC_ALL=C.UTF-8"), nullptr};

    pid_t pid = fork();
    if (pid == 0) {
      setsid();
      if (chdir(folder_.str().c_str()) != 0) _exit(126);
      int in = open(inPath.c_str(), O_RDONLY);
      int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(err, 2) < 0) _exit(126);
      if (output == Output::kClosed) {
        close(1);
      } else if (output == Output::kSealed) {
        // A file that refuses every write with EPERM, errno 1.
        const int out = memfd_create("sealed", MFD_ALLOW_SEALING);
        if (out < 0 || fcntl(out, F_ADD_SEALS, F_SEAL_WRITE) != 0 || dup2(out, 1) < 0) {
          _exit(126);
        }
      } else {
        int out = open(output == Output::kFile ? outPath.c_str() : "/dev/full",
                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || dup2(out, 1) < 0) _exit(126);
      }
      execve(kProgram, argv.data(), envp);
      _exit(127);
    }
    Ended result;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(PtySession::kTimeoutMs);
    while (!result.status && std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else {
        usleep(10000);
      }
    }
    if (!result.status) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    result.out = FileBytes(outPath);
    result.err = FileBytes(errPath);
    return result;
  }

  TempFolder folder_{"tolvan-command-line"};
};

const char kVersionText[] =
    "tolvan " TOLVAN_VERSION "\n"
    "Copyright (C) 2026 the tolvan developers\n"
    "License MIT: <https://spdx.org/licenses/MIT.html>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// --help and --version (or their abbreviations) print to standard output and
// end at once, whatever follows; getopt reorders, so an operand before them
// does not matter either.
TEST_F(CommandLineE2eTest, HelpAndVersionPrintAndExitZero) {
  Ended help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: tolvan\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("  --version  output version information and exit\n"),
            std::string::npos) << help.out;
  EXPECT_NE(help.out.find("TOLVAN_DRIVE_<L>"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("\nExit status:\n"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");

  struct Case {
    std::vector<std::string> args;
    const std::string* out;
  } cases[] = {
      {{"--he"}, &help.out},
      {{"--h"}, &help.out},
      {{"--help", "--version"}, &help.out},
      {{"--help", "--bogus"}, &help.out},
      {{"x", "--help"}, &help.out},
      {{"--version"}, nullptr},
      {{"--vers"}, nullptr},
      {{"--version", "--help"}, nullptr},
  };
  const std::string version = kVersionText;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Ended run = Run(c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out ? *c.out : version);
    EXPECT_EQ(run.err, "");
  }
}

// The text that cannot be written is a failure, said on standard error.
TEST_F(CommandLineE2eTest, HelpOrVersionThatCannotBeWrittenExitsOne) {
  struct Case {
    const char* option;
    Output output;
    const char* err;
  } cases[] = {
      {"--help", Output::kFullDevice, "tolvan: write error: No space left on device\n"},
      {"--version", Output::kFullDevice, "tolvan: write error: No space left on device\n"},
      {"--help", Output::kClosed, "tolvan: write error: Bad file descriptor\n"},
      {"--help", Output::kSealed, "tolvan: write error: Operation not permitted\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    Ended run = Run({c.option}, c.output);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
}

// Anything else on the command line: getopt's line or ours, the hint, 2, and
// nothing on standard output; the program does not start.
TEST_F(CommandLineE2eTest, BadArgumentsGiveOneLineAndTheHint) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{"--x"}, "tolvan: unrecognized option '--x'\n"},
      {{"--helpme"}, "tolvan: unrecognized option '--helpme'\n"},
      {{"--help=x"}, "tolvan: option '--help' doesn't allow an argument\n"},
      {{"--version=1"}, "tolvan: option '--version' doesn't allow an argument\n"},
      {{"-h"}, "tolvan: invalid option -- 'h'\n"},
      {{"-"}, "tolvan: extra operand '-'\n"},
      {{"x"}, "tolvan: extra operand 'x'\n"},
      {{"x", "y"}, "tolvan: extra operand 'x'\n"},
      {{"--", "x"}, "tolvan: extra operand 'x'\n"},
      {{"--", "--help"}, "tolvan: extra operand '--help'\n"},
      {{"--", "--"}, "tolvan: extra operand '--'\n"},
      {{"--x", "--help"}, "tolvan: unrecognized option '--x'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Ended run = Run(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, std::string(c.line) + kTryHelp);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "F.DIR"));
  }
}

// No argument, or "--" alone, runs the program: piped answers that take
// every default convert the sample.
TEST_F(CommandLineE2eTest, NoArgumentOrDoubleDashRuns) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    std::filesystem::remove(folder_ / "F.DIR");
    Ended run = Run(args, Output::kFile, std::string(13, '\n'));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(FileBytes(folder_ / "F.DIR"), FileBytes(kExpectedSample));
  }
}

// In a terminal the texts are plain: no control sequence, the terminal's
// modes untouched.
TEST_F(CommandLineE2eTest, OptionsLeaveTheTerminalAlone) {
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {{{"--help"}, 0}, {{"--version"}, 0}, {{"--frobnicate"}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    PtySession terminal;
    SessionOptions options;
    options.argv = {kProgram};
    options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
    options.cwd = folder_.str();
    ASSERT_TRUE(terminal.Start(options));
    EXPECT_EQ(terminal.WaitExit(), ExitResult::Exited(c.status));
    std::string difference;
    EXPECT_TRUE(terminal.TermiosRestored(&difference)) << difference;
    EXPECT_EQ(terminal.RawOutput().find('\x1b'), std::string::npos) << terminal.RawOutput();
  }
}

}  // namespace
}  // namespace tolvan
