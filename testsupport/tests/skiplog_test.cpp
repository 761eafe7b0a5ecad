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

// The run's check of a skip log (test.sh's last step) against an allowed
// list of the given text: its exit status, its report in out.
int CheckSkips(const NTest::CTempDir& dir, const std::string& log, const std::string& allowed, std::string* out) {
    NTest::WriteFile(dir / "allowed.txt", allowed);
    return NTest::Run("bash '" + std::string(LV_SOURCE_DIR) + "/scripts/skipped_tests.sh' '" + log + "' '" +
                          dir / "allowed.txt" + "' 2>&1",
                      out);
}

constexpr const char* kNoneAllowed = "# Nothing may skip.\nOther.Test  another test\n";

// A test that skips is written to LV_SKIP_LOG, and the run's check of that
// file fails on a skip its allowed list does not name and passes once the
// list names it.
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

    EXPECT_EQ(CheckSkips(dir, log, kNoneAllowed, &out), 1) << out;
    EXPECT_NE(out.find("SkipLogChild.SkipsWhenAsked: asked to skip"), std::string::npos) << out;
    EXPECT_NE(out.find("not allowed"), std::string::npos) << out;

    EXPECT_EQ(CheckSkips(dir, log, "SkipLogChild.*  the child half of SkipLog's test\n", &out), 0) << out;
    EXPECT_NE(out.find("SkipLogChild.SkipsWhenAsked: asked to skip"), std::string::npos) << out;

    // A run without skips says so.
    NTest::WriteFile(log, "");
    EXPECT_EQ(CheckSkips(dir, log, kNoneAllowed, &out), 0) << out;
}

// A test that CTest itself skips (a script that exits with its
// SKIP_RETURN_CODE, 77, as the scripts do that cannot check here) and a
// disabled one reach the log through scripts/run_ctest.sh, which test.sh
// runs ctest with, the last line the script wrote as the reason; ctest's own
// exit status is kept.
TEST(SkipLog, ATestCTestSkipsByItsReturnCodeIsLoggedToo) {
    NTest::CTempDir dir;
    NTest::WriteFile(dir / "CMakeLists.txt",
                     "cmake_minimum_required(VERSION 3.20)\nproject(skips NONE)\nenable_testing()\n"
                     "add_test(NAME demo.Skips COMMAND sh -c \"echo starting; echo 'cannot\tcheck here'; exit 77\")\n"
                     "set_tests_properties(demo.Skips PROPERTIES SKIP_RETURN_CODE 77)\n"
                     "add_test(NAME demo.Off COMMAND true)\n"
                     "set_tests_properties(demo.Off PROPERTIES DISABLED TRUE)\n"
                     "add_test(NAME demo.Runs COMMAND true)\n"
                     "add_test(NAME fails.Always COMMAND false)\n");
    std::string out;
    ASSERT_EQ(NTest::Run("cmake -S '" + dir.Path() + "' -B '" + dir / "build" + "' 2>&1", &out), 0) << out;
    const std::string log = dir / "skipped.txt";
    const std::string runCtest = "LV_SKIP_LOG='" + log + "' bash '" + std::string(LV_SOURCE_DIR) +
                                 "/scripts/run_ctest.sh' --test-dir '" + dir / "build" + "' ";
    EXPECT_EQ(NTest::Run(runCtest + "-E fails 2>&1", &out), 0) << out;
    EXPECT_EQ(NTest::ReadFile(log), "demo.Skips\tcannot check here\ndemo.Off\tdisabled (its DISABLED test property)\n");

    EXPECT_EQ(CheckSkips(dir, log, kNoneAllowed, &out), 1) << out;
    EXPECT_NE(out.find("demo.Skips: cannot check here -- not allowed"), std::string::npos) << out;
    EXPECT_EQ(CheckSkips(dir, log, "demo.*  the demonstration's own\n", &out), 0) << out;

    // A failing test still fails the run.
    NTest::WriteFile(log, "");
    EXPECT_NE(NTest::Run(runCtest + "-R fails 2>&1", &out), 0) << out;
    EXPECT_EQ(NTest::ReadFile(log), "");
}

} // namespace
