// Surfaces of windows on a real X display of two RandR monitors (Xvfb, see
// platform/tests/xvfb_monitors.sh): on either monitor a colour picture
// takes the true-colour mode and its drawing context has the monitor's
// depth; grey pictures take the palette mode on screen, static grey off it.
// The viewport texts and icons drawn through a surface's context keep to
// the colours drawn (no anti-aliasing) in every depth.
#include "monitor_fixture.h"

#include "modelcore/image.h"
#include "pixelvane/annotviewport.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/imagedata.h"
#include "pixelvane/surfacegdi.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wnd.h"
#include "testsupport/uipump.h"
#include "widgetry/fontinfo.h"

#include "doubles.h"
#include "pixeltest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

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

// A caption drawn over a grey picture, with a light grey icon at the top left:
// the text is white over its black shadow, centred, below the icon's top,
// and no pixel takes a colour in between (what a palette could not show).
TEST_F(SurfacesOnX, ViewportTextsAndIconsKeepToTheColoursDrawn) {
    CImageList icons;
    ASSERT_TRUE(icons.Create(16, 12, ILC_COLOR32, 1, 0));
    CBitmap light;
    ASSERT_TRUE(light.CreateBitmap(16, 12, 1, 32, nullptr));
    {
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        dc.SelectObject(&light);
        const CRect all(0, 0, 16, 12);
        dc.FillSolidRect(&all, RGB(200, 200, 200));
    }
    ASSERT_EQ(icons.Add(&light, CLR_NONE), 0);
    struct CCase {
        EVDisplayMode mode;
        std::uint32_t background, white, black, icon;
    } const cases[] = {{eDisplayColor, 0x5A5A5A, 0xFFFFFF, 0, 0xC8C8C8}, {eDisplayStaticGray, 90, 255, 0, 200}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.mode);
        CVSurfaceGDI surface(nullptr, c.mode);
        surface.PrepareOffScreenDCX(CSize(300, 60));
        surface.FillSolidRect(CRect(0, 0, 300, 60), RGB(90, 90, 90));
        surface.SetCaption(L"Lumivue", 0xFFFFFFFF);
        surface.SetViewportIcons(&icons, {0});
        CCtlFontInfo font(L"DejaVu Sans", 200, RGB(255, 255, 255), true);
        surface.DrawViewportAnnots(nullptr, font);

        const CRect text = surface.GetPermanentAnnot().GetRectBounds();
        EXPECT_GE(text.top, 4);
        EXPECT_LE(std::abs(text.left + text.right - 1 - 300), 2);
        const BYTE* data = static_cast<const BYTE*>(surface.GetData());
        std::map<std::uint32_t, int> seen;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 300; ++x) {
                std::uint32_t v = 0;
                std::memcpy(&v, data + y * surface.GetStride() + x * surface.GetBitCount() / 8, surface.GetBitCount() / 8);
                ++seen[v & 0xFFFFFF];
                if (x >= 4 && x < 20 && y >= 4 && y < 16) {
                    EXPECT_EQ(v & 0xFFFFFF, c.icon) << x << "," << y;
                } else if (!text.PtInRect(CPoint(x, y))) {
                    EXPECT_EQ(v & 0xFFFFFF, c.background) << x << "," << y;
                }
            }
        EXPECT_GT(seen[c.white], 20);
        EXPECT_GT(seen[c.black], 20);
        EXPECT_EQ(seen.size(), 4u) << "colours between those drawn";
    }
}

// A lossy image's line at the top is wider than a third of a small
// viewport: the patient's name in the top-left corner goes below it, not
// over it, and the other top texts stay below it too.
TEST_F(SurfacesOnX, TheLossyLineHasALineOfItsOwnAboveTheCornerTexts) {
    CVAnnotViewport::SetAnnotFormat(L"OT", L"TopLeft=@00100010@##TopRight=@00080020@", true);
    auto image = NTest::GreyImage({1, 2, 3, 4}, 8, false, PI_MONOCHROME2, nullptr, 2);
    image->InsertValue(NDcm::tagModality, CString(L"OT"));
    image->InsertValue(NDcm::CTag(0x0010, 0x0010), CString(L"Doe^Jane"));
    image->InsertValue(NDcm::CTag(0x0008, 0x0020), CString(L"20240102"));
    image->InsertValue(NDcm::CTag(0x0028, 0x2110), CString(L"01"));
    image->InsertValue(NDcm::CTag(0x0008, 0x2111), CString(L"Lossy compression with JPEG extended, quality 80"));
    auto loader = ref_ptr<NTest::CFakeLoader>(new NTest::CFakeLoader);
    ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, loader.get()));
    context->SetAnnotLevel(ANNOT_LEVEL_FULL);
    CVSurfaceGDI surface(nullptr, eDisplayColor);
    surface.PrepareOffScreenDCX(CSize(320, 240));
    surface.SetShowPermanentAnnot(true);
    CCtlFontInfo font(L"DejaVu Sans", 100, RGB(255, 255, 255), true);
    surface.DrawViewportAnnots(context.get(), font);

    const CRect line = surface.GetPermanentAnnot().GetRectBounds();
    ASSERT_FALSE(line.IsRectEmpty());
    ASSERT_LT(line.left, 320 / 3) << "the line reaches into the left corner";
    const auto& annots = CVImageData::Get(image.get())->GetViewportAnnots(ANNOT_LEVEL_FULL).Items();
    ASSERT_EQ(annots.size(), 2u);
    for (const auto& annot : annots) {
        const CRect text = annot->GetRectBounds();
        ASSERT_FALSE(text.IsRectEmpty());
        CRect both;
        EXPECT_FALSE(both.IntersectRect(line, text)) << "line " << line.top << "-" << line.bottom << ", text "
                                                      << text.left << "," << text.top << "-" << text.bottom;
        EXPECT_GE(text.top, line.bottom);
    }
}

} // namespace
