// End-to-end tests of the program at its edges: signals while a file waits
// for its other end, an index that is a pipe with no writer yet, and the
// exit status a script sees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_fixture.h"

namespace tolvan {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char kHeaderEnd[] = "PATH[0]: F:\\\r\n";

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

class EdgesE2eTest : public E2eTest {};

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
    ASSERT_TRUE(StartProgram(Returns(kWholeRun), cd()));
    ASSERT_TRUE(WaitForLinesConverted()) << session_->ScreenText();
    ASSERT_TRUE(session_->WaitForScreen([&] { return session_->child().WaitsWithoutTimeLimit(); }))
        << "the read waits\n"
        << session_->ScreenText();

    const Clock::time_point sent = Clock::now();
    session_->Kill(signal);
    ExpectCleanEnd(ExitResult::Signal(signal));
    EXPECT_LT(session_->EndedAt() - sent, kAtOnce);
    const std::string output = RunFile();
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
  PutLongIndex(cd() / "00_INDEX.TXT");
  ASSERT_TRUE(StartProgram(AnswersWithOutput("OUT.DIR"), cd()));
  ASSERT_TRUE(session_->WaitForText(8, "Processing file:")) << session_->ScreenText();
  ASSERT_TRUE(session_->WaitForScreen([&] { return session_->child().WaitsWithoutTimeLimit(); }))
      << "the write waits\n"
      << session_->ScreenText();

  const Clock::time_point sent = Clock::now();
  session_->Kill(SIGTERM);
  ExpectCleanEnd(ExitResult::Signal(SIGTERM));
  EXPECT_LT(session_->EndedAt() - sent, milliseconds(1000));
  ::close(master);
}

// An index that is a pipe no writer has opened yet waits for one, and then
// converts what it sends. A signal that wakes the wait is no writer: a
// window made too small shows its notice within half a second, as at a
// question, and the screen comes back whole when it is widened again.
TEST_F(EdgesE2eTest, PipeWithNoWriterYetIsWaitedFor) {
  StallingWriter writer(cd() / "00_INDEX.TXT");
  ASSERT_TRUE(writer.ok());
  ASSERT_TRUE(StartProgram(Returns(kWholeRun), cd()));
  ASSERT_TRUE(session_->WaitForText(9, "Line: 0")) << session_->ScreenText();
  ASSERT_TRUE(session_->WaitForScreen([&] { return session_->child().WaitsWithoutTimeLimit(); }))
      << session_->ScreenText();
  const Clock::time_point resized = Clock::now();
  session_->Resize(20, 60);
  ASSERT_TRUE(session_->WaitForText(20, kSmallWindowNotice)) << session_->ScreenText();
  EXPECT_LT(Clock::now() - resized, kAtOnce);
  session_->Resize(25, 80);
  ASSERT_TRUE(session_->WaitForScreen([&] {
    return session_->RowText(20).empty() && session_->RowText(9) == kNoLineYet;
  })) << session_->ScreenText();
  // Woken, the run goes back to its wait.
  ASSERT_TRUE(session_->WaitForScreen([&] { return session_->child().WaitsWithoutTimeLimit(); }))
      << session_->ScreenText();
  EXPECT_FALSE(session_->AnyRowHas("Finished")) << session_->ScreenText();

  writer.Send(SampleIndex());
  writer.Finish();
  ExpectCleanEnd(ExitResult::Exited(0));
  EXPECT_EQ(RunFile(), FileBytes(kExpectedSample));
}

// The status a script sees tells why the run did not convert.
TEST_F(EdgesE2eTest, ExitStatusTellsTheFailureShown) {
  // No index: "File not found.", and the answers end in the next dialogue.
  {
    ASSERT_TRUE(StartProgram(Returns(kWholeRun + 1), cd()));
    ExpectCleanEnd(ExitResult::Exited(53));
    EXPECT_TRUE(session_->AnyRowHas("Input past end of file")) << session_->ScreenText();
  }
  // Ctrl-C at the pause after "Error 76" keeps 76.
  {
    ASSERT_TRUE(StartProgram());
    std::vector<std::string> answers(kQuestions);
    answers[kQuestions - 1] = "C:\\NODIR\\OUT.DIR";
    ASSERT_NO_FATAL_FAILURE(TypeAnswers(answers));
    ASSERT_TRUE(session_->WaitForText(13, kPause)) << session_->ScreenText();
    EXPECT_EQ(session_->RowText(11), "Error 76");
    session_->Send("\x03");
    ASSERT_TRUE(session_->WaitForText(14, kBreakPause)) << session_->ScreenText();
    // Keys typed within the half second are dropped.
    ASSERT_TRUE(session_->WaitForInputWait()) << session_->ScreenText();
    session_->Send("x");
    ExpectCleanEnd(ExitResult::Exited(76));
  }
}

// A program that dies by the signal, as a shell expects: the interrupt that
// reaches the foreground job stops a script's loop instead of starting the
// next run.
TEST_F(EdgesE2eTest, InterruptStopsAShellLoop) {
  if (!fs::exists("/bin/bash")) GTEST_SKIP() << "no bash";
  std::ofstream(cd() / "00_INDEX.TXT", std::ios::binary) << SampleIndex();
  ASSERT_TRUE(Start(
      Options({"/bin/bash", "-c",
               "for i in 1 2; do \"$0\"; echo \"run $i ended $?\"; done; echo looped", kProgram},
              cd())));
  ASSERT_NO_FATAL_FAILURE(PassTitle());
  ASSERT_TRUE(WaitForQuestion(1)) << session_->ScreenText();
  session_->KillForeground(SIGINT);
  ExpectCleanEnd(ExitResult::Signal(SIGINT));
  EXPECT_FALSE(session_->AnyRowHas("ended")) << session_->ScreenText();
  EXPECT_FALSE(session_->AnyRowHas("looped")) << session_->ScreenText();
}

}  // namespace
}  // namespace tolvan
