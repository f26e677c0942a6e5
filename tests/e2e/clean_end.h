// The check of a run's end that the end-to-end tests share.
#ifndef TOLVAN_TESTS_E2E_CLEAN_END_H_
#define TOLVAN_TESTS_E2E_CLEAN_END_H_

#include <string>

#include <gtest/gtest.h>

#include "pty_session.h"

namespace tolvan {

/// The program ended with `status` and left the terminal as it found it:
/// its modes put back and the cursor shown.
inline void ExpectCleanEnd(PtySession& session, const ExitResult& status,
                           int timeoutMs = PtySession::kTimeoutMs) {
  EXPECT_EQ(session.WaitExit(timeoutMs), status) << session.ScreenText();
  std::string difference;
  EXPECT_TRUE(session.TermiosRestored(&difference)) << difference;
  EXPECT_TRUE(session.Cursor().visible);
}

}  // namespace tolvan

#endif  // TOLVAN_TESTS_E2E_CLEAN_END_H_
