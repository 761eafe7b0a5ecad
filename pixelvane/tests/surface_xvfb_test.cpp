// Surfaces of windows on a real X display of two RandR monitors (Xvfb, see
// platform/tests/xvfb_monitors.sh): on either monitor a colour picture
// takes the true-colour mode and its drawing context has the monitor's
// depth; grey pictures take the palette mode on screen, static grey off it.
#include "monitor_fixture.h"

#include "modelcore/image.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surfacegdi.h"
#include "platform/ui/dc.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wnd.h"
#include "testsupport/uipump.h"

#include "doubles.h"
#include "pixeltest.h"

#include <gtest/gtest.h>

namespace {

class SurfacesOnX : public NTest::CMonitorTest {
protected:
    void SetUp() override {
        NTest::CMonitorTest::SetUp();
        CCtlMonitorSystem::SetMonitorProvider(nullptr);
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
    }
    void TearDown() override {
        for (CWnd* wnd : NUi::GetTopLevelWindows()) wnd->DestroyWindow();
        Reset();
        NUi::RemoveQtBackend();
        NTest::CMonitorTest::TearDown();
    }
    CWinApp m_app{L"Lumivue surfaces on X"};
};

TEST_F(SurfacesOnX, EachMonitorTakesTheTrueColourMode) {
    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    ASSERT_EQ(system->GetMonitorCount(), 2);
    auto image = NTest::GreyImage({0, 255, 255, 0}, 8, false, PI_MONOCHROME2, nullptr, 2);
    for (int i = 0; i < 2; ++i) {
        CCtlMonitor& monitor = system->GetMonitor(i);
        SCOPED_TRACE(i);
        CRect place(monitor.GetRect().TopLeft(), CSize(300, 200));
        place.OffsetRect(100, 100);
        CWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, WC_WND, L"Surface", WS_POPUP | WS_VISIBLE, place, nullptr, 0));
        ASSERT_TRUE(NTest::PumpUntil(m_app, [&] { return wnd.IsWindowVisible(); }, 15));
        ASSERT_EQ(&system->GetMonitorForWindow(&wnd), &monitor);
        EXPECT_EQ(CVSurface::DetermineDisplayMode(&wnd, true, true), eDisplayColor);
        EXPECT_EQ(CVSurface::DetermineDisplayMode(&wnd, false, true), eDisplayPalette);
        EXPECT_EQ(CVSurface::DetermineDisplayMode(&wnd, false, false), eDisplayStaticGray);

        CVSurfaceGDI surface(&wnd, CVSurface::DetermineDisplayMode(&wnd, true, true));
        ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
        ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, loader.get()));
        ASSERT_TRUE(surface.DrawImage(context.get(), CSize(300, 200), 1.0)) << surface.GetDrawingErrorText().ToUtf8();
        EXPECT_TRUE(surface.GetDrawingErrorText().IsEmpty()) << surface.GetDrawingErrorText().ToUtf8();
        CDC* dc = surface.GetDC();
        ASSERT_TRUE(dc);
        EXPECT_EQ(dc->GetDeviceCaps(BITSPIXEL), monitor.GetPixelDepth());
        EXPECT_EQ(dc->GetDeviceCaps(HORZRES), monitor.GetRect().Width());
        surface.ReleaseDC(dc);
        CClientDC client(&wnd);
        surface.Update(&client);
        surface.ReleaseImageContext();
    }
}

} // namespace
