#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Skips only in the child process that the test below starts; in a run of
// the whole suite it passes.
TEST(SkipLogChild, SkipsWhenAsked) {
    if (std::getenv("LV_SKIP_LOG_DEMO")) GTEST_SKIP() << "asked to\tskip\nsecond line";
}

// A test that skips is written to LV_SKIP_LOG, and the run's check of that
// file (test.sh's last step) fails on a skip its allowed list does not
// name and passes once the list names it.
TEST(SkipLog, ASkipTheAllowedListDoesNotNameFailsTheRun) {
    NTest::CTempDir dir;
    const std::string log = dir / "skipped.txt";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::string out;
    ASSERT_EQ(NTest::Run("LV_SKIP_LOG_DEMO=1 LV_SKIP_LOG='" + log + "' '" + self +
                             "' --gtest_filter='SkipLogChild.*' 2>&1",
                         &out),
              0)
        << out;
    EXPECT_EQ(NTest::ReadFile(log), "SkipLogChild.SkipsWhenAsked\tasked to skip\n");

    const std::string check = "bash '" + std::string(LV_SOURCE_DIR) + "/scripts/skipped_tests.sh' '" + log + "' '";
    NTest::WriteFile(dir / "none.txt", "# Nothing may skip.\nOther.Test  another test\n");
    EXPECT_EQ(NTest::Run(check + dir / "none.txt" + "' 2>&1", &out), 1) << out;
    EXPECT_NE(out.find("SkipLogChild.SkipsWhenAsked: asked to skip"), std::string::npos) << out;
    EXPECT_NE(out.find("not allowed"), std::string::npos) << out;

    NTest::WriteFile(dir / "allowed.txt", "SkipLogChild.*  the child half of SkipLog's test\n");
    EXPECT_EQ(NTest::Run(check + dir / "allowed.txt" + "' 2>&1", &out), 0) << out;
    EXPECT_NE(out.find("SkipLogChild.SkipsWhenAsked: asked to skip"), std::string::npos) << out;

    // A run without skips says so.
    NTest::WriteFile(log, "");
    EXPECT_EQ(NTest::Run(check + dir / "none.txt" + "' 2>&1", &out), 0) << out;
}

} // namespace
