// The fixed values that several layers of a run share.
#ifndef TOLVAN_BASE_RUN_CONSTANTS_H_
#define TOLVAN_BASE_RUN_CONSTANTS_H_

#include <chrono>

namespace tolvan {

/// The half-second pause before the last key wait of a break and of an
/// unhandled failure, so that a key already on its way is not taken for the
/// answer to "Hit any key to return to system".
inline constexpr std::chrono::milliseconds kPause{500};

}  // namespace tolvan

#endif  // TOLVAN_BASE_RUN_CONSTANTS_H_
