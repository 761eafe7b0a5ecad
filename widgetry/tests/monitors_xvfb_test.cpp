// The monitor system on a real X display of two RandR monitors of different
// sizes and resolutions (Xvfb, see platform/tests/xvfb_monitors.sh): the
// default layout takes both, device capabilities and the fallback pixel
// spacing follow each screen's physical size, and a monitor removed and
// added again with xrandr rebuilds the system, moves a frame off it and back
// and tells the windows.
#include "monitor_fixture.h"

#include "platform/ui/dc.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wnd.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"

#include <gtest/gtest.h>

#include <functional>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

const CRect kLeft(0, 0, 1280, 1024);
const CRect kRight(1280, 0, 3200, 1200);

class CDisplayProbe : public CWnd {
public:
    int displayChanges = 0;
    LPARAM lastSize = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_DISPLAYCHANGE) {
            ++displayChanges;
            lastSize = lParam;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class MonitorsOnX : public NTest::CMonitorTest {
protected:
    void SetUp() override {
        NTest::CMonitorTest::SetUp();
        CCtlMonitorSystem::SetMonitorProvider(nullptr); // the window layer's screens
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
    }
    void TearDown() override {
        for (CWnd* wnd : NUi::GetTopLevelWindows()) wnd->DestroyWindow();
        Reset();
        NUi::RemoveQtBackend();
        NTest::CMonitorTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done, double seconds = 15) { return NTest::PumpUntil(m_app, done, seconds); }
    static void Xrandr(const std::string& args) {
        std::string out;
        ASSERT_EQ(NTest::Run("xrandr " + args + " 2>&1", &out), 0) << out;
    }
    static CRect RectOf(CWnd& wnd) {
        CRect r;
        wnd.GetWindowRect(&r);
        return r;
    }

    CWinApp m_app{L"Lumivue monitors on X"};
};

TEST_F(MonitorsOnX, MonitorsOfDifferentSizesMakeTheDefaultLayoutWithTheirOwnResolutions) {
    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    ASSERT_EQ(system->GetMonitorCount(), 2);
    EXPECT_FALSE(system->IsForcedToSingleMonitor());
    EXPECT_EQ(system->GetMonitor(0).GetRect(), kLeft);
    EXPECT_EQ(system->GetMonitor(1).GetRect(), kRight);

    struct Case {
        CRect place;
        int dpi, widthMm, heightMm;
    } cases[] = {{CRect(100, 100, 500, 400), 96, 339, 271}, {CRect(1500, 100, 1900, 400), 150, 325, 203}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        CWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, WC_WND, L"Resolution probe", WS_POPUP | WS_VISIBLE, c.place, nullptr, 0));
        CClientDC dc(&wnd);
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), c.dpi);
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), c.dpi);
        EXPECT_EQ(dc.GetDeviceCaps(HORZSIZE), c.widthMm);
        EXPECT_EQ(dc.GetDeviceCaps(VERTSIZE), c.heightMm);
        CCtlMonitor& monitor = system->GetMonitorForWindow(&wnd);
        double x = 0, y = 0;
        EXPECT_FALSE(monitor.GetPixelSpacing(&x, &y)) << "not calibrated";
        EXPECT_NEAR(x, 25.4 / c.dpi, 0.002);
        EXPECT_NEAR(y, 25.4 / c.dpi, 0.002);
        wnd.DestroyWindow();
    }
}

TEST_F(MonitorsOnX, AMonitorRemovedAndAddedAgainMovesItsFrameOffAndBack) {
    ASSERT_EQ(CCtlMonitorSystem::Instance()->GetMonitorCount(), 2);
    CDisplayProbe left, right;
    const CRect onLeft(200, 150, 600, 450), onRight(1600, 200, 2200, 700);
    ASSERT_TRUE(left.CreateEx(0, WC_WND, L"Left frame", WS_POPUP | WS_VISIBLE, onLeft, nullptr, 0));
    ASSERT_TRUE(right.CreateEx(0, WC_WND, L"Right frame", WS_POPUP | WS_VISIBLE, onRight, nullptr, 0));
    Pump([] { return false; }, 0.5);

    Xrandr("--delmonitor RIGHT");
    ASSERT_TRUE(Pump([&] { return right.displayChanges > 0 && left.displayChanges > 0; }))
        << "no WM_DISPLAYCHANGE after a monitor went";
    EXPECT_TRUE(kLeft.PtInRect(RectOf(right).CenterPoint())) << "the frame stayed on the removed monitor";
    EXPECT_EQ(RectOf(right).Size(), onRight.Size());
    EXPECT_EQ(RectOf(left), onLeft) << "a frame on a remaining monitor moved";
    EXPECT_EQ(CCtlMonitorSystem::Instance()->GetMonitorCount(), 1);
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(right.lastSize)), 1280);

    const int before = right.displayChanges;
    Xrandr("--setmonitor RIGHT 1920/325x1200/203+1280+0 none");
    ASSERT_TRUE(Pump([&] { return right.displayChanges > before; })) << "no WM_DISPLAYCHANGE after a monitor came";
    EXPECT_EQ(RectOf(right), onRight) << "the frame did not go back to its monitor";
    EXPECT_EQ(CCtlMonitorSystem::Instance()->GetMonitorCount(), 2);
    EXPECT_EQ(CCtlMonitorSystem::Instance()->GetMonitorAt(onRight.CenterPoint()).GetRect(), kRight);
}

TEST_F(MonitorsOnX, MonitorContextsAnswerWhatXrandrReports) {
    // " 0: +*LEFT 1280/339x1024/271+0+0  screen" per monitor, and the root
    // window's depth from xdpyinfo.
    std::string monitors, info;
    ASSERT_EQ(NTest::Run("xrandr --listmonitors 2>&1", &monitors), 0) << monitors;
    ASSERT_EQ(NTest::Run("xdpyinfo 2>&1 | grep 'depth of root window'", &info), 0)
        << "xdpyinfo (x11-utils) is needed: " << info;
    int depth = 0;
    ASSERT_EQ(std::sscanf(info.c_str(), " depth of root window: %d", &depth), 1) << info;
    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    ASSERT_EQ(system->GetAdapterCount(), 2);
    int seen = 0;
    std::istringstream lines(monitors);
    for (std::string line; std::getline(lines, line);) {
        int w = 0, h = 0, x = 0, y = 0, wmm = 0, hmm = 0;
        const auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        const auto start = line.find_last_of(' ', slash) + 1;
        ASSERT_EQ(std::sscanf(line.c_str() + start, "%d/%dx%d/%d+%d+%d", &w, &wmm, &h, &hmm, &x, &y), 6) << line;
        SCOPED_TRACE(line);
        const int adapter = system->GetMonitorAt(CPoint(x + w / 2, y + h / 2)).GetAdapterNr();
        CDC dc;
        ASSERT_TRUE(system->CreateMonitorDC(&dc, adapter));
        EXPECT_EQ(dc.GetDeviceCaps(HORZRES), w);
        EXPECT_EQ(dc.GetDeviceCaps(VERTRES), h);
        EXPECT_EQ(dc.GetDeviceCaps(HORZSIZE), wmm);
        EXPECT_EQ(dc.GetDeviceCaps(BITSPIXEL), depth);
        ++seen;
    }
    EXPECT_EQ(seen, 2) << monitors;
}

} // namespace
