// End-to-end tests of the command line: the built program started with
// arguments, its standard output, standard error and exit status read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace tolvan {
namespace {

constexpr char kTryHelp[] = "Try 'tolvan --help' for more information.\n";

using Out = DetachedOptions::Out;

class CommandLineE2eTest : public E2eTest {
 protected:
  // Runs the program with `args` with no terminal, in the working directory,
  // standard input from `input`, standard error into a file.
  Detached Run(const std::vector<std::string>& args, const std::string& outName = "out.txt",
               Out out = Out::kNamed, const std::string& input = "") {
    DetachedOptions options;
    options.args = args;
    options.outName = outName;
    options.out = out;
    options.input = input;
    return RunDetached(run().string(), options);
  }
};

const char kVersionText[] = "tolvan " TOLVAN_VERSION
                            "\n"
                            "Copyright (C) 2026 the tolvan developers\n"
                            "License MIT: <https://spdx.org/licenses/MIT.html>\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n";

// --help and --version (or their abbreviations) print to standard output and
// end at once, whatever follows; getopt reorders, so an operand before them
// does not matter either.
TEST_F(CommandLineE2eTest, HelpAndVersionPrintAndExitZero) {
  Detached help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: tolvan\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("  --version  output version information and exit\n"), std::string::npos)
      << help.out;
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
    Detached ended = Run(c.args);
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.out, c.out ? *c.out : version);
    EXPECT_EQ(ended.err, "");
  }
}

// The text that cannot be written is a failure, said on standard error.
TEST_F(CommandLineE2eTest, HelpOrVersionThatCannotBeWrittenExitsOne) {
  struct Case {
    const char* option;
    std::string outName;
    Out out;
    const char* err;
  } cases[] = {
      {"--help", "/dev/full", Out::kNamed, "tolvan: write error: No space left on device\n"},
      {"--version", "/dev/full", Out::kNamed, "tolvan: write error: No space left on device\n"},
      {"--help", "", Out::kClosed, "tolvan: write error: Bad file descriptor\n"},
      {"--help", "", Out::kSealed, "tolvan: write error: Operation not permitted\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    Detached ended = Run({c.option}, c.outName, c.out);
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.err, c.err);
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
    Detached ended = Run(c.args);
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(ended.err, std::string(c.line) + kTryHelp);
    EXPECT_EQ(ended.out, "");
    EXPECT_FALSE(std::filesystem::exists(run() / "F.DIR"));
  }
}

// No argument, or "--" alone, runs the program: piped answers that take
// every default convert the sample.
TEST_F(CommandLineE2eTest, NoArgumentOrDoubleDashRuns) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    std::filesystem::remove(run() / "F.DIR");
    Detached ended = Run(args, "out.txt", Out::kNamed, Returns(kWholeRun, "\n"));
    EXPECT_EQ(ended.status, 0) << ended.out << ended.err;
    EXPECT_EQ(RunFile(), FileBytes(kExpectedSample));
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
    std::vector<std::string> argv = {kProgram};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ASSERT_TRUE(Start(Options(argv)));
    EXPECT_EQ(session_->WaitExit(), ExitResult::Exited(c.status));
    ExpectModesBack();
    EXPECT_EQ(session_->RawOutput().find('\x1b'), std::string::npos) << session_->RawOutput();
  }
}

}  // namespace
}  // namespace tolvan
