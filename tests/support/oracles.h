// Tests against external programs that serve as independent oracles (srec_cat and others). CI
// installs them, so a missing one fails its tests instead of letting them pass unseen; a developer
// without them may set VANTOR_ALLOW_MISSING_ORACLES=1 to skip those tests instead.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace vantor::test {

// True when the environment variable VANTOR_ALLOW_MISSING_ORACLES is exactly "1".
bool MissingOraclesAllowed();

// Whether path names a file this process may run.
bool IsExecutable(const std::string& path);

}  // namespace vantor::test

// In SetUp or a test body: when installed is false, fails the test naming what is missing and
// where it comes from, or skips it when missing oracles are allowed.
#define VANTOR_REQUIRE_ORACLE(installed, what)                                                                         \
    do {                                                                                                               \
        if (!(installed)) {                                                                                            \
            if (::vantor::test::MissingOraclesAllowed()) {                                                             \
                GTEST_SKIP() << (what) << " is missing; skipped as VANTOR_ALLOW_MISSING_ORACLES=1 allows";             \
            } else {                                                                                                   \
                FAIL() << (what) << " is missing: install it (scripts/setup-debian.sh), or set "                       \
                       << "VANTOR_ALLOW_MISSING_ORACLES=1 to skip the tests that need it";                             \
            }                                                                                                          \
        }                                                                                                              \
    } while (false)
