// End-to-end tests of the program among what surrounds it: a shell's job
// control, the keypad, keys typed during start-up, a terminal that stops
// reading, no terminal at all, and the order of the way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "e2e_fixture.h"

namespace tolvan {
namespace {

constexpr char kPrompt[] = "shell>";

class ShellE2eTest : public E2eTest {
 protected:
  // Under the shell: starts the program and takes the title's pause; true
  // once the first question waits for its answer.
  bool StartProgramAtTheFirstQuestion() {
    session_->Send(std::string(kProgram) + "\r");
    if (!WaitForPause()) return false;
    session_->Send("\r");
    return WaitForQuestion(1);
  }

  // Under the shell: runs `command` and waits until it has ended (its marker
  // file is there).
  void RunInShell(const std::string& command, const std::string& marker) {
    session_->Send(command + "; echo done > " + marker + "\r");
    bool done = session_->WaitForScreen([&] { return std::filesystem::exists(run() / marker); });
    ASSERT_TRUE(done) << command << "\n" << session_->ScreenText();
  }

  // Runs `jobs` until the shell tells its job is in `state` ("Stopped",
  // "Running"): the shell's own view, which decides what its `kill %1`
  // sends (a SIGCONT after the signal only to a job it knows is stopped).
  // After `bg` it tells a job running until it has seen it stop again.
  // True once told; the last telling is in the file "jobs".
  bool WaitForShellToTell(const std::string& state) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      std::filesystem::remove(run() / "told");
      RunInShell("jobs > jobs", "told");
      if (RunFile("jobs").find(state) != std::string::npos) return true;
    }
    return false;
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

  // Under the shell, the job stopped: its modes are those saved in "before".
  void ExpectModesAsBefore(const std::string& marker) {
    RunInShell("stty -a > during", marker);
    EXPECT_EQ(RunFile("during"), RunFile("before"));
  }

  // `fg` of a run stopped before its title's pause: the pause, the first
  // question, the break, and the shell as before.
  void FgToTheTitlesPauseAndBreakOut(const std::string& marker) {
    session_->Send("fg\r");
    ASSERT_TRUE(WaitForPause()) << session_->ScreenText();
    session_->Send("\r");
    ASSERT_TRUE(WaitForQuestion(1)) << session_->ScreenText();
    BreakOut();
    ExpectShellAsBefore(9, marker);
  }

  // The program has ended with status 0, the shell prompts below `row`, and
  // the shell's modes are those saved in "before".
  void ExpectShellAsBefore(int row, const std::string& marker) {
    ASSERT_TRUE(WaitForPromptBelow(row)) << session_->ScreenText();
    RunInShell("echo status=$?; stty -a > after", marker);
    EXPECT_TRUE(WaitForAnyRow("status=0")) << session_->ScreenText();
    EXPECT_EQ(RunFile("after"), RunFile("before"));
  }

  bool StartShell() {
    SessionOptions options = Options({"/bin/bash", "--norc", "--noprofile", "-i"});
    options.env.push_back(std::string("PS1=") + kPrompt + " ");
    if (!Start(options)) return false;
    return session_->WaitForText(1, kPrompt);
  }

  // Waits until the file `name` in the folder holds a whole line.
  bool WaitForFileLine(const std::string& name) {
    return session_->WaitForScreen([&] {
      const std::string bytes = RunFile(name);
      return !bytes.empty() && bytes.back() == '\n';
    });
  }
  // The process whose number a command wrote to the file `name`, watched
  // from now on (it runs until the test ends it).
  WatchedProcess ProcessIn(const std::string& name) {
    if (!WaitForFileLine(name)) return WatchedProcess();
    return WatchedProcess(static_cast<pid_t>(std::stol(RunFile(name))));
  }

  // Reads the screen until the job that has the terminal is led by
  // `command`: the shell's child has become it, with the signals' own
  // actions (before, it ignores the stop keys as an interactive shell does,
  // and a key typed then stops only the rest of the job).
  bool WaitForJobLeader(const std::string& command) {
    return session_->WaitForScreen([&] {
      return WatchedProcess(session_->ForegroundGroup()).ProcFile("comm") == command + "\n";
    });
  }

  // The terminal's foreground job is a sleep, asleep.
  bool WaitsInSleep() {
    const WatchedProcess job(session_->ForegroundGroup());
    return job.ProcFile("comm") == "sleep\n" && job.State() == 'S';
  }

  // Under the shell, its modes saved in "before": starts the program with
  // drive F: on cd(), takes every default, and, once row `row` reads
  // `text`, waits until the conversion is blocked with no time limit. The
  // job's leader, the program, is watched in `program`.
  void StartConversionThatWaits(int row, const std::string& text, WatchedProcess& program) {
    ASSERT_TRUE(StartShell()) << session_->ScreenText();
    RunInShell("stty -a > before", "m1");
    session_->Send("TOLVAN_DRIVE_F=" + cd().string() + " " + kProgram + "\r");
    ASSERT_TRUE(WaitForPause()) << session_->ScreenText();
    session_->Send(Returns(1 + kQuestions, "\r"));
    ASSERT_TRUE(session_->WaitForText(row, text)) << session_->ScreenText();
    program = WatchedProcess(session_->ForegroundGroup());
    ASSERT_TRUE(session_->WaitForScreen([&] { return program.WaitsWithoutTimeLimit(); }))
        << session_->ScreenText();
  }

  // Ctrl-Z stops `program` within kAtOnce, and the shell tells so.
  void CtrlZStopsAtOnce(const WatchedProcess& program) {
    const auto typed = std::chrono::steady_clock::now();
    session_->Send("\x1a");
    ASSERT_TRUE(WaitForState(program, 'T')) << session_->ScreenText();
    EXPECT_LT(std::chrono::steady_clock::now() - typed, kAtOnce);
    ASSERT_TRUE(WaitForAnyRow("Stopped")) << session_->ScreenText();
  }

  // Reads the screen until `process` is in `state` ('T': stopped).
  bool WaitForState(const WatchedProcess& process, char state) {
    return session_->WaitForScreen([&] { return process.State() == state; });
  }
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
    std::filesystem::remove_all(run());
    std::filesystem::create_directory(run());
    ASSERT_TRUE(StartShell()) << session_->ScreenText();
    RunInShell("stty -a > before", "m1");
    ASSERT_TRUE(StartProgramAtTheFirstQuestion()) << session_->ScreenText();

    const WatchedProcess program(session_->ForegroundGroup());
    session_->KillForeground(signal);
    ASSERT_TRUE(WaitForAnyRow("Stopped")) << session_->ScreenText();
    if (signal == SIGTSTP) {
      EXPECT_NE(session_->KeypadEnterBytes(), "\x1bOM") << "the normal keypad back before the stop";
      EXPECT_TRUE(session_->Cursor().visible);
    }
    if (c.backgroundFirst) {
      // Continued in the background, it stops itself again to wait for the
      // foreground.
      ASSERT_TRUE(WaitForShellToTell("Stopped")) << RunFile("jobs");
      session_->Send("bg\r");
      ASSERT_TRUE(WaitForShellToTell("Stopped")) << RunFile("jobs");
      ExpectModesAsBefore("m3");
    }
    session_->WipeScreen();
    session_->Send("fg\r");
    ASSERT_TRUE(WaitForQuestion(1)) << session_->ScreenText();
    EXPECT_EQ(session_->CellGlyph(1, 1), U'\u2592') << "repainted\n" << session_->ScreenText();
    EXPECT_EQ(session_->KeypadEnterBytes(), "\x1bOM");
    session_->Send("\r");
    ASSERT_TRUE(WaitForQuestion(2)) << session_->ScreenText();
    BreakOut();
    ExpectShellAsBefore(10, "m2");
  }
}

// Ctrl-Z typed in the middle of an answer suspends the run: the shell finds
// its modes, tells of the stop and prompts on rows of their own below the
// screen; `fg` draws the screen anew and the answer goes on where it was,
// without the key in it.
TEST_F(ShellE2eTest, CtrlZSuspendsTheRunAndFgCarriesOn) {
  ASSERT_TRUE(StartShell()) << session_->ScreenText();
  RunInShell("stty -a > before", "m1");
  ASSERT_TRUE(StartProgramAtTheFirstQuestion()) << session_->ScreenText();
  session_->Send("ab");
  ASSERT_TRUE(session_->WaitForText(8, Prompt(1) + "ab"));

  session_->Send("\x1a");
  ASSERT_TRUE(WaitForAnyRow("Stopped")) << session_->ScreenText();
  ASSERT_TRUE(WaitForPromptBelow(8)) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(8), Prompt(1) + "ab") << session_->ScreenText();
  ExpectModesAsBefore("m2");
  EXPECT_TRUE(session_->Cursor().visible);

  session_->WipeScreen();
  session_->Send("fg\r");
  ASSERT_TRUE(WaitForQuestion(1, 'F', "ab")) << session_->ScreenText();
  EXPECT_EQ(session_->CellGlyph(1, 1), U'\u2592') << "repainted\n" << session_->ScreenText();
  EXPECT_EQ(session_->RowText(8), Prompt(1) + "ab");
  session_->Send("c\r");
  ASSERT_TRUE(WaitForQuestion(2, 'A')) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(8), Prompt(1) + "abc");
  BreakOut();
  ExpectShellAsBefore(10, "m3");
}

// Ctrl-Z while the run waits in the file layer (the index a FIFO that no
// writer has opened yet) stops it as at a question: the terminal put back
// and the job stopped within half a second; `fg` takes the terminal again
// and repaints; the writer comes and the import file is whole.
TEST_F(ShellE2eTest, CtrlZStopsTheWaitForTheIndexsWriter) {
  const std::string index = (cd() / "00_Index.txt").string();
  ASSERT_EQ(mkfifo(index.c_str(), 0600), 0);
  WatchedProcess program;
  ASSERT_NO_FATAL_FAILURE(StartConversionThatWaits(9, "Line: 0", program));

  ASSERT_NO_FATAL_FAILURE(CtrlZStopsAtOnce(program));
  ExpectModesAsBefore("m2");

  session_->WipeScreen();
  session_->Send("fg\r");
  ASSERT_TRUE(session_->WaitForScreen([&] {
    return session_->CellGlyph(1, 1) == U'\u2592' && session_->RowText(9) == kNoLineYet;
  })) << "repainted\n"
      << session_->ScreenText();
  std::thread writer([&] { std::ofstream(index, std::ios::binary) << SampleIndex(); });
  const bool reported = session_->WaitForText(kReportPauseRow, kPause);
  writer.join();
  ASSERT_TRUE(reported) << session_->ScreenText();
  session_->Send("\r");
  ExpectShellAsBefore(7, "m3");  // the end sequence leaves the cursor on row 8
  EXPECT_EQ(RunFile(), FileBytes(kExpectedSample));
}

// Ctrl-Z while the import file's write waits (a FIFO whose reader has
// stopped reading, the pipe full) stops the run too; `fg` goes on waiting,
// and once the reader reads again the run ends as usual.
TEST_F(ShellE2eTest, CtrlZStopsAWriteThatWaitsForItsReader) {
  PutLongIndex(cd() / "00_Index.txt");
  const std::string output = (run() / "F.DIR").string();
  ASSERT_EQ(mkfifo(output.c_str(), 0600), 0);
  const int reader = open(output.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  WatchedProcess program;
  ASSERT_NO_FATAL_FAILURE(StartConversionThatWaits(8, "Processing file:", program));

  ASSERT_NO_FATAL_FAILURE(CtrlZStopsAtOnce(program));
  session_->Send("fg\r");
  ASSERT_TRUE(session_->WaitForScreen([&] { return program.WaitsWithoutTimeLimit(); }))
      << session_->ScreenText();
  // The reader reads again, to the end.
  std::string received;
  std::thread drain([&] {
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(reader, buffer, sizeof buffer);
      if (n > 0) {
        received.append(buffer, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EAGAIN) {
        pollfd ready{reader, POLLIN, 0};
        poll(&ready, 1, 100);
      } else {
        break;
      }
    }
  });
  const bool reported = session_->WaitForText(kReportPauseRow, kPause);
  if (reported) session_->Send("\r");
  drain.join();
  close(reader);
  ASSERT_TRUE(reported) << session_->ScreenText();
  ExpectShellAsBefore(7, "m2");
  EXPECT_TRUE(received.starts_with(FileBytes(kExpectedSample).substr(0, 200)));
}

// A job stopped at a question and then killed (`kill %1`: the shell sends
// SIGTERM, then SIGCONT) ends by the signal without a byte to the terminal
// the shell has taken back: no restore sequence, no cursor move beyond
// what killing a stopped sleep gives. The same after `bg`, where the run
// waits stopped for the foreground.
TEST_F(ShellE2eTest, KillOfAStoppedRunLeavesTheShellsTerminalAlone) {
  // What reaches the terminal from `kill %1` to the shell's next prompt,
  // with `command` stopped by Ctrl-Z at `ready` (and sent on with `bg`).
  const auto afterKill = [&](const std::string& command, const std::function<bool()>& ready,
                             bool background) {
    std::string bytes;
    EXPECT_TRUE(StartShell()) << session_->ScreenText();
    session_->Send(command + "\r");
    if (!session_->WaitForScreen(ready)) {
      ADD_FAILURE() << session_->ScreenText();
      return bytes;
    }
    const WatchedProcess job(session_->ForegroundGroup());
    session_->Send("\x1a");
    EXPECT_TRUE(WaitForState(job, 'T')) << session_->ScreenText();
    EXPECT_TRUE(WaitForShellToTell("Stopped")) << RunFile("jobs");
    if (background) {
      session_->Send("bg\r");
      // The run stops itself again to wait for the foreground; a sleep
      // sleeps on.
      const bool sleeps = command.starts_with("sleep");
      EXPECT_TRUE(WaitForShellToTell(sleeps ? "Running" : "Stopped")) << RunFile("jobs");
    }
    // The shell waits at its prompt, every change of its job told.
    const std::size_t cleared = session_->RawOutput().size();
    session_->Send("clear\r");
    EXPECT_TRUE(session_->WaitForScreen([&] {
      if (session_->RawOutput().find("\x1b[2J", cleared) == std::string::npos) return false;
      int last = 25;
      while (last > 1 && session_->RowText(last).empty()) --last;
      return session_->RowText(last) == kPrompt && session_->Cursor().row == last;
    })) << session_->ScreenText();
    const std::size_t mark = session_->RawOutput().size();
    session_->Send("kill %1\r");
    EXPECT_TRUE(session_->WaitForScreen([&] { return job.Ended(); })) << session_->ScreenText();
    // Whatever the job wrote is waiting to be read by now. (The shell may
    // tell of its end only at a later prompt: it has its own races in
    // reaping a job that is continued and killed at once.)
    session_->WaitForQuiet(50);
    return session_->RawOutput().substr(mark);
  };
  const auto cursorMoves = [](const std::string& bytes) {
    static const std::regex kMove("\x1b\\[[0-9;]*[HfABCDEFGd]");
    return std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), kMove),
                         std::sregex_iterator());
  };
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "sent on with bg" : "stopped at a question");
    const std::string sleeping = afterKill(
        "sleep 60", [&] { return WaitsInSleep(); }, background);
    const std::string run = afterKill(
        kProgram,
        [&] {
          return session_->RowText(19) == kPause && session_->Cursor().row == 19 &&
                 WatchedProcess(session_->ForegroundGroup()).WaitsWithoutTimeLimit();
        },
        background);
    for (const char* sequence : {"\0337", "\x1b[r", "\x1b[?25h", "\x1b>", "\x1b[0m"}) {
      EXPECT_EQ(run.find(sequence), std::string::npos) << testing::PrintToString(run);
    }
    EXPECT_EQ(cursorMoves(run), cursorMoves(sleeping)) << testing::PrintToString(run) << "\n"
                                                       << testing::PrintToString(sleeping);
  }
}

// Ctrl-Z while the run waits for the terminal's replies to its start-up
// queries is taken once they are in: they never reach the shell's command
// line, and `fg` carries on.
TEST_F(ShellE2eTest, StopDuringTheStartUpQueriesWaitsForTheReplies) {
  ASSERT_TRUE(StartShell()) << session_->ScreenText();
  RunInShell("stty -a > before", "m1");
  session_->Send(std::string(kProgram) + "\r");
  // The queries are sent, and the terminal has not read them yet.
  ASSERT_TRUE(PtySession::WaitUnread([&] {
    const WatchedProcess program(session_->ForegroundGroup());
    return program.ProcFile("comm") == "tolvan\n" && program.WaitsInAPoll() &&
           !program.WaitsWithoutTimeLimit();
  })) << session_->ScreenText();
  const WatchedProcess program(session_->ForegroundGroup());
  session_->Send("\x1a");
  ASSERT_TRUE(WaitForAnyRow("Stopped")) << session_->ScreenText();
  ASSERT_TRUE(WaitForState(program, 'T')) << session_->ScreenText();
  session_->Send("echo typed=\r");
  ASSERT_TRUE(WaitForAnyRow("typed=")) << session_->ScreenText();
  EXPECT_TRUE(WaitForAnyRow(std::string(kPrompt) + " echo typed=")) << session_->ScreenText();
  ExpectModesAsBefore("m2");

  ASSERT_NO_FATAL_FAILURE(FgToTheTitlesPauseAndBreakOut("m3"));
}

// `tolvan | tee log`: standard output a pipe beside the terminal gives the
// plain run, so that the pipe's reader, showing it on the same terminal,
// shows each question and pause once; the log holds the bytes of a run
// without any terminal. Ctrl-C there is the run's break key, no signal to
// the pipeline: the reader survives with the whole transcript.
TEST_F(ShellE2eTest, OutputToAPipeBesideTheTerminalIsThePlainRun) {
  // Rows holding a question or the pause, each once on the screen.
  const auto eachOnce = [&] {
    for (int row = 1; row <= 25; ++row) {
      const std::string text = session_->RowText(row);
      if (text.find("? [") == std::string::npos && text.find(kPause) == std::string::npos) {
        continue;
      }
      for (int other = row + 1; other <= 25; ++other) {
        if (session_->RowText(other) == text) return false;
      }
    }
    return true;
  };
  for (const bool breaks : {false, true}) {
    SCOPED_TRACE(breaks ? "Ctrl-C at the first question" : "Return to everything");
    ASSERT_TRUE(StartShell()) << session_->ScreenText();
    RunInShell("rm -f log status; stty -a > before", "m1");
    session_->Send(std::string(kProgram) +
                   " | tee log; echo ${PIPESTATUS[0]},${PIPESTATUS[1]} > status\r");
    ASSERT_TRUE(WaitForAnyRow(kPause)) << session_->ScreenText();
    for (int answer = 0; answer < (breaks ? 1 : kWholeRun); ++answer) {
      ASSERT_TRUE(session_->WaitForInputWait()) << session_->ScreenText();
      EXPECT_TRUE(eachOnce()) << session_->ScreenText();
      session_->Send("\r");
    }
    if (breaks) {
      ASSERT_TRUE(WaitForAnyRow(PromptShown(1))) << session_->ScreenText();
      ASSERT_TRUE(session_->WaitForInputWait()) << session_->ScreenText();
      session_->Send("ab\x03");
    }
    ASSERT_TRUE(WaitForFileLine("status")) << session_->ScreenText();
    EXPECT_EQ(RunFile("status"), "0,0\n");
    std::filesystem::create_directories(run() / "detached");
    const std::string expected = breaks
                                     ? RunDetached((run() / "detached").string(), {"\rab\x03"}).out
                                     : FileBytes(kExpectedTranscript);
    EXPECT_EQ(RunFile("log"), expected);
    RunInShell("stty -a > after", "m2");
    EXPECT_EQ(RunFile("after"), RunFile("before"));
  }
}

// On a dumb terminal, Ctrl-Z at a question and `fg`: the terminal's driver
// dropped the line being typed, so the run ends the line and shows the
// question's prompt again, and goes on reading the answer typed anew.
TEST_F(ShellE2eTest, DumbTerminalPromptsAgainAfterFg) {
  ASSERT_TRUE(StartShell()) << session_->ScreenText();
  RunInShell("stty -a > before", "m1");
  session_->Send("TERM=dumb " + std::string(kProgram) + "\r");
  ASSERT_TRUE(WaitForAnyRow(kPause)) << session_->ScreenText();
  ASSERT_TRUE(session_->WaitForInputWait()) << session_->ScreenText();
  session_->Send("\r");
  ASSERT_TRUE(WaitForAnyRow(PromptShown(1))) << session_->ScreenText();
  ASSERT_TRUE(session_->WaitForInputWait()) << session_->ScreenText();
  session_->Send("ab\x1a");
  ASSERT_TRUE(WaitForAnyRow("Stopped")) << session_->ScreenText();
  ASSERT_TRUE(WaitForShellToTell("Stopped")) << RunFile("jobs");
  const std::size_t mark = session_->RawOutput().size();
  session_->Send("fg\r");
  // After the shell's `fg` and the job it names, the prompt again on a line
  // of its own, the cursor after it.
  ASSERT_TRUE(session_->WaitForScreen([&] {
    const CursorInfo cursor = session_->Cursor();
    return session_->RawOutput().find(PromptShown(1), mark) != std::string::npos &&
           session_->RowText(cursor.row) == PromptShown(1) &&
           cursor.column == static_cast<int>(Prompt(1).size()) + 1;
  })) << session_->ScreenText();
  session_->Send("G\r");
  ASSERT_TRUE(WaitForAnyRow("Input file? [G:\\00_Index.txt]?")) << session_->ScreenText();
  ASSERT_NO_FATAL_FAILURE(BreakOut("\r"));
  ASSERT_TRUE(WaitForPromptBelow(session_->Cursor().row - 1)) << session_->ScreenText();
  RunInShell("echo status=$?; stty -a > after", "m2");
  EXPECT_TRUE(WaitForAnyRow("status=0")) << session_->ScreenText();
  EXPECT_EQ(RunFile("after"), RunFile("before"));
}

// With the answers on a pipe that never ends, the terminal's signal keys
// are the shell's: Ctrl-Z typed stops the run, `fg` brings it back whole,
// Ctrl-\ typed quits it (131); the shell's modes are the same afterwards.
TEST_F(ShellE2eTest, PipedAnswersLeaveTheSignalKeysToTheTerminal) {
  ASSERT_TRUE(StartShell()) << session_->ScreenText();
  RunInShell("stty -a > before", "m1");
  session_->Send("sleep 60 | " + std::string(kProgram) + "\r");
  ASSERT_TRUE(WaitForPause()) << session_->ScreenText();
  ASSERT_TRUE(WaitForJobLeader("sleep")) << session_->ScreenText();
  session_->Send("\x1a");
  ASSERT_TRUE(WaitForAnyRow("Stopped")) << session_->ScreenText();
  ExpectModesAsBefore("m2");
  session_->WipeScreen();
  session_->Send("fg\r");
  ASSERT_TRUE(WaitForPause()) << session_->ScreenText();
  EXPECT_EQ(session_->CellGlyph(1, 1), U'\u2592') << "repainted\n" << session_->ScreenText();
  session_->Send("\x1c");
  ASSERT_TRUE(WaitForPromptBelow(19)) << session_->ScreenText();
  RunInShell("echo status=$?; stty -a > after", "m3");
  EXPECT_TRUE(WaitForAnyRow("status=131")) << session_->ScreenText();
  EXPECT_EQ(RunFile("after"), RunFile("before"));
}

// Started with `&`, the program leaves the shell's screen and modes alone
// until it is brought to the foreground, then starts as usual.
TEST_F(ShellE2eTest, StartedInTheBackgroundWaitsForTheForeground) {
  ASSERT_TRUE(StartShell()) << session_->ScreenText();
  RunInShell("stty -a > before", "m1");
  session_->Send(std::string(kProgram) + " & echo $! > pid\r");
  const WatchedProcess program = ProcessIn("pid");
  ASSERT_TRUE(program.valid());
  ASSERT_TRUE(WaitForState(program, 'T')) << session_->ScreenText();
  EXPECT_TRUE(WaitForShellToTell("Stopped")) << RunFile("jobs");
  EXPECT_FALSE(session_->AnyRowHas("Press <Return>")) << session_->ScreenText();
  ExpectModesAsBefore("m3");

  ASSERT_NO_FATAL_FAILURE(FgToTheTitlesPauseAndBreakOut("m4"));
}

// The application keypad is on while the program runs, so keypad Enter ends
// an answer; the normal keypad is back at the end.
TEST_F(ShellE2eTest, KeypadEnterEndsAnswersAndTheNormalKeypadComesBack) {
  ASSERT_TRUE(Start(Options()));
  const std::string normal = session_->KeypadEnterBytes();  // nothing shown yet
  ASSERT_TRUE(WaitForPause()) << session_->ScreenText();
  std::string enter = session_->KeypadEnterBytes();
  EXPECT_EQ(enter, "\x1bOM");
  session_->Send(enter);
  ASSERT_TRUE(WaitForQuestion(1)) << session_->ScreenText();
  session_->Send("G" + enter);
  ASSERT_TRUE(WaitForQuestion(2, 'G')) << session_->ScreenText();
  BreakOut();
  EXPECT_EQ(session_->WaitExit(), ExitResult::Exited(0));
  ExpectModesBack();
  EXPECT_EQ(session_->KeypadEnterBytes(), normal);
}

// Return, "g", Return typed while the program starts: the title pause ends
// and "g" answers the first question.
TEST_F(ShellE2eTest, KeysTypedDuringStartUpKeepTheirMeaning) {
  SessionOptions options = Options();
  options.env.push_back(std::string("TOLVAN_DRIVE_G=") + kSampleDir);
  options.typedBeforeStart = "\rg\r";
  ASSERT_TRUE(Start(options));
  ASSERT_TRUE(WaitForQuestion(2, 'G')) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(8), Prompt(1) + "g");
  BreakOut();
  EXPECT_EQ(session_->WaitExit(), ExitResult::Exited(0));
  ExpectModesBack();
}

// With every answer typed ahead, the progress lines are on the terminal
// while the index has not yet given a byte (here a FIFO whose writer waits).
TEST_F(ShellE2eTest, ProgressLinesShowBeforeTheIndexIsRead) {
  const std::string index = (cd() / "00_Index.txt").string();
  ASSERT_EQ(mkfifo(index.c_str(), 0600), 0);
  int fifo = open(index.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  SessionOptions options = Options({kProgram}, cd());
  options.typedBeforeStart = Returns(1 + kQuestions, "\r");
  ASSERT_TRUE(Start(options));
  EXPECT_TRUE(session_->WaitForText(8, "Processing file:")) << session_->ScreenText();
  EXPECT_TRUE(session_->WaitForText(9, "Line:")) << session_->ScreenText();

  const std::string bytes = SampleIndex();
  std::thread writer([&] {
    EXPECT_EQ(write(fifo, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fifo);
  });
  bool reported = WaitForAnyRow(kPause);
  writer.join();
  ASSERT_TRUE(reported) << session_->ScreenText();
  session_->Send("\r");
  EXPECT_EQ(session_->WaitExit(), ExitResult::Exited(0)) << session_->ScreenText();
  EXPECT_EQ(RunFile(), FileBytes(kExpectedSample));
}

// A terminal that stops reading (a stopped multiplexer, a hung ssh) leaves
// the program's writes waiting; SIGTERM and SIGHUP still end it at once.
TEST_F(ShellE2eTest, TerminationEndsTheRunWhileTheTerminalStopsReading) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    ASSERT_TRUE(Start(Options()));
    ASSERT_TRUE(WaitForPause()) << session_->ScreenText();
    // Every resize repaints the whole screen; nobody reads any of it.
    for (int i = 0; i < 300; ++i) {
      session_->Kill(SIGWINCH);
      usleep(2000);
    }
    session_->Kill(signal);
    EXPECT_EQ(session_->WaitExitUnread(1000), ExitResult::Signal(signal));
    session_->WaitExit();
    ExpectModesBack();
  }
}

// The failure text of a fault that escapes the run is the last thing on the
// terminal: a resize still pending is repainted before the terminal goes
// back, not after.
TEST_F(ShellE2eTest, EscapedFaultLeavesItsTextLast) {
  ASSERT_TRUE(Start(Options({kDriver, "escape"})));
  EXPECT_EQ(session_->WaitExit(), ExitResult::Exited(3));
  EXPECT_TRUE(session_->AnyRowHas("console_driver: escaped fault")) << session_->ScreenText();
  EXPECT_EQ(session_->RowText(1).rfind("before the fault", 0), 0u) << session_->ScreenText();
  ExpectModesBack();
  EXPECT_TRUE(session_->Cursor().visible);
}

// Started in a background group that no shell can bring to the foreground
// (its parent gone, so the system discards its stops), the run can never
// read its terminal: it says so and ends at once with status 1, nothing
// drawn and the terminal's modes untouched.
TEST_F(ShellE2eTest, OrphanedBackgroundJobEndsAtOnceWithItsReason) {
  ASSERT_TRUE(StartShell()) << session_->ScreenText();
  RunInShell("stty -a > before", "m1");
  // The inner shell's group loses its last tie to the session when the
  // subshell that started it ends, before the program starts.
  session_->Send("sh -c 'set -m; (sh -c \"sleep 0.3; " + std::string(kProgram) +
                 " 2> err; echo \\$? > status\" &)'\r");
  ASSERT_TRUE(WaitForFileLine("status")) << session_->ScreenText();
  EXPECT_EQ(RunFile("status"), "1\n");
  EXPECT_EQ(RunFile("err"), "tolvan: cannot read the terminal from an orphaned background job\n");
  RunInShell("stty -a > after", "m2");
  EXPECT_EQ(RunFile("after"), RunFile("before"));
  EXPECT_FALSE(session_->AnyRowHas("Press <Return>")) << session_->ScreenText();
}

// Orphaned in the middle of its conversion: the shell that gave the run the
// terminal is killed, the interactive shell takes the terminal back, and a
// SIGCONT reaches the run, which can never have the terminal again. It ends
// with its reason and status 1, and every line it has converted is in the
// import file.
TEST_F(ShellE2eTest, OrphanedInTheConversionKeepsEveryLineConverted) {
  const std::filesystem::path index = cd() / "00_Index.txt";
  ASSERT_EQ(mkfifo(index.c_str(), 0600), 0);
  ASSERT_TRUE(StartShell()) << session_->ScreenText();
  // A shell of its own with job control starts the run as its job and
  // brings it to the foreground.
  session_->Send(
      "TOLVAN_DRIVE_F=" + cd().string() +
      " sh -c 'set -m; \"$0\" 2> err & echo $$ > shell; echo $! > pid; fg > /dev/null' " +
      kProgram + "\r");
  const WatchedProcess shell = ProcessIn("shell");
  const WatchedProcess program = ProcessIn("pid");
  ASSERT_TRUE(shell.valid() && program.valid());
  ASSERT_TRUE(WaitForPause()) << session_->ScreenText();
  session_->Send(Returns(1 + kQuestions, "\r"));
  ASSERT_TRUE(session_->WaitForText(8, "Processing file:")) << session_->ScreenText();
  // The whole sample, and then the index waits for more.
  const int writer = open(index.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string sample = SampleIndex();
  ASSERT_EQ(write(writer, sample.data(), sample.size()), static_cast<ssize_t>(sample.size()));
  ASSERT_TRUE(session_->WaitForScreen([&] {
    return program.WaitsWithoutTimeLimit() && session_->RowText(9) != kNoLineYet;
  })) << session_->ScreenText();

  ASSERT_TRUE(shell.Signal(SIGKILL));
  ASSERT_TRUE(session_->WaitForScreen([&] {
    return WatchedProcess(session_->ForegroundGroup()).ProcFile("comm") == "bash\n";
  })) << session_->ScreenText();
  ASSERT_TRUE(program.Signal(SIGCONT));
  EXPECT_TRUE(session_->WaitForScreen([&] { return program.Ended(); }));
  close(writer);
  EXPECT_EQ(RunFile("err"), "tolvan: cannot read the terminal from an orphaned background job\n");
  EXPECT_EQ(RunFile("F.DIR"), FileBytes(kExpectedSample));
}

// `kill %1` of a job that waits stopped for the terminal (the shell sends
// SIGTERM, then SIGCONT): the run ends by the signal at once, with nothing
// drawn, instead of stopping again until `fg`.
TEST_F(ShellE2eTest, KillOfAJobWaitingForTheTerminalEndsIt) {
  ASSERT_TRUE(StartShell()) << session_->ScreenText();
  RunInShell("stty -a > before", "m1");
  // The job is a shell that outlives the signal (its trap) and tells how
  // the program ended: the interactive shell's own report of a job that is
  // continued and killed at once may lag behind it.
  session_->Send("sh -c 'trap : TERM; \"$0\"; echo $? > status' " + std::string(kProgram) +
                 " & echo $! > pid\r");
  const WatchedProcess job = ProcessIn("pid");
  ASSERT_TRUE(job.valid());
  WatchedProcess program;
  ASSERT_TRUE(session_->WaitForScreen([&] {
    const std::string child =
        job.ProcFile(("task/" + std::to_string(job.pid()) + "/children").c_str());
    if (!child.empty()) program = WatchedProcess(static_cast<pid_t>(std::stol(child)));
    return program.valid() && program.ProcFile("comm") == "tolvan\n";
  })) << session_->ScreenText();
  ASSERT_TRUE(WaitForState(program, 'T')) << session_->ScreenText();
  ASSERT_TRUE(WaitForShellToTell("Stopped")) << RunFile("jobs");
  RunInShell("kill %1", "m3");
  const auto killed = std::chrono::steady_clock::now();
  EXPECT_TRUE(session_->WaitForScreen([&] { return program.Ended(); }));
  EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::milliseconds(1000));
  ASSERT_TRUE(WaitForFileLine("status")) << session_->ScreenText();
  EXPECT_EQ(RunFile("status"), std::to_string(128 + SIGTERM) + "\n");
  RunInShell("stty -a > after", "m4");
  EXPECT_EQ(RunFile("after"), RunFile("before"));
  EXPECT_FALSE(session_->AnyRowHas("Press <Return>")) << session_->ScreenText();
}

// A termination while the transcript waits for a pipe that nobody reads
// ends the run by the signal within the way out's deadline: the answers
// that remain are not taken, no file is opened and the F.DIR of an earlier
// run is left whole.
TEST_F(ShellE2eTest, TerminationEndsATranscriptWriteThatWaits) {
  std::string answers = "\n";
  for (int i = 0; i < 20000; ++i) answers += "a,b\n";  // each one rejected
  answers += Returns(kWholeRun - 1, "\n");             // then the rest of a whole run
  std::ofstream(run() / "answers") << answers;
  const std::string earlier(2711, 'x');
  std::ofstream(run() / "F.DIR") << earlier;
  ASSERT_TRUE(StartShell()) << session_->ScreenText();
  RunInShell("stty -a > before", "m1");
  session_->Send("sh -c 'echo $$ > pid; exec " + std::string(kProgram) +
                 "' < answers | sh -c 'echo $$ > reader; exec sleep 60';"
                 " echo ${PIPESTATUS[0]} > status\r");
  const WatchedProcess program = ProcessIn("pid");
  const WatchedProcess reader = ProcessIn("reader");
  ASSERT_TRUE(program.valid());
  ASSERT_TRUE(reader.valid());
  // Its answers come from a file, and with standard output a pipe the run
  // is the plain one: the one wait with no time limit is the transcript's
  // write to the full pipe.
  ASSERT_TRUE(session_->WaitForScreen([&] { return program.WaitsWithoutTimeLimit(); }))
      << session_->ScreenText();

  ASSERT_TRUE(program.Signal(SIGTERM));
  const auto signalled = std::chrono::steady_clock::now();
  EXPECT_TRUE(session_->WaitForScreen([&] { return program.Ended(); }));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - signalled);
  EXPECT_LT(took.count(), 1500);
  reader.Signal(SIGTERM);
  ASSERT_TRUE(WaitForFileLine("status")) << session_->ScreenText();
  EXPECT_EQ(RunFile("status"), std::to_string(128 + SIGTERM) + "\n");
  EXPECT_TRUE(RunFile() == earlier) << "the earlier F.DIR was written over";
  RunInShell("stty -a > after", "m2");
  EXPECT_EQ(RunFile("after"), RunFile("before"));
}

// Answers rejected without end, with the transcript on standard output: it
// is written out as it goes, and the run's memory stays flat.
TEST_F(ShellE2eTest, TranscriptOfEndlessAnswersKeepsMemoryFlat) {
#ifdef TOLVAN_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory hides the run's";
#endif
  ASSERT_TRUE(StartShell()) << session_->ScreenText();
  RunInShell("stty -a > before", "m1");
  session_->Send("yes 0 | sh -c 'echo $$ > pid; exec " + std::string(kProgram) + "' > /dev/null\r");
  const WatchedProcess program = ProcessIn("pid");
  ASSERT_TRUE(program.valid());
  ASSERT_TRUE(WaitForJobLeader("yes")) << session_->ScreenText();
  session_->Pump(2000);  // two seconds of answers rejected
  std::istringstream status(program.ProcFile("status"));
  long peakKib = -1;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) peakKib = std::stol(line.substr(6));
  }
  EXPECT_GT(peakKib, 0);
  EXPECT_LT(peakKib, 8 * 1024);
  session_->Send("\x03");  // the terminal's signal keys are on for piped keys
  ASSERT_TRUE(WaitForPromptBelow(8)) << session_->ScreenText();
  RunInShell("stty -a > after", "m2");
  EXPECT_EQ(RunFile("after"), RunFile("before"));
}

// A transcript that cannot be written is told once on standard error (not
// when its reader has gone away); the run goes on to its end with its files
// complete, and ends with status 1 instead of 0.
TEST_F(ShellE2eTest, TranscriptWriteFailureIsToldAndEndsWithStatusOne) {
  struct Case {
    const char* output;
    const char* told;
  };
  const Case cases[] = {
      {"> /dev/full", "tolvan: write error: No space left on device\n"},
      {"| { exec 0<&-; sleep 1; }", ""},
  };
  ASSERT_TRUE(StartShell()) << session_->ScreenText();
  std::ofstream(run() / "answers") << Returns(kWholeRun, "\n");
  int marker = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    std::filesystem::remove(run() / "F.DIR");
    session_->Send("clear\r");
    RunInShell(std::string(kProgram) + " < answers 2> err " + c.output +
                   "; echo ${PIPESTATUS[0]} > status",
               "m" + std::to_string(++marker));
    EXPECT_EQ(RunFile("status"), "1\n");
    EXPECT_EQ(RunFile("err"), c.told);
    EXPECT_EQ(RunFile(), FileBytes(kExpectedSample));
  }
}

// `tolvan < answers.txt > log.txt` under setsid: the screen lives in memory,
// the writing goes to the log, and the exit status is a terminal run's.
TEST_F(ShellE2eTest, WithoutAnyTerminalTheRunConverts) {
  Detached ended = RunDetached(run().string(), {Returns(kWholeRun, "\n")});
  EXPECT_EQ(ended.status, 0) << ended.out << ended.err;
  EXPECT_EQ(RunFile(), FileBytes(kExpectedSample));
  EXPECT_NE(ended.out.find("Processing file: "), std::string::npos) << ended.out;
  EXPECT_EQ(ended.err, "");
}

// A closed standard input reads as an empty one: the run ends with the end
// of its input instead of waiting on a descriptor of its own.
TEST_F(ShellE2eTest, ClosedStandardInputIsAnEmptyOne) {
  Detached ended = RunDetached(run().string(), {std::nullopt});
  EXPECT_EQ(ended.status, 255) << ended.out << ended.err;
  EXPECT_NE(ended.out.find("Input past end of file"), std::string::npos) << ended.out;
}

}  // namespace
}  // namespace tolvan
