// What the end-to-end tests share: where the built program, the console
// driver and the sample are, the texts, rows and counts of a run's dialogue,
// the answers piped in, a run with no terminal at all, and the fixture that
// starts a run in a pseudo-terminal, answers it, and checks how it ended.
#ifndef TOLVAN_TESTS_E2E_E2E_FIXTURE_H_
#define TOLVAN_TESTS_E2E_E2E_FIXTURE_H_

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/temp_folder.h"
#include "pty_session.h"

namespace tolvan {

// --- Paths ------------------------------------------------------------------

inline constexpr char kProgram[] = TOLVAN_BINARY_DIR "/tolvan";
/// Runs one console scenario by its name, wired as the program is.
inline constexpr char kDriver[] = TOLVAN_BINARY_DIR "/console_driver";
inline constexpr char kSampleDir[] = TOLVAN_SAMPLE_DIR;
/// The sample's expected import file.
inline constexpr char kExpectedSample[] = TOLVAN_FIXTURE_DIR "/run/sample.DIR";
/// The transcript of the sample's run with every default, without a terminal.
inline constexpr char kExpectedTranscript[] = TOLVAN_FIXTURE_DIR "/run/sample.transcript";

/// The bundled sample's index, its bytes.
std::string SampleIndex();
/// Writes the sample's index 300 times over to `index`: a conversion of
/// about 800 KB, longer than any pipe holds.
void PutLongIndex(const std::filesystem::path& index);

// --- Time -------------------------------------------------------------------

/// The bound of every wait for an event.
inline constexpr int kTimeoutMs = PtySession::kTimeoutMs;
/// How soon a run takes a signal that ends or wakes it: "at once".
inline constexpr std::chrono::milliseconds kAtOnce{500};

// --- The dialogue -----------------------------------------------------------

inline constexpr char kPause[] = "Press <Return> when ready...";
inline constexpr int kTitlePauseRow = 19;
inline constexpr int kReportPauseRow = 22;
inline constexpr char kTitle[] = "TOLVAN V1.0b";
inline constexpr char kBreakPause[] = "Hit any key to return to system";
inline constexpr char kSmallWindowNotice[] = "tolvan needs a window of at least 80x24";
/// The progress row before the first line of the index is converted.
inline constexpr char kNoLineYet[] = "           Line: 0";
inline constexpr int kQuestions = 11;
/// The answers of a whole run: the title's pause, the questions and the
/// report's pause.
inline constexpr int kWholeRun = kQuestions + 2;

/// The prompt of `question` (1 to kQuestions), "? " included, as the default
/// drive letter `drive` makes it.
std::string Prompt(int question, char drive = 'F');
/// The prompt as a row shows it: without its trailing blank.
std::string PromptShown(int question, char drive = 'F');
inline int QuestionRow(int question) { return 7 + question; }

// --- Answers ----------------------------------------------------------------

/// `count` answers that each take the default, each ended by `end`: "\r\n"
/// as a terminal ends a line typed in cooked mode, "\n" as a file's line,
/// "\r" as a key typed in raw mode. kWholeRun of them answer a whole run.
std::string Returns(int count, std::string_view end = "\r\n");
/// Every answer the default but the output file's name `output`, then the
/// Return after the report or after "Error" and its number.
std::string AnswersWithOutput(const std::string& output);

// --- A run without any terminal ---------------------------------------------

/// How a run without any terminal ended.
struct Detached {
  std::optional<int> status;  // nullopt: still running after the time limit
  std::string out;
  std::string err;
};

struct DetachedOptions {
  /// Standard input's bytes; nullopt: standard input closed.
  std::optional<std::string> input;
  std::string locale = "C.UTF-8";
  /// Standard error on the same file as standard output.
  bool errToOut = false;
  /// The files standard output and error are opened on, by names in the
  /// folder or absolute paths. The bytes of anything but a regular file are
  /// not read back.
  std::string outName = "log.txt";
  std::string errName = "err.txt";
  /// "NAME=value" entries added to the environment.
  std::vector<std::string> env = {};
  /// The command line after the program's name.
  std::vector<std::string> args = {};
  /// Standard output: the file outName, closed, or a file that refuses
  /// every write with EPERM.
  enum class Out { kNamed, kClosed, kSealed } out = Out::kNamed;
};

/// Runs the built program in a session of its own with drive F: on the
/// sample, in `folder` (its drive C:), standard input from
/// `folder`/answers.txt and the output as `options` names it. A run still
/// going after kTimeoutMs is killed. The status is the exit status, or 128 +
/// the signal that ended it.
Detached RunDetached(const std::string& folder, const DetachedOptions& options);

// --- The fixture ------------------------------------------------------------

/// Each test gets a scratch folder with the two folders of a run: cd(),
/// for a drive F: of the test's own, and run(), the working directory (drive
/// C:, where F.DIR is written). session_ is the run in a pseudo-terminal;
/// each Start makes a new one.
class E2eTest : public ::testing::Test {
 protected:
  E2eTest();

  std::filesystem::path cd() const { return folders_.cd(); }
  std::filesystem::path run() const { return folders_.run(); }
  /// The bytes of the file `name` in the working directory.
  std::string RunFile(const std::string& name = "F.DIR") const { return FileBytes(run() / name); }

  /// The options of a run of `argv` in the working directory, with drive F:
  /// on `drive`.
  SessionOptions Options(std::vector<std::string> argv = {kProgram},
                         const std::filesystem::path& drive = kSampleDir) const;
  /// Starts `options` in a new session (the one before, if still running,
  /// is killed).
  bool Start(const SessionOptions& options);
  /// Starts the program, its answers typed or, when given, piped.
  bool StartProgram(std::optional<std::string> piped = std::nullopt,
                    const std::filesystem::path& drive = kSampleDir);

  /// The Return pause waits for its key on `row`, the cursor after it.
  bool WaitForPause(int row = kTitlePauseRow);
  /// The question waits for its answer on its own row, `typed` after its
  /// prompt and the cursor after that.
  bool WaitForQuestion(int question, char drive = 'F', std::string_view typed = "");
  /// Waits for the question, then types `text` and Return.
  void Answer(int question, const std::string& text, char drive = 'F');
  /// Waits for the title's pause and takes it.
  void PassTitle();
  /// Takes the default of questions `first` to `last`.
  void AcceptDefaults(int first = 1, int last = kQuestions);
  /// Takes the title's pause and answers every question: `answers` in order,
  /// Return alone to those not given.
  void TypeAnswers(const std::vector<std::string>& answers = {});
  bool WaitForAnyRow(std::string_view text);
  /// The conversion has begun: the progress row counts past line 0.
  bool WaitForLinesConverted();
  /// Ends the run at the question shown: Ctrl-C, then `key` once the break's
  /// pause is over (keys typed during it are dropped).
  void BreakOut(const std::string& key = "x");

  /// The glyphs of the cells `first` to `last` of `row`, one byte each:
  /// ASCII as itself, a blank cell as ' ', any other glyph '?'.
  std::string Cells(int row, int first, int last) const;

  /// The terminal's modes are those it started with.
  void ExpectModesBack() const;
  /// The program ended with `status` and left the terminal as it found it:
  /// its modes put back and the cursor shown, in the shape it had.
  void ExpectCleanEnd(const ExitResult& status, int timeoutMs = kTimeoutMs);
  void ExpectCleanEnd(int status) { ExpectCleanEnd(ExitResult::Exited(status)); }
  void ExpectCursorAt(int row, int column);

  std::unique_ptr<PtySession> session_ = std::make_unique<PtySession>();

 private:
  const RunFolders folders_;
};

}  // namespace tolvan

#endif  // TOLVAN_TESTS_E2E_E2E_FIXTURE_H_
