// The data root from LUMIVUE_ROOT: a relative value is taken against the
// folder the program started in, the same for the data folders and the
// pipes' sockets, never the user's own data root instead.
#include "platform/folders.h"
#include "platform/pipe.h"
#include "testsupport/compiledlocale.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Cwd() {
    std::vector<char> buf(4096);
    return ::getcwd(buf.data(), buf.size()) ? std::string(buf.data()) : std::string();
}

TEST(DataRootVariable, RelativeAndAbsoluteValuesGiveOneAbsoluteRootEverywhere) {
    const std::string here = Cwd();
    ASSERT_FALSE(here.empty());
    const std::string parent = here.substr(0, here.rfind('/'));
    struct SCase {
        const char* value;
        std::string root;
    };
    const std::vector<SCase> cases = {
        {"lvroot", here + "/lvroot"},
        {"./lvroot/", here + "/lvroot"},
        {"a/./b//c/", here + "/a/b/c"},
        {"../lvroot", parent + "/lvroot"},
        {"/tmp/lvroot/", "/tmp/lvroot"},
        {"/tmp/x/../lvroot", "/tmp/lvroot"},
    };
    for (const auto& c : cases) {
        NTest::CScopedEnv env;
        env.Set("LUMIVUE_ROOT", c.value);
        EXPECT_EQ(NPlat::LumivueRootVariable(), c.root) << c.value;
        EXPECT_EQ(NPlat::DataRootDir().ToUtf8(), c.root) << c.value;
        EXPECT_EQ(NPlat::UserConfigDir().ToUtf8(), c.root + "/user") << c.value;
        EXPECT_EQ(NPlat::MachineRegistryFile().ToUtf8(), c.root + "/registry/machine.db") << c.value;
        EXPECT_EQ(CFilePipe::RuntimeDir().ToUtf8(), c.root + "/run") << c.value;
    }
}

TEST(DataRootVariable, UnsetOrEmptyGivesTheUsersDataRoot) {
    NTest::CScopedEnv env;
    env.Set("XDG_DATA_HOME", "/tmp/lvdata");
    env.Set("LUMIVUE_ROOT", "");
    EXPECT_EQ(NPlat::LumivueRootVariable(), "");
    EXPECT_EQ(NPlat::DataRootDir().ToUtf8(), "/tmp/lvdata/lumivue");
}

} // namespace
