// The end-to-end tests' shared fixture, answers and run without a terminal.
#include "e2e_fixture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <utility>

namespace tolvan {

namespace fs = std::filesystem;

std::string SampleIndex() { return FileBytes(fs::path(kSampleDir) / "00_Index.txt"); }

void PutLongIndex(const fs::path& index) {
  std::ofstream out(index, std::ios::binary);
  const std::string sample = SampleIndex();
  for (int i = 0; i < 300; ++i) out << sample;
}

// Just questions 2 and 11 show the drive letter; a number outside 1 to 11 gives "". The trailing
// blank matters: WaitForQuestion works out the cursor's column from the full length.
std::string Prompt(int question, char drive) {
  const std::string letter(1, drive);
  switch (question) {
    case 1: return "Enter CD-ROM drive letter? [F]? ";
    case 2: return "Input file? [" + letter + ":\\00_Index.txt]? ";
    case 3: return "Enter column number which starts file name? [1]? ";
    case 4: return "Enter ending column number for file name? [12]? ";
    case 5: return "Enter starting column number of file size? [14]? ";
    case 6: return "Enter ending column number for file size? [22]? ";
    case 7: return "Enter starting column number for description? [33]? ";
    case 8: return R"(Enter INIT path? [D:\MAGNUM\PGM_DIR\MBBSINIT.1]? )";
    case 9: return "Enter filebase? [2]? ";
    case 10: return "Enter starting filebase area letter? [A]? ";
    case 11: return "Output file? [" + letter + ".DIR]? ";
  }
  return "";
}

std::string PromptShown(int question, char drive) {
  const std::string prompt = Prompt(question, drive);
  // For an empty prompt the search gives npos, and npos + 1 wraps to 0, so the result is "" too.
  return prompt.substr(0, prompt.find_last_not_of(' ') + 1);
}

std::string Returns(int count, std::string_view end) {
  std::string answers;
  for (int i = 0; i < count; ++i) answers += end;
  return answers;
}

std::string AnswersWithOutput(const std::string& output) {
  // The first eleven Returns take the title's pause and questions 1 to 10, so `output` lands on
  // question 11. With the last Return that makes 13 answers, which is kWholeRun.
  return Returns(kQuestions) + output + "\r\n" + Returns(1);
}

namespace {

// The bytes of a regular file; "" for anything else.
std::string RegularFileBytes(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return "";
  return FileBytes(path);
}

}  // namespace

Detached RunDetached(const std::string& folder, const DetachedOptions& options) {
  const std::string inPath = folder + "/answers.txt";
  if (options.input) std::ofstream(inPath, std::ios::binary) << *options.input;
  std::vector<std::string> environment = {std::string("TOLVAN_DRIVE_F=") + kSampleDir,
                                          "LC_ALL=" + options.locale};
  // The list built here is the child's whole environment: execve passes on nothing of the test's
  // own.
  environment.insert(environment.end(), options.env.begin(), options.env.end());
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {kProgram};
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // These pointers lead into the strings of `args`, so the vector must not change or go away
  // before execve. The same holds for `envp` and `environment`.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  using Out = DetachedOptions::Out;
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(folder.c_str()) != 0) _exit(126);
    // Stays -1 for kClosed. Together with errToOut that makes `err` negative, and the child ends
    // with 126 before the program starts.
    int out = -1;
    if (options.out == Out::kNamed) {
      out = open(options.outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    } else if (options.out == Out::kSealed) {
      out = memfd_create("sealed", MFD_ALLOW_SEALING | MFD_CLOEXEC);
      // The seal makes later writes fail though the descriptor itself is open and valid. It can be
      // added because the file was created with MFD_ALLOW_SEALING.
      if (out >= 0 && fcntl(out, F_ADD_SEALS, F_SEAL_WRITE) != 0) _exit(126);
    }
    int err = options.errToOut
                  ? out
                  : open(options.errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err < 0 || dup2(err, 2) < 0) _exit(126);
    if (options.out == Out::kClosed) {
      close(1);
    } else if (out < 0 || dup2(out, 1) < 0) {
      _exit(126);
    }
    // Closed last, so that no file opened here takes its number.
    close(0);
    if (options.input && open(inPath.c_str(), O_RDONLY) != 0) _exit(126);
    // On success execve does not return, so 127 means the program could not be started, while 126
    // means the setup before it failed. _exit leaves the test process's buffers and exit handlers,
    // copied by fork, unrun.
    execve(kProgram, argv.data(), envp.data());
    _exit(127);
  }
  Detached result;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      // A run ended by SIGTERM, signal 15, gives 143.
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    usleep(10000);
  }
  if (!result.status) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  const auto inFolder = [&](const std::string& name) {
    return name.starts_with('/') ? name : folder + "/" + name;
  };
  // A closed or sealed output has no file to read back, and a log.txt left in the folder by an
  // earlier run must not pass for this one's.
  result.out = options.out == Out::kNamed ? RegularFileBytes(inFolder(options.outName)) : "";
  result.err = options.errToOut ? "" : RegularFileBytes(inFolder(options.errName));
  return result;
}

namespace {

// The scratch folder's name tells whose it was.
std::string FolderStem() {
  // Null when no test is running, hence the plain "e2e" name.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string stem = std::string("tolvan-") + (test != nullptr ? test->test_suite_name() : "e2e");
  // A parameterised suite's name holds a '/'.
  for (char& c : stem) {
    // In a folder's name the '/' would be a path separator: "Signals/TerminalModesTest" becomes
    // "Signals-TerminalModesTest".
    if (c == '/') c = '-';
  }
  return stem;
}

}  // namespace

E2eTest::E2eTest() : folders_(FolderStem()) {}

SessionOptions E2eTest::Options(std::vector<std::string> argv, const fs::path& drive) const {
  SessionOptions options;
  options.argv = std::move(argv);
  options.env = {"TOLVAN_DRIVE_F=" + drive.string()};
  options.cwd = run().string();
  return options;
}

bool E2eTest::Start(const SessionOptions& options) {
  // The assignment destroys the session before, so references taken from it, such as its raw
  // output, must not be used after another Start.
  session_ = std::make_unique<PtySession>();
  return session_->Start(options);
}

bool E2eTest::StartProgram(std::optional<std::string> piped, const fs::path& drive) {
  SessionOptions options = Options({kProgram}, drive);
  options.pipedInput = std::move(piped);
  return Start(options);
}

bool E2eTest::WaitForPause(int row) {
  return session_->WaitForScreen([&] {
    const CursorInfo cursor = session_->Cursor();
    // sizeof counts the closing NUL, which gives the column just after the text: 28 characters, so
    // the cursor is at column 29, counted from 1.
    return session_->RowText(row) == kPause && cursor.visible && cursor.row == row &&
           cursor.column == static_cast<int>(sizeof kPause);
  });
}

bool E2eTest::WaitForQuestion(int question, char drive, std::string_view typed) {
  const std::string shown = Prompt(question, drive) + std::string(typed);
  // The row is compared without trailing blanks, but the cursor is checked against the full text.
  // Question 9 is 21 characters long with its blank, so the cursor waits at column 22, or at 24
  // once "ab" is typed.
  const std::string trimmed = shown.substr(0, shown.find_last_not_of(' ') + 1);
  const int row = QuestionRow(question);
  return session_->WaitForScreen([&] {
    const CursorInfo cursor = session_->Cursor();
    return session_->RowText(row).starts_with(trimmed) && cursor.visible && cursor.row == row &&
           cursor.column == static_cast<int>(shown.size()) + 1;
  });
}

void E2eTest::Answer(int question, const std::string& text, char drive) {
  // A failed ASSERT returns from this method alone. Callers wrap it in ASSERT_NO_FATAL_FAILURE so
  // that they stop too, instead of waiting out the time limit at each later question.
  ASSERT_TRUE(WaitForQuestion(question, drive)) << "question " << question << "\n"
                                                << session_->ScreenText();
  session_->Send(text + "\r");
}

void E2eTest::PassTitle() {
  ASSERT_TRUE(WaitForPause()) << session_->ScreenText();
  session_->Send("\r");
}

void E2eTest::AcceptDefaults(int first, int last) {
  for (int question = first; question <= last; ++question) {
    // Waits for prompts with drive letter F. A run whose prompts show another letter needs Answer
    // with that letter for questions 2 and 11.
    ASSERT_NO_FATAL_FAILURE(Answer(question, ""));
  }
}

void E2eTest::TypeAnswers(const std::vector<std::string>& answers) {
  ASSERT_NO_FATAL_FAILURE(PassTitle());
  for (int question = 1; question <= kQuestions; ++question) {
    // Questions count from 1 and the vector from 0. Given {"", "x"}, question 1 takes its default,
    // question 2 gets "x" and 3 to 11 get Return alone; entries past the eleventh are ignored.
    const auto at = static_cast<std::size_t>(question - 1);
    ASSERT_NO_FATAL_FAILURE(Answer(question, at < answers.size() ? answers[at] : ""));
  }
}

bool E2eTest::WaitForAnyRow(std::string_view text) {
  return session_->WaitForScreen([&] { return session_->AnyRowHas(text); });
}

bool E2eTest::WaitForLinesConverted() {
  return session_->WaitForScreen([&] {
    const std::string row = session_->RowText(9);
    return row.starts_with("           Line:") && row != kNoLineYet;
  });
}

void E2eTest::BreakOut(const std::string& key) {
  session_->Send("\x03");
  ASSERT_TRUE(WaitForAnyRow(kBreakPause)) << session_->ScreenText();
  // The text appears before the pause is over, so seeing it is not enough. A key sent before the
  // program waits for input would be lost and the run would hang.
  ASSERT_TRUE(session_->WaitForInputWait()) << session_->ScreenText();
  session_->Send(key);
}

std::string E2eTest::Cells(int row, int first, int last) const {
  std::string text;
  for (int column = first; column <= last; ++column) {
    const char32_t glyph = session_->CellGlyph(row, column);
    // One byte for each cell keeps positions in step: the character at index i belongs to column
    // first + i, even where the glyph is not ASCII.
    text += glyph < 0x80 ? static_cast<char>(glyph) : '?';
  }
  return text;
}

void E2eTest::ExpectModesBack() const {
  std::string difference;
  EXPECT_TRUE(session_->TermiosRestored(&difference)) << difference;
}

void E2eTest::ExpectCleanEnd(const ExitResult& status, int timeoutMs) {
  // The wait comes first because the checks below describe the terminal after the program has
  // gone. They are EXPECTs, so a wrong status does not hide a terminal left in the wrong state.
  EXPECT_EQ(session_->WaitExit(timeoutMs), status) << session_->ScreenText();
  ExpectModesBack();
  EXPECT_TRUE(session_->Cursor().visible);
  EXPECT_EQ(session_->Cursor().shape, CursorInfo::Shape::kBlock)
      << "the shape the terminal had at start";
}

void E2eTest::ExpectCursorAt(int row, int column) {
  // Reads the cursor once without waiting, so the caller must first have waited for the screen it
  // means to check.
  const CursorInfo cursor = session_->Cursor();
  EXPECT_EQ(cursor.row, row) << session_->ScreenText();
  EXPECT_EQ(cursor.column, column) << session_->ScreenText();
}

}  // namespace tolvan
