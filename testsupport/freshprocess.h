// Runs a test's body in a fresh run of the test program, for state that a
// process sets up once (a VM, a generator, a log stream configured at first
// use) whichever test ran before in this process.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace NTest {

// The body's failures fail the test; they are printed by the fresh run. The
// fresh run repeats the fixture's set-up, then runs only the body.
template <class F>
void InFreshProcess(F body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            std::fflush(stdout);
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace NTest
