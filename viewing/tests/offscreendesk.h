// Test support: the viewer's tests on Qt's offscreen platform, with one
// screen and the viewer's machine key.
#pragma once

#include "desk_fixture.h"

#include "basecraft/guserinfo.h"
#include "platform/ui/qtbackend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace NViewTest {

// Gives its tests a Qt backend on the offscreen platform with a single screen of 1280 by 1024, the
// platform being chosen in the environment before the backend is installed.
class COffscreenViewerTest : public NTest::CDeskTest {
protected:
    static void SetUpTestSuite() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string runtime = std::filesystem::temp_directory_path() / "lv-viewing-qt-runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        // The 0 keeps a directory the environment already names, whereas the platform above is
        // overwritten.
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
        CGUserInfo::Instance()->SetLanguage(L"en-us");
    }
    void SetUp() override {
        CDeskTest::SetUp();
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        UseScreens({CRect(0, 0, 1280, 1024)});
        MachineKey(L"Modules\\Viewing");
    }
    // Undone in reverse: the backend goes before the desk beneath it.
    void TearDown() override {
        NUi::RemoveQtBackend();
        CDeskTest::TearDown();
    }
};

} // namespace NViewTest
