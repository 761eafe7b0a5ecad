// The dciodvfy helper of the tests: a verdict the peer did not give (missing
// tool, an abort, a crash, an exit status its output does not explain) fails
// the test that asked; errors and warnings of a verdict are kept apart.
#include "testsupport/dciodvfy.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// A dciodvfy of the test's making, first on the PATH while the object lives.
class CFakeDciodvfy {
public:
    explicit CFakeDciodvfy(const std::string& script) {
        if (!script.empty()) {
            const std::string tool = m_dir / "dciodvfy";
            NTest::WriteFile(tool, "#!/bin/sh\n" + script + "\n");
            ::chmod(tool.c_str(), 0755);
        }
        const char* path = std::getenv("PATH");
        m_path = path ? path : "";
        // Without a script no dciodvfy is found: the PATH holds only the
        // folder and where sh's own tools lie.
        const std::string search = script.empty() ? m_dir.Path() : m_dir.Path() + ":" + m_path;
        ::setenv("PATH", search.c_str(), 1);
    }
    ~CFakeDciodvfy() { ::setenv("PATH", m_path.c_str(), 1); }

private:
    NTest::CTempDir m_dir;
    std::string m_path;
};

TEST(DciodvfyPeer, NoVerdictFailsTheTest) {
    {
        CFakeDciodvfy fake("echo 'Abort - File open for read failed - \"$1\"'; exit 1");
        EXPECT_NONFATAL_FAILURE(NTest::Dciodvfy("/no/such.dcm"), "dciodvfy gave no verdict");
    }
    {
        CFakeDciodvfy fake("kill -ABRT $$");
        EXPECT_NONFATAL_FAILURE(NTest::Dciodvfy("/no/such.dcm"), "dciodvfy gave no verdict");
    }
    {
        CFakeDciodvfy fake("echo 'Warning - something'; exit 1");
        EXPECT_NONFATAL_FAILURE(NTest::Dciodvfy("/no/such.dcm"), "dciodvfy gave no verdict");
    }
    {
        CFakeDciodvfy fake("");
        EXPECT_NONFATAL_FAILURE(NTest::Dciodvfy("/no/such.dcm"), "dciodvfy is not installed");
    }
}

TEST(DciodvfyPeer, AVerdictKeepsErrorsAndWarningsApart) {
    const struct {
        const char* script;
        std::size_t errors, warnings;
    } cases[] = {
        {"echo 'Error - Missing attribute'; echo 'Warning - Dubious'; echo 'CTImage'; exit 1", 1, 1},
        // Errors of conditions leave dciodvfy's status at 0.
        {"echo 'Error - Attribute present when condition unsatisfied'; exit 0", 1, 0},
        {"echo 'Warning - Dubious'; exit 0", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        CFakeDciodvfy fake(c.script);
        const NTest::SIodVerdict verdict = NTest::Dciodvfy("/no/such.dcm");
        EXPECT_EQ(verdict.outcome, NTest::SIodVerdict::judged);
        EXPECT_EQ(verdict.errors.size(), c.errors);
        EXPECT_EQ(verdict.warnings.size(), c.warnings);
    }
}

} // namespace
