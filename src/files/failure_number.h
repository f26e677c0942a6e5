// For tests: the number of the failure an operation raises.
#ifndef TOLVAN_FILES_FAILURE_NUMBER_H_
#define TOLVAN_FILES_FAILURE_NUMBER_H_

#include "files/failure.h"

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

#endif  // TOLVAN_FILES_FAILURE_NUMBER_H_
