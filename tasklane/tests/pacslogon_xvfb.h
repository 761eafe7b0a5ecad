// Test support for the PACS log-on form (template 140) on a real X display
// (Xvfb): credentials remembered for the Windows user, real clicks by
// xdotool, grabs of a window once they settle, and a comparison with a
// committed picture (ImageMagick's compare: pixels more than 10% apart).
// LV_UPDATE_REFERENCE=1 makes the grabs the pictures.
#pragma once

#include "qt_dialog_fixture.h"

#include "basecraft/gkey.h"
#include "basecraft/registry.h"
#include "basecraft/security.h"
#include "testsupport/shotcompare.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace NTaskLaneTest {

class CPacsLogonXvfbTest : public NTest::CQtDialogTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool import compare >/dev/null"), 0)
            << "xdotool and ImageMagick are needed: scripts/deps.sh installs them";
    }
    void TearDown() override {
        m_timer.stop();
        NTest::CQtDialogTest::TearDown();
    }

    // Remembered credentials: the dialog opens filled in, the focus on Login.
    static void Remember(const CString& user, const CString& password) {
        CGRegKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, CGKey::GetKeyPrefix(), KEY_ALL_ACCESS, true));
        RG<unsigned char> sealed;
        ASSERT_TRUE(CGSecurity::EncryptData(password, &sealed,
                                            CBitMaskT<CGSecurity::EEncrypt>(CGSecurity::ENCRYPT_UI_FORBIDDEN)));
        key.SetValue(L"StoreUnPw", true);
        key.SetValue(L"PACSUsername", user);
        key.SetValue(L"PACSPassword", sealed, REG_BINARY);
    }
    static void Click(CWnd* wnd) {
        CRect r;
        wnd->GetWindowRect(&r);
        const CPoint c = r.CenterPoint();
        NTest::Run("xdotool mousemove --sync " + std::to_string(c.x) + " " + std::to_string(c.y) + " click 1");
    }
    // One grab of the window per call; true once two grabs in a row agree, the last one in file.
    bool GrabSettled(CWnd* wnd, const std::string& file) {
        CRect r;
        wnd->GetWindowRect(&r);
        const std::string import = "import -window root -crop " + std::to_string(r.Width()) + "x" +
                                   std::to_string(r.Height()) + "+" + std::to_string(r.left) + "+" +
                                   std::to_string(r.top) + " +repage ";
        if (NTest::Run(import + "'" + file + ".next.png' 2>&1") != 0) return false;
        const bool settled = m_grabs++ > 0 && NTest::PixelsApart(file + ".next.png", file, nullptr, "0") == 0;
        NTest::Run("mv '" + file + ".next.png' '" + file + "'");
        if (settled) m_grabs = 0;
        return settled;
    }
    // The grab beside TaskLane's committed picture of that name.
    static void ExpectLikeCommitted(const std::string& file, const std::string& name) {
        const std::string committed = std::string(LV_TASKLANE_SHOTS) + "/" + name;
        const char* update = std::getenv("LV_UPDATE_REFERENCE");
        if (update && std::string(update) == "1") NTest::Run("cp '" + file + "' '" + committed + "'");
        EXPECT_TRUE(NTest::ShotWithin(file, committed, 40));
    }

    int m_grabs = 0;
};

} // namespace NTaskLaneTest
