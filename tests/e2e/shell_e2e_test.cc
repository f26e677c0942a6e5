// End-to-end tests of the program among what surrounds it: a shell's job
// control, the keypad, keys typed during start-up, a terminal that stops
// reading, no terminal at all, and the order of the way out.
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "detached_run.h"
#include "kit/temp_folder.h"
#include "program_paths.h"
#include "pty_session.h"

namespace tolvan {
namespace {

constexpr char kDriver[] = TOLVAN_BINARY_DIR "/console_driver";
constexpr char kSampleIndex[] = TOLVAN_SAMPLE_DIR "/00_Index.txt";
constexpr char kPause[] = "Press <Return> when ready...";
constexpr char kFirstQuestion[] = "Enter CD-ROM drive letter? [F]?";
constexpr char kPrompt[] = "shell>";

class ShellE2eTest : public ::testing::Test {
 protected:
  SessionOptions Options(std::vector<std::string> argv) {
    SessionOptions options;
    options.argv = std::move(argv);
    options.env = {std::string("TOLVAN_DRIVE_F=") + kSampleDir};
    options.cwd = folder_;
    return options;
  }

  bool AnyRowHas(std::string_view text) { return session_->AnyRowHas(text); }
  bool WaitForAnyRow(std::string_view text) {
    return session_->WaitForScreen([&] { return AnyRowHas(text); });
  }

  // The title pause, or the first question, waits for its key.
  bool WaitForPause() {
    return session_->WaitForScreen([&] {
      return session_->RowText(19) == kPause && session_->Cursor().visible &&
             session_->Cursor().row == 19;
    });
  }
  bool WaitForQuestion(int row, std::string_view prompt) {
    return session_->WaitForScreen([&] {
      return session_->RowText(row).rfind(prompt, 0) == 0 && session_->Cursor().visible &&
             session_->Cursor().row == row;
    });
  }

  // Ends the run at the question shown: Ctrl-C, then any key.
  void BreakOut() {
    session_->Send("\x03");
    ASSERT_TRUE(WaitForAnyRow("Hit any key")) << session_->ScreenText();
    session_->Pump(700);  // keys typed before the break's wait are dropped
    session_->Send("x");
  }

  // Under the shell: runs `command` and waits until it has ended (its marker
  // file is there).
  void RunInShell(const std::string& command, const std::string& marker) {
    session_->Send(command + "; echo done > " + marker + "\r");
    bool done = session_->WaitForScreen(
        [&] { return std::filesystem::exists(folder_ + "/" + marker); });
    ASSERT_TRUE(done) << command << "\n" << session_->ScreenText();
  }

  // The shell prompts again on a row below `row`: the program has ended.
  bool WaitForPromptBelow(int row) {
    return session_->WaitForScreen([&] {
      for (int r = row + 1; r <= 25; ++r) {
        if (session_->RowText(r) == kPrompt) return true;
      }
      return false;
    });
  }

  // The program has ended with status 0, the shell prompts below `row`, and
  // the shell's modes are those saved in "before".
  void ExpectShellAsBefore(int row, const std::string& marker) {
    ASSERT_TRUE(WaitForPromptBelow(row)) << session_->ScreenText();
    RunInShell("echo status=$?; stty -a > after", marker);
    EXPECT_TRUE(AnyRowHas("status=0")) << session_->ScreenText();
    EXPECT_EQ(FileBytes(folder_ + "/after"), FileBytes(folder_ + "/before"));
  }

  bool StartShell() {
    SessionOptions options = Options({"/bin/bash", "--norc", "--noprofile", "-i"});
    options.env.push_back(std::string("PS1=") + kPrompt + " ");
    if (!session_->Start(options)) return false;
    return session_->WaitForText(1, kPrompt);
  }

  const TempFolder scratch_{"shell-e2e"};
  const std::string folder_ = scratch_.str();
  std::unique_ptr<PtySession> session_ = std::make_unique<PtySession>();
};

// After a stop and `fg` the program has its raw mode, keypad and cursor back
// and repaints its screen: Return ends an answer again. A stop request
// restores the terminal before the program stops; continued in the
// background, the program waits for the foreground without touching the
// terminal. The shell's modes are the same before and after.
TEST_F(ShellE2eTest, StoppedAndContinuedUnderAShell) {
  struct Case {
    int signal;
    bool backgroundFirst;  // `bg` before `fg`: the program waits, untouched
  };
  for (Case c : {Case{SIGSTOP, false}, Case{SIGTSTP, false}, Case{SIGSTOP, true}}) {
    const int signal = c.signal;
    SCOPED_TRACE(std::string(strsignal(signal)) + (c.backgroundFirst ? ", bg first" : ""));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directory(folder_);
    session_ = std::make_unique<PtySession>();
    ASSERT_TRUE(StartShell()) << session_->ScreenText();
    RunInShell("stty -a > before", "m1");
    session_->Send(std::string(kProgram) + "\r");
    ASSERT_TRUE(WaitForPause()) << session_->ScreenText();
    session_->Send("\r");
    ASSERT_TRUE(WaitForQuestion(8, kFirstQuestion)) << session_->ScreenText();

    session_->KillForeground(signal);
    ASSERT_TRUE(WaitForAnyRow("Stopped")) << session_->ScreenText();
    if (signal == SIGTSTP) {
      EXPECT_NE(session_->KeypadEnterBytes(), "\x1bOM") << "the normal keypad back before the stop";
      EXPECT_TRUE(session_->Cursor().visible);
    }
    if (c.backgroundFirst) {
      session_->Send("bg\r");
      session_->Pump(500);
      RunInShell("stty -a > during", "m3");
      EXPECT_EQ(FileBytes(folder_ + "/during"), FileBytes(folder_ + "/before"));
    }
    session_->WipeScreen();
    session_->Send("fg\r");
    ASSERT_TRUE(WaitForQuestion(8, kFirstQuestion)) << session_->ScreenText();
    EXPECT_EQ(session_->CellGlyph(1, 1), U'\u2592') << "repainted\n" << session_->ScreenText();
    EXPECT_EQ(session_->KeypadEnterBytes(), "\x1bOM");
    session_->Send("\r");
    ASSERT_TRUE(WaitForQuestion(9, "Input file?")) << session_->ScreenText();
    BreakOut();
    ExpectShellAsBefore(10, "m2");
  }
}

// With the answers on a pipe that never ends, the terminal's signal keys
// are the shell's: Ctrl-Z typed stops the run, `fg` brings it back whole,
// Ctrl-\ typed quits it (131); the shell's modes are the same afterwards.
TEST_F(ShellE2eTest, PipedAnswersLeaveTheSignalKeysToTheTerminal) {
  ASSERT_TRUE(StartShell()) << session_->ScreenText();
  RunInShell("stty -a > before", "m1");
  session_->Send("sleep 60 | " + std::string(kProgram) + "\r");
  ASSERT_TRUE(WaitForPause()) << session_->ScreenText();
  session_->Send("\x1a");
  ASSERT_TRUE(WaitForAnyRow("Stopped")) << session_->ScreenText();
  RunInShell("stty -a > during", "m2");
  EXPECT_EQ(FileBytes(folder_ + "/during"), FileBytes(folder_ + "/before"));
  session_->WipeScreen();
  session_->Send("fg\r");
  ASSERT_TRUE(WaitForPause()) << session_->ScreenText();
  EXPECT_EQ(session_->CellGlyph(1, 1), U'\u2592') << "repainted\n" << session_->ScreenText();
  session_->Send("\x1c");
  ASSERT_TRUE(WaitForPromptBelow(19)) << session_->ScreenText();
  RunInShell("echo status=$?; stty -a > after", "m3");
  EXPECT_TRUE(AnyRowHas("status=131")) << session_->ScreenText();
  EXPECT_EQ(FileBytes(folder_ + "/after"), FileBytes(folder_ + "/before"));
}

// Started with `&`, the program leaves the shell's screen and modes alone
// until it is brought to the foreground, then starts as usual.
TEST_F(ShellE2eTest, StartedInTheBackgroundWaitsForTheForeground) {
  ASSERT_TRUE(StartShell()) << session_->ScreenText();
  RunInShell("stty -a > before", "m1");
  session_->Send(std::string(kProgram) + " &\r");
  session_->Pump(800);
  RunInShell("jobs > jobs", "m2");
  EXPECT_NE(FileBytes(folder_ + "/jobs").find("Stopped"), std::string::npos)
      << FileBytes(folder_ + "/jobs");
  EXPECT_FALSE(AnyRowHas("Press <Return>")) << session_->ScreenText();
  RunInShell("stty -a > during", "m3");
  EXPECT_EQ(FileBytes(folder_ + "/during"), FileBytes(folder_ + "/before"));

  session_->Send("fg\r");
  ASSERT_TRUE(WaitForPause()) << session_->ScreenText();
  session_->Send("\r");
  ASSERT_TRUE(WaitForQuestion(8, kFirstQuestion)) << session_->ScreenText();
  BreakOut();
  ExpectShellAsBefore(9, "m4");
}

// The application keypad is on while the program runs, so keypad Enter ends
// an answer; the normal keypad is back at the end.
TEST_F(ShellE2eTest, KeypadEnterEndsAnswersAndTheNormalKeypadComesBack) {
  ASSERT_TRUE(session_->Start(Options({kProgram})));
  const std::string normal = session_->KeypadEnterBytes();  // nothing shown yet
  ASSERT_TRUE(WaitForPause()) << session_->ScreenText();
  std::string enter = session_->KeypadEnterBytes();
  EXPECT_EQ(enter, "\x1bOM");
  session_->Send(enter);
  ASSERT_TRUE(WaitForQuestion(8, kFirstQuestion)) << session_->ScreenText();
  session_->Send("G" + enter);
  ASSERT_TRUE(WaitForQuestion(9, "Input file?")) << session_->ScreenText();
  BreakOut();
  EXPECT_EQ(session_->WaitExit(), ExitResult::Exited(0));
  EXPECT_TRUE(session_->TermiosRestored());
  EXPECT_EQ(session_->KeypadEnterBytes(), normal);
}

// Return, "g", Return typed while the program starts: the title pause ends
// and "g" answers the first question.
TEST_F(ShellE2eTest, KeysTypedDuringStartUpKeepTheirMeaning) {
  SessionOptions options = Options({kProgram});
  options.env.push_back(std::string("TOLVAN_DRIVE_G=") + kSampleDir);
  options.typedBeforeStart = "\rg\r";
  ASSERT_TRUE(session_->Start(options));
  ASSERT_TRUE(WaitForQuestion(9, "Input file? [G:\\00_Index.txt]?")) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(8), std::string(kFirstQuestion) + " g");
  BreakOut();
  EXPECT_EQ(session_->WaitExit(), ExitResult::Exited(0));
  EXPECT_TRUE(session_->TermiosRestored());
}

// With every answer typed ahead, the progress lines are on the terminal
// while the index has not yet given a byte (here a FIFO whose writer waits).
TEST_F(ShellE2eTest, ProgressLinesShowBeforeTheIndexIsRead) {
  const std::string cd = folder_ + "/cd";
  std::filesystem::create_directory(cd);
  ASSERT_EQ(mkfifo((cd + "/00_Index.txt").c_str(), 0600), 0);
  int fifo = open((cd + "/00_Index.txt").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  SessionOptions options = Options({kProgram});
  options.env = {"TOLVAN_DRIVE_F=" + cd};
  options.typedBeforeStart = std::string(12, '\r');
  ASSERT_TRUE(session_->Start(options));
  EXPECT_TRUE(session_->WaitForText(8, "Processing file:")) << session_->ScreenText();
  EXPECT_TRUE(session_->WaitForText(9, "Line:")) << session_->ScreenText();

  std::string index = FileBytes(kSampleIndex);
  std::thread writer([&] {
    EXPECT_EQ(write(fifo, index.data(), index.size()), static_cast<ssize_t>(index.size()));
    close(fifo);
  });
  bool reported = session_->WaitForScreen([&] { return AnyRowHas(kPause); });
  writer.join();
  ASSERT_TRUE(reported) << session_->ScreenText();
  session_->Send("\r");
  EXPECT_EQ(session_->WaitExit(), ExitResult::Exited(0)) << session_->ScreenText();
  EXPECT_EQ(FileBytes(folder_ + "/F.DIR"), FileBytes(kExpectedSample));
}

// A terminal that stops reading (a stopped multiplexer, a hung ssh) leaves
// the program's writes waiting; SIGTERM and SIGHUP still end it at once.
TEST_F(ShellE2eTest, TerminationEndsTheRunWhileTheTerminalStopsReading) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    session_ = std::make_unique<PtySession>();
    ASSERT_TRUE(session_->Start(Options({kProgram})));
    ASSERT_TRUE(WaitForPause()) << session_->ScreenText();
    // Every resize repaints the whole screen; nobody reads any of it.
    for (int i = 0; i < 300; ++i) {
      session_->Kill(SIGWINCH);
      usleep(2000);
    }
    session_->Kill(signal);
    EXPECT_EQ(session_->WaitExitUnread(1000), ExitResult::Signal(signal));
    session_->WaitExit();
    EXPECT_TRUE(session_->TermiosRestored());
  }
}

// The failure text of a fault that escapes the run is the last thing on the
// terminal: a resize still pending is repainted before the terminal goes
// back, not after.
TEST_F(ShellE2eTest, EscapedFaultLeavesItsTextLast) {
  ASSERT_TRUE(session_->Start(Options({kDriver, "escape"})));
  EXPECT_EQ(session_->WaitExit(), ExitResult::Exited(3));
  EXPECT_TRUE(AnyRowHas("console_driver: escaped fault")) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(1).rfind("before the fault", 0), 0u) << session_->ScreenText();
  EXPECT_TRUE(session_->TermiosRestored());
  EXPECT_TRUE(session_->Cursor().visible);
}

// `tolvan < answers.txt > log.txt` under setsid: the screen lives in memory,
// the writing goes to the log, and the exit status is a terminal run's.
TEST_F(ShellE2eTest, WithoutAnyTerminalTheRunConverts) {
  Detached run = RunDetached(folder_, {std::string(13, '\n')});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(FileBytes(folder_ + "/F.DIR"), FileBytes(kExpectedSample));
  EXPECT_NE(run.out.find("Processing file: "), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

// A closed standard input reads as an empty one: the run ends with the end
// of its input instead of waiting on a descriptor of its own.
TEST_F(ShellE2eTest, ClosedStandardInputIsAnEmptyOne) {
  Detached run = RunDetached(folder_, {std::nullopt});
  EXPECT_EQ(run.status, 255) << run.out << run.err;
  EXPECT_NE(run.out.find("Input past end of file"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace tolvan
