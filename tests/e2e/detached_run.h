// A run of the program with no terminal at all: a new session, standard
// input from a file, standard output and error into files.
#ifndef TOLVAN_TESTS_E2E_DETACHED_RUN_H_
#define TOLVAN_TESTS_E2E_DETACHED_RUN_H_

#include <optional>
#include <string>
#include <vector>

namespace tolvan {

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
};

/// Runs the built program with drive F: on the bundled sample in `folder`
/// (its drive C:), the answers in `folder`/answers.txt and the output in
/// log.txt and err.txt there (or as `options` names them). A run still
/// going after five seconds is killed. The status is the exit status, or
/// 128 + the signal that ended it.
Detached RunDetached(const std::string& folder, const DetachedOptions& options);

}  // namespace tolvan

#endif  // TOLVAN_TESTS_E2E_DETACHED_RUN_H_
