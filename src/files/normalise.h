// File name normalisation: a typed name made into the full name that is
// opened and compared.
#ifndef TOLVAN_FILES_NORMALISE_H_
#define TOLVAN_FILES_NORMALISE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "files/host.h"

namespace tolvan {

/// The longest normalised name, drive letter and colon included.
inline constexpr std::size_t kMaxNormalisedName = 129;

/// The name with its drive and the drive's current directory made explicit,
/// a-z upper-cased, "." and ".." resolved and every component cut to eight
/// bytes, a dot and three. Separators stay as typed. Raises 52 for an empty
/// name, 68 for a drive that does not exist or whose current directory
/// cannot be obtained, 64 for a bad component or a result above 129 bytes.
/// Looks at no file.
std::string NormaliseName(std::string_view name, const DriveInfo& drives);

/// Whether two normalised names name the same file (backslash and slash
/// count alike).
bool SameName(std::string_view a, std::string_view b);

/// Whether `c` separates the components of a name: backslash or slash.
constexpr bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace tolvan

#endif  // TOLVAN_FILES_NORMALISE_H_
