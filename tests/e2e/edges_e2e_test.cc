// End-to-end tests of the program at its edges: signals while a file waits
// for its other end, an index that is a pipe with no writer yet, two runs on
// one import file, and the exit status a script sees.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "clean_end.h"
#include "kit/temp_folder.h"
#include "piped_answers.h"
#include "program_paths.h"
#include "pty_session.h"

namespace tolvan {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char kHeaderEnd[] = "PATH[0]: F:\\\r\n";
constexpr char kPause[] = "Press <Return> when ready...";

// A named pipe and a writer that opens it (waiting for its reader), sends
// its bytes and then stalls, holding the pipe open, until it is told to
// finish.
class StallingWriter {
 public:
  explicit StallingWriter(const fs::path& path) : path_(path) {
    ok_ = ::mkfifo(path.c_str(), 0600) == 0;
  }
  ~StallingWriter() { Finish(); }

  bool ok() const { return ok_; }

  void Send(std::string bytes) {
    thread_ = std::thread([this, bytes = std::move(bytes)] {
      // A reader that has gone fails the write instead of ending the test.
      sigset_t pipeSignal;
      sigemptyset(&pipeSignal);
      sigaddset(&pipeSignal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
      const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return;
      for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (put <= 0) break;
        at += static_cast<std::size_t>(put);
      }
      while (!finish_) std::this_thread::sleep_for(milliseconds(10));
      ::close(fd);
    });
  }

  // The writer closes its end once its bytes are sent: the reader meets the
  // end of the data.
  void Finish() {
    if (!thread_.joinable()) return;
    finish_ = true;
    // A writer still waiting for a reader gets one.
    const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    thread_.join();
    if (reader >= 0) ::close(reader);
  }

 private:
  fs::path path_;
  bool ok_ = false;
  std::atomic<bool> finish_{false};
  std::thread thread_;
};

// Each test gets its own run folders.
class EdgesE2eTest : public ::testing::Test {
 protected:
  fs::path cd() const { return folders_.cd(); }
  fs::path run() const { return folders_.run(); }
  std::string Output() const { return FileBytes(run() / "F.DIR"); }

  bool Start(PtySession& session, std::optional<std::string> answers,
             const fs::path& drive, std::vector<std::string> argv = {kProgram}) {
    SessionOptions options;
    options.argv = std::move(argv);
    options.env = {"TOLVAN_DRIVE_F=" + drive.string()};
    options.cwd = run().string();
    options.pipedInput = std::move(answers);
    return session.Start(options);
  }

  // Types Return at the title and the answers to the questions, Return to
  // those not given.
  void Type(PtySession& session, const std::vector<std::string>& answers) {
    ASSERT_TRUE(session.WaitForText(19, kPause)) << session.ScreenText();
    session.Send("\r");
    for (std::size_t i = 0; i < 11; ++i) {
      ASSERT_TRUE(session.WaitForText(8 + i, "? [")) << session.ScreenText();
      session.Send((i < answers.size() ? answers[i] : std::string()) + "\r");
    }
  }

  void ExpectEnd(PtySession& session, ExitResult status) { ExpectCleanEnd(session, status); }

  const RunFolders folders_{"tolvan-edges"};
};

// Every signal that would end the process ends a run whose index read waits
// on a writer that sent part of the index and stalled: at once, by that
// signal, with every line converted so far in the file.
TEST_F(EdgesE2eTest, SignalEndsAReadThatWaits) {
  const std::string expected = FileBytes(kExpectedSample);
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGUSR1, SIGALRM, SIGRTMIN}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove(cd() / "00_INDEX.TXT");
    fs::remove(run() / "F.DIR");
    StallingWriter writer(cd() / "00_INDEX.TXT");
    ASSERT_TRUE(writer.ok());
    writer.Send(SampleIndex().substr(0, 2000));
    PtySession session;
    ASSERT_TRUE(Start(session, Returns(13), cd()));
    ASSERT_TRUE(session.WaitForScreen([&] {
      return session.RowText(9).starts_with("           Line:") &&
             session.RowText(9) != "           Line: 0";
    })) << session.ScreenText();
    ASSERT_TRUE(session.WaitForScreen([&] { return session.child().WaitsWithoutTimeLimit(); }))
        << "the read waits\n" << session.ScreenText();

    const Clock::time_point sent = Clock::now();
    session.Kill(signal);
    ExpectEnd(session, ExitResult::Signal(signal));
    EXPECT_LT(session.EndedAt() - sent, milliseconds(500));
    const std::string output = Output();
    EXPECT_GT(output.size(), output.find(kHeaderEnd) + sizeof kHeaderEnd) << output;
    EXPECT_TRUE(expected.starts_with(output)) << output;
  }
}

// An output name that leads to a terminal nobody reads: the writes wait, and
// a termination signal ends them; what the terminal does not take within
// the half second after the signal is given up.
TEST_F(EdgesE2eTest, SignalEndsAWriteThatWaits) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  fs::create_symlink(::ptsname(master), run() / "OUT.DIR");
  {
    std::ofstream index(cd() / "00_INDEX.TXT", std::ios::binary);
    const std::string sample = SampleIndex();
    for (int i = 0; i < 300; ++i) index << sample;
  }
  PtySession session;
  ASSERT_TRUE(Start(session, AnswersWithOutput("OUT.DIR"), cd()));
  ASSERT_TRUE(session.WaitForText(8, "Processing file:")) << session.ScreenText();
  ASSERT_TRUE(session.WaitForScreen([&] { return session.child().WaitsWithoutTimeLimit(); }))
      << "the write waits\n" << session.ScreenText();

  const Clock::time_point sent = Clock::now();
  session.Kill(SIGTERM);
  ExpectEnd(session, ExitResult::Signal(SIGTERM));
  EXPECT_LT(session.EndedAt() - sent, milliseconds(1000));
  ::close(master);
}

// An index that is a pipe no writer has opened yet waits for one, and then
// converts what it sends. A signal that wakes the wait is no writer: a
// window made too small shows its notice within half a second, as at a
// question, and the screen comes back whole when it is widened again.
TEST_F(EdgesE2eTest, PipeWithNoWriterYetIsWaitedFor) {
  StallingWriter writer(cd() / "00_INDEX.TXT");
  ASSERT_TRUE(writer.ok());
  PtySession session;
  ASSERT_TRUE(Start(session, Returns(13), cd()));
  ASSERT_TRUE(session.WaitForText(9, "Line: 0")) << session.ScreenText();
  ASSERT_TRUE(session.WaitForScreen([&] { return session.child().WaitsWithoutTimeLimit(); }))
      << session.ScreenText();
  const Clock::time_point resized = Clock::now();
  session.Resize(20, 60);
  ASSERT_TRUE(session.WaitForText(20, "tolvan needs a window of at least 80x24"))
      << session.ScreenText();
  EXPECT_LT(Clock::now() - resized, milliseconds(500));
  session.Resize(25, 80);
  ASSERT_TRUE(session.WaitForScreen([&] {
    return session.RowText(20).empty() && session.RowText(9) == "           Line: 0";
  })) << session.ScreenText();
  // Woken, the run goes back to its wait.
  ASSERT_TRUE(session.WaitForScreen([&] { return session.child().WaitsWithoutTimeLimit(); }))
      << session.ScreenText();
  EXPECT_FALSE(session.AnyRowHas("Finished")) << session.ScreenText();

  writer.Send(SampleIndex());
  writer.Finish();
  ExpectEnd(session, ExitResult::Exited(0));
  EXPECT_EQ(Output(), FileBytes(kExpectedSample));
}

// While one run writes an import file, a second run may neither write it
// (67) nor read it as its index (70); the first run's file is left whole.
TEST_F(EdgesE2eTest, SecondRunOnAFileBeingWrittenIsRefused) {
  // The first run's index: part of the sample. What it makes alone:
  const std::string firstIndex = SampleIndex().substr(0, 2000);
  std::ofstream(cd() / "00_INDEX.TXT", std::ios::binary) << firstIndex;
  {
    PtySession alone;
    ASSERT_TRUE(Start(alone, Returns(13), cd()));
    ExpectEnd(alone, ExitResult::Exited(0));
  }
  const std::string expected = Output();
  ASSERT_GT(expected.size(), 1000u);
  fs::create_directory(folders_.path() / "cd2");
  std::ofstream(folders_.path() / "cd2" / "00_INDEX.TXT", std::ios::binary) << SampleIndex();
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    fs::path drive;
    int number;
  } cases[] = {
      {"the same import file", {}, folders_.path() / "cd2", 67},
      // Drive F: is the first run's folder; the output goes elsewhere.
      {"the import file as the index",
       {"", "F:\\F.DIR", "", "", "", "", "", "", "", "", "B.DIR"}, run(), 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(cd() / "00_INDEX.TXT");
    fs::remove(run() / "F.DIR");
    StallingWriter writer(cd() / "00_INDEX.TXT");
    ASSERT_TRUE(writer.ok());
    writer.Send(firstIndex);
    PtySession first;
    ASSERT_TRUE(Start(first, Returns(13), cd()));
    ASSERT_TRUE(first.WaitForScreen([&] { return first.RowText(9) != "           Line: 0" &&
                                                  first.RowText(9).starts_with("  "); }))
        << first.ScreenText();

    PtySession second;
    ASSERT_TRUE(Start(second, std::nullopt, c.drive));
    ASSERT_NO_FATAL_FAILURE(Type(second, c.answers));
    ASSERT_TRUE(second.WaitForText(13, kPause)) << second.ScreenText();
    EXPECT_EQ(second.RowText(11), "Error " + std::to_string(c.number)) << second.ScreenText();
    second.Send("\r");
    ExpectEnd(second, ExitResult::Exited(c.number));

    writer.Finish();
    ExpectEnd(first, ExitResult::Exited(0));
    EXPECT_EQ(Output(), expected);
  }
}

// The status a script sees tells why the run did not convert.
TEST_F(EdgesE2eTest, ExitStatusTellsTheFailureShown) {
  // No index: "File not found.", and the answers end in the next dialogue.
  {
    PtySession session;
    ASSERT_TRUE(Start(session, Returns(14), cd()));
    ExpectEnd(session, ExitResult::Exited(53));
    EXPECT_TRUE(session.AnyRowHas("Input past end of file")) << session.ScreenText();
  }
  // Ctrl-C at the pause after "Error 76" keeps 76.
  {
    PtySession session;
    ASSERT_TRUE(Start(session, std::nullopt, fs::path(kSampleDir)));
    std::vector<std::string> answers(11);
    answers[10] = "C:\\NODIR\\OUT.DIR";
    ASSERT_NO_FATAL_FAILURE(Type(session, answers));
    ASSERT_TRUE(session.WaitForText(13, kPause)) << session.ScreenText();
    EXPECT_EQ(session.RowText(11), "Error 76");
    session.Send("\x03");
    ASSERT_TRUE(session.WaitForText(14, "Hit any key")) << session.ScreenText();
    // Keys typed within the half second are dropped.
    ASSERT_TRUE(session.WaitForInputWait()) << session.ScreenText();
    session.Send("x");
    ExpectEnd(session, ExitResult::Exited(76));
  }
}

// A program that dies by the signal, as a shell expects: the interrupt that
// reaches the foreground job stops a script's loop instead of starting the
// next run.
TEST_F(EdgesE2eTest, InterruptStopsAShellLoop) {
  if (!fs::exists("/bin/bash")) GTEST_SKIP() << "no bash";
  std::ofstream(cd() / "00_INDEX.TXT", std::ios::binary) << SampleIndex();
  PtySession session;
  ASSERT_TRUE(Start(session, std::nullopt, cd(),
                    {"/bin/bash", "-c",
                     "for i in 1 2; do \"$0\"; echo \"run $i ended $?\"; done; echo looped",
                     kProgram}));
  ASSERT_TRUE(session.WaitForText(19, kPause)) << session.ScreenText();
  session.Send("\r");
  ASSERT_TRUE(session.WaitForText(8, "? [")) << session.ScreenText();
  session.KillForeground(SIGINT);
  ExpectEnd(session, ExitResult::Signal(SIGINT));
  EXPECT_FALSE(session.AnyRowHas("ended")) << session.ScreenText();
  EXPECT_FALSE(session.AnyRowHas("looped")) << session.ScreenText();
}

}  // namespace
}  // namespace tolvan
