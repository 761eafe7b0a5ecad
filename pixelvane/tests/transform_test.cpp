// The transforms between image and screen space, orientations, zooms, render
// settings and desktops: the worked examples of the display engine as one
// table, and TRUE SIZE through the monitor system's calibration.
#include "modelcore/image.h"
#include "pixelvane/annotcls.h"
#include "pixelvane/desktop.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/rendercontext.h"
#include "pixelvane/surfacetransform.h"
#include "pixelvane/transform.h"
#include "platform/ui/menu.h"
#include "platform/ui/wnd.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include "doubles.h"
#include "monitor_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace NVTransform;

TEST(Transform, WorkedExamples) {
    // Fitted 512 x 256 into 400 x 400: both factors 400 / 512.
    const CScale fit = ComputeScale({512, 256}, {400, 400}, CVZoom(), CVOrient(), 1.0);
    EXPECT_EQ(fit.x, 0.78125);
    EXPECT_EQ(fit.y, 0.78125);
    EXPECT_FALSE(fit.swap);
    // A quarter turn and aspect 2: the aspect used is 0.5, so the vertical
    // factor is divided by it.
    const CScale turned = ComputeScale({100, 100}, {100, 100}, CVZoom(CVZoom::ABSOLUTE, 1.0), CVOrient(1), 2.0);
    EXPECT_TRUE(turned.swap);
    EXPECT_EQ(turned.x, -1.0) << "turn 1 mirrors the screen's x";
    EXPECT_EQ(turned.y, 2.0);
    // Fitted with aspect 2: still inside the surface.
    const CScale wide = ComputeScale({100, 100}, {400, 400}, CVZoom(), CVOrient(), 2.0);
    EXPECT_EQ(wide.x * 100, 400);
    EXPECT_EQ(wide.y * 100, 200);

    // Every orientation to its number and back.
    const struct {
        int turns;
        bool mirror;
        long number;
        bool swapX, swapY;
    } orients[] = {
        {0, false, 0, false, false}, {1, false, 1, true, false},  {2, false, 2, true, true},
        {3, false, 3, false, true},  {0, true, -4, true, false},  {1, true, -1, false, false},
        {2, true, -2, false, true},  {3, true, -3, true, true},
    };
    for (const auto& c : orients) {
        SCOPED_TRACE(c.number);
        const CVOrient o(c.turns, c.mirror);
        EXPECT_EQ(o.ToLong(), c.number);
        EXPECT_EQ(CVOrient::FromLong(c.number), o);
        EXPECT_EQ(o.GetSwapX(), c.swapX);
        EXPECT_EQ(o.GetSwapY(), c.swapY);

        // Through the screen and back, for every orientation and aspect.
        for (double aspect : {1.0, 2.0, 0.5}) {
            const CScale k = ComputeScale({512, 256}, {300, 200}, CVZoom(CVZoom::RELATIVE, 1.5), o, aspect);
            const CVTransform t(k, {150, 100}, {0.25, -0.5}, {256, 128});
            for (CPointImg p : {CPointImg{0, 0}, CPointImg{511.5, 3}, CPointImg{-7, 300}}) {
                const CPointImg back = t.ToImage(t.ToScreen(p));
                EXPECT_NEAR(back.x, p.x, 1e-9);
                EXPECT_NEAR(back.y, p.y, 1e-9);
            }
            const CSizeImg s{3, -5};
            const CSizeImg again = (s * k) / k;
            EXPECT_NEAR(again.cx, s.cx, 1e-12);
            EXPECT_NEAR(again.cy, s.cy, 1e-12);
        }
    }

    // Turns: four to the right come back; mirrored, right turns count down.
    for (bool mirror : {false, true}) {
        CVOrient o(1, mirror);
        o.RotateRight();
        EXPECT_EQ(o.GetTurns(), mirror ? 0 : 2);
        for (int i = 0; i < 3; ++i) o.RotateRight();
        EXPECT_EQ(o, CVOrient(1, mirror));
    }
}

TEST(RenderContext, SettersTellChangesAndFlipsTurn) {
    ref_ptr<CVRenderContext> rc(new CVRenderContext);
    EXPECT_FALSE(rc->SetZoom(CVZoom(CVZoom::RELATIVE, 1.0)));
    EXPECT_TRUE(rc->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1.0)));
    EXPECT_TRUE(rc->SetWindowLevel(rc->GetWindowLevel())) << "always assigned";
    EXPECT_FALSE(rc->SetShowCaliper(true, ANNOT_LEVEL_NONE));
    EXPECT_TRUE(rc->SetShowCaliper(true, ANNOT_LEVEL_FULL));
    EXPECT_TRUE(rc->GetShowCaliperFull());
    rc->FlipVertical();
    EXPECT_EQ(rc->GetOrient(), CVOrient(2, true));
    EXPECT_EQ(rc->GetOrient().ToLong(), -2);
    ref_ptr<CVRenderContext> copy(new CVRenderContext(*rc));
    EXPECT_EQ(copy->GetZoom(), rc->GetZoom());
    EXPECT_EQ(copy->GetOrient(), rc->GetOrient());
}

class RenderDefaults : public NTest::CRegistryTest {};

TEST_F(RenderDefaults, KeywordsAreCaseSensitive) {
    CGKey key = MachineKey(L"Common");
    ASSERT_TRUE(key.SetTagCString(L"AnnotationLevel", L"BASIC"));
    ASSERT_TRUE(key.SetTagCString(L"MaskState", L"SHOW"));
    CVRenderContext::InitCommonDefaults(key);
    ref_ptr<CVRenderContext> rc(new CVRenderContext);
    EXPECT_EQ(rc->GetAnnotLevel(), ANNOT_LEVEL_BASIC);
    EXPECT_EQ(rc->GetShutterState(), NVAnnot::SHUTTER_SHOW);
    ASSERT_TRUE(key.SetTagCString(L"AnnotationLevel", L"basic"));
    CVRenderContext::InitCommonDefaults(key);
    EXPECT_EQ(ref_ptr<CVRenderContext>(new CVRenderContext)->GetAnnotLevel(), -1);
    EXPECT_EQ(rc->GetAnnotLevel(), ANNOT_LEVEL_BASIC) << "built before: keeps its value";
    // Put back what the other tests expect.
    ASSERT_TRUE(key.SetTagCString(L"AnnotationLevel", L"FULL"));
    ASSERT_TRUE(key.SetTagCString(L"MaskState", L"ACTIVATE"));
    CVRenderContext::InitCommonDefaults(key);
}

class CTestDesktop : public CVDesktop {
public:
    bool IsImageShown(bool*, const CGUID&) const override { return true; }
};

TEST(Desktop, RegistersOnceAndFallsBackToTheDefault) {
    CVDesktop* const initial = CVDesktop::Get();
    ASSERT_NE(initial, nullptr);
    EXPECT_FALSE(initial->IsImageShown(nullptr, CGUID(CString(L"1.2"))));
    ref_ptr<NTest::CFakeCLS> a(new NTest::CFakeCLS), b(new NTest::CFakeCLS);
    {
        CTestDesktop first;
        {
            CTestDesktop second;
            EXPECT_EQ(CVDesktop::Get(), &second);
            second.Register(a.get());
            second.Register(a.get());
            second.Register(b.get());
            const ref_ptr<NTest::CFakeCLS> stranger(new NTest::CFakeCLS);
            second.Unregister(stranger.get());
            EXPECT_EQ(second.GetRegistered().size(), 2u);
            second.InvalidateAnnots();
            EXPECT_EQ(a->m_invalidated, 1);
            second.Unregister(a.get());
            EXPECT_EQ(second.GetRegistered(), std::vector<CVAnnotCLS*>{b.get()});
        }
        EXPECT_EQ(CVDesktop::Get(), initial) << "the default, not the first desktop";
    }
    EXPECT_EQ(CVDesktop::Get(), initial);
}

std::unique_ptr<CDImage> SizedImage(int columns, int rows, const wchar_t* spacing) {
    auto set = std::make_unique<NDcm::CSet>();
    set->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.2"));
    set->InsertValue(NDcm::tagSOPInstanceUID, CString(L"1.2.3.4.5"));
    set->InsertValue(NDcm::tagModality, CString(L"CT"));
    set->InsertValue(NDcm::CTag(0x0028, 0x0010), rows);
    set->InsertValue(NDcm::CTag(0x0028, 0x0011), columns);
    if (spacing) set->InsertValue(NDcm::CTag(0x0028, 0x0030), CString(spacing));
    return std::make_unique<CDImage>(std::move(set));
}

class TrueSize : public NTest::CMonitorTest {};

TEST_F(TrueSize, FollowsTheMonitorsCalibrationAndFallsBackWhenItExpires) {
    COleDateTime now(2026, 12, 14, 12, 0, 0);
    CCtlMonitorSystem::SetClock([&] { return now; });
    UseScreens({CRect(0, 0, 1920, 1200)});
    auto image = SizedImage(512, 512, L"0.5\\0.5");
    ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, static_cast<IVContextLoader*>(nullptr)));
    CWnd window; // never created: the default monitor shows it
    CCtlMonitor& monitor = CCtlMonitorSystem::Instance()->GetMonitor(0);
    ASSERT_TRUE(monitor.SetPixelSpacing(0.25, 0.25));
    ASSERT_TRUE(monitor.SetCalibrationTime(now));

    context->SetZoom(CVZoom(CVZoom::TRUE_SIZE, 1.0));
    CVTransform t = MakeSurfaceTransform(context.get(), &window, CSize(400, 400));
    EXPECT_EQ(t.GetScale().x, 2.0) << "0.5 mm image pixels on 0.25 mm screen pixels";
    ASSERT_TRUE(monitor.SetPixelSpacing(0.125, 0.125));
    t = MakeSurfaceTransform(context.get(), &window, CSize(400, 400));
    EXPECT_EQ(t.GetScale().x, 4.0);
    EXPECT_EQ(context->GetZoom(), CVZoom(CVZoom::TRUE_SIZE, 1.0));

    now = COleDateTime(now.m_dt + 30); // past the calibration's 14 days
    t = MakeSurfaceTransform(context.get(), &window, CSize(400, 400));
    EXPECT_EQ(context->GetZoom(), CVZoom(CVZoom::RELATIVE, 1.0));
    EXPECT_EQ(t.GetScale().x, 400.0 / 512);
    // Without a window it is fitted as well.
    context->SetZoom(CVZoom(CVZoom::TRUE_SIZE, 1.0));
    now = COleDateTime(now.m_dt - 30);
    MakeSurfaceTransform(context.get(), nullptr, CSize(400, 400));
    EXPECT_EQ(context->GetZoom(), CVZoom(CVZoom::RELATIVE, 1.0));
    CCtlMonitorSystem::SetClock(nullptr);
}

} // namespace
