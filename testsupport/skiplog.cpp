// Every test program names the tests it skipped in the file that the
// environment's LV_SKIP_LOG names, a line each: "<suite>.<test>", a tab, and
// the first line of the reason. test.sh lists them after its run and fails
// on a skip that scripts/allowed_skips.txt does not allow, since CTest counts
// a suite with a skipped test as passed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

namespace {

class CSkipLog : public testing::EmptyTestEventListener {
public:
    explicit CSkipLog(std::string path) : m_path(std::move(path)) {}

    void OnTestEnd(const testing::TestInfo& info) override {
        const testing::TestResult* result = info.result();
        if (!result || !result->Skipped()) return;
        std::string reason;
        for (int i = 0; i < result->total_part_count(); ++i) {
            const testing::TestPartResult& part = result->GetTestPartResult(i);
            if (part.skipped()) {
                reason = part.message();
                break;
            }
        }
        reason = reason.substr(0, std::min(reason.find('\n'), std::size_t{300}));
        for (char& c : reason)
            if (c == '\t') c = ' ';
        const std::string line = std::string(info.test_suite_name()) + "." + info.name() + "\t" + reason + "\n";
        // Appended in one write: the programs of a run write side by side.
        std::ofstream out(m_path, std::ios::app | std::ios::binary);
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }

private:
    std::string m_path;
};

// Installed before main, once per program, ahead of GoogleTest's own main.
[[maybe_unused]] const bool g_installed = [] {
    const char* path = std::getenv("LV_SKIP_LOG");
    if (path && *path) testing::UnitTest::GetInstance()->listeners().Append(new CSkipLog(path));
    return true;
}();

} // namespace
