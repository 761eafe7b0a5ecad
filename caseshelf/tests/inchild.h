// Test support for the study store: a test that runs again in a child
// process, under a user namespace or to be killed, and reports back.
#pragma once

#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace NTest {

// The part of a test that runs in a child process: the value the outer
// part handed down, else empty.
inline std::string Inner() {
    const char* value = std::getenv("LV_CASESHELF_INNER");
    return value ? value : "";
}

// Runs this test again in a child under the shell command prefix (which
// ends by running "$@"); the child sees LV_CASESHELF_INNER = inner. The
// child's exit status; its output goes to output.
inline int RunChild(const std::string& prefix, const std::string& inner, std::string* output) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    return Run(prefix + " env LV_CASESHELF_INNER=" + inner + " " + self + " --gtest_filter=" + test->test_suite_name() +
                   "." + test->name() + " 2>&1",
               output);
}

// As RunChild; passes only when the child ran the test and it passed.
inline void RunInChild(const std::string& prefix, const std::string& inner) {
    std::string output;
    EXPECT_EQ(RunChild(prefix, inner, &output), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

} // namespace NTest
