// Where the end-to-end tests find the built program, the bundled sample and
// the sample's expected import file.
#ifndef TOLVAN_TESTS_E2E_PROGRAM_PATHS_H_
#define TOLVAN_TESTS_E2E_PROGRAM_PATHS_H_

#include <filesystem>
#include <string>

#include "kit/temp_folder.h"

namespace tolvan {

inline constexpr char kProgram[] = TOLVAN_BINARY_DIR "/tolvan";
inline constexpr char kSampleDir[] = TOLVAN_SAMPLE_DIR;
inline constexpr char kExpectedSample[] = TOLVAN_FIXTURE_DIR "/run/sample.DIR";
/// The transcript of the sample's run with every default, without a terminal.
inline constexpr char kExpectedTranscript[] = TOLVAN_FIXTURE_DIR "/run/sample.transcript";

/// The bundled sample's index, its bytes.
inline std::string SampleIndex() {
  return FileBytes(std::filesystem::path(kSampleDir) / "00_Index.txt");
}

}  // namespace tolvan

#endif  // TOLVAN_TESTS_E2E_PROGRAM_PATHS_H_
