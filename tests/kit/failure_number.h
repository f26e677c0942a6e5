// For tests: the number of the failure an operation raises.
#ifndef TOLVAN_KIT_FAILURE_NUMBER_H_
#define TOLVAN_KIT_FAILURE_NUMBER_H_

#include "base/failure.h"

namespace tolvan {

/// Runs `operation`; the number of the numbered failure it raises, 0 when it
/// raises none.
template <typename Operation>
int FailureNumber(Operation&& operation) {
  try {
    operation();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

}  // namespace tolvan

#endif  // TOLVAN_KIT_FAILURE_NUMBER_H_
