// Test support: desktops on a real X display (Xvfb): the window layer's Qt
// backend over the display's own screens while a test runs, and after it
// the desktop closed, its windows gone and the backend removed; grabs of
// screen rectangles with ImageMagick's import.
#pragma once

#include "desk_fixture.h"

#include "platform/ui/qtbackend.h"
#include "testsupport/shotcompare.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"
#include "widgetry/monitorsystem.h"

#include <cstdlib>
#include <functional>
#include <string>

namespace NTest {

class CDeskOnXTest : public CDeskTest {
protected:
    // Once the monitor groups are stored: the display's screens and the backend.
    void StartOnX() {
        CCtlMonitorSystem::SetMonitorProvider(nullptr);
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
    }
    void TearDown() override {
        if (m_desk) m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        Pump([] { return false; }, 0.2);
        DestroyTopLevelWindows();
        CUIMonitorMgr::ResetForTesting();
        NUi::RemoveQtBackend();
        CDeskTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done, double seconds = 15) { return PumpUntil(m_app, done, seconds); }
    // The screen rectangle as "<LV_XVFB_OUT>/<name>.png", once two grabs
    // agree (or at once, when an earlier grab of the same moment settled).
    std::string GrabRect(const CRect& r, const std::string& name, bool settle = true) {
        const char* out = std::getenv("LV_XVFB_OUT");
        const std::string file = std::string(out ? out : ".") + "/" + name + ".png";
        NTest::GrabSettled(r, file, [this] { Pump([] { return false; }, 0.2); }, settle ? 50 : 1);
        return file;
    }

    // The pixels of the grab that differ by more than 10% from the committed
    // picture, or -1 with the reason in *why; LV_UPDATE_REFERENCE=1 makes the
    // grab the picture.
    static long PixelsApart(const std::string& grab, const std::string& committed, std::string* why) {
        if (const char* update = std::getenv("LV_UPDATE_REFERENCE"); update && std::string(update) == "1")
            return NTest::Run("cp '" + grab + "' '" + committed + "'") == 0 ? 0 : -1;
        return NTest::PixelsApart(grab, committed, why);
    }

    CTestDeskTop* m_desk = nullptr;
};

} // namespace NTest
