// What every fuzz target uses to state a property: a broken one reports
// itself and aborts, which the fuzzer keeps as a crash and the replay test
// counts as a failure.
#ifndef TOLVAN_TESTS_FUZZ_FUZZ_CHECK_H_
#define TOLVAN_TESTS_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                                       \
  do {                                                                                    \
    if (!(condition)) {                                                                   \
      std::fprintf(stderr, "%s:%d: property broken: %s (%s)\n", __FILE__, __LINE__, what, \
                   #condition);                                                           \
      std::abort();                                                                       \
    }                                                                                     \
  } while (false)

#endif  // TOLVAN_TESTS_FUZZ_FUZZ_CHECK_H_
