// Test support: the Qt backend installed off screen for a whole test
// program, for the tests that draw or lay out text.
#pragma once

#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace NTest {

class CQtEnvironment : public testing::Environment {
public:
    explicit CQtEnvironment(const char* name) : m_name(name) {}
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string runtime = std::filesystem::temp_directory_path() / ("lv-" + m_name + "-runtime");
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
        m_app = new CWinApp(CString::FromUtf8(m_name));
        ASSERT_TRUE(NUi::InstallQtBackend(m_app));
    }
    void TearDown() override {
        NUi::RemoveQtBackend();
        delete m_app;
    }

private:
    std::string m_name;
    CWinApp* m_app = nullptr;
};

} // namespace NTest
