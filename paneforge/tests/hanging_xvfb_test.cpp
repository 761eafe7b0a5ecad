// Paging on a real X display (Xvfb, see platform/tests/xvfb_monitors.sh):
// while xdotool holds Shift, one page down pages every series area of the
// screen; without it only the active one.
#include "hanging_fixture.h"
#include "deskonx_fixture.h"
#include "viewarea_fixture.h"

#include "paneforge/viewing/seriesareawnd.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "platform/ui/wnd.h"
#include "widgetry/monitorsystem.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using NTest::Area;
using NTest::CTestViewingArea;

// Desktops on the display whose CT series are sorted by Slice Location.
class CHangOnXTest : public NTest::CDeskOnXTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        MachineKey();
        NTest::SortCtBySliceLocation();
    }
};

class PagingOnX : public CHangOnXTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool >/dev/null"), 0) << "xdotool is needed: scripts/deps.sh installs it";
    }
    void SetUp() override {
        CHangOnXTest::SetUp();
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
        MonitorsKey(L"Group 1").SetTagCString(L"MonitorLayout", L"1 1");
        StartOnX();
        m_desk = NewRoot(DeskKey(L"1"));
        m_area = new CTestViewingArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        ASSERT_TRUE(Pump([&] { return m_desk->GetDeskTopWnd(0)->IsWindowVisible(); }));
    }
    void TearDown() override {
        NTest::Run("xdotool keyup shift");
        NTest::CDeskOnXTest::TearDown();
    }
    CUISeriesArea* HungArea(int index) const { return m_area->GetViewingSubArea(0)->GetSeriesArea(index); }
    // The first shown position of each series area.
    std::vector<std::string> FirstShown() const {
        std::vector<std::string> shown;
        for (int i = 0; i < 3; ++i) shown.push_back(NTest::Shown(HungArea(i)->GetViewportAt(0)));
        return shown;
    }

    CTestViewingArea* m_area = nullptr;
    std::unique_ptr<CDStudy> m_study; // outlives the desktop
};

TEST_F(PagingOnX, ShiftHeldByXdotoolPagesEveryArea) {
    const NTest::CGenerated& four = NTest::Generated(10, 4);
    m_study = NTest::LoadGenerated(four);
    ASSERT_TRUE(m_area->SetStudyList(RG<CDStudy*>{m_study.get()}));
    ASSERT_TRUE(m_area->ApplyHangingProtocol(NTest::Layout({Area(1, 2, 1), Area(2, 2, 1), Area(3, 2, 1)}).get(),
                                             nullptr));
    const auto at = [&](int position) {
        std::vector<std::string> expected;
        for (int i = 0; i < 3; ++i) expected.push_back(four.order[static_cast<std::size_t>(i)][position]);
        return expected;
    };
    ASSERT_EQ(FirstShown(), at(0));

    // A click gives the middle area's first viewport the focus and activates it.
    CUIViewport* viewport = HungArea(1)->GetViewportAt(0);
    ASSERT_TRUE(Pump([&] { return viewport->IsWindowEnabled(); })) << "the viewport never painted";
    CRect client;
    viewport->GetClientRect(&client);
    viewport->ClientToScreen(&client);
    ASSERT_EQ(NTest::Run("xdotool mousemove --sync " + std::to_string(client.CenterPoint().x) + " " +
                         std::to_string(client.CenterPoint().y) + " click 1"),
              0);
    ASSERT_TRUE(Pump([&] { return viewport->IsActive(); }));

    ASSERT_EQ(NTest::Run("xdotool keydown shift"), 0);
    ASSERT_TRUE(Pump([] { return GetKeyState(VK_SHIFT) < 0; })) << "Shift never reached the window";
    EXPECT_TRUE(m_area->PageUpDown(false, scrollPage));
    EXPECT_EQ(FirstShown(), at(2)) << "every area paged";
    ASSERT_EQ(NTest::Run("xdotool keyup shift"), 0);
    ASSERT_TRUE(Pump([] { return GetKeyState(VK_SHIFT) >= 0; }));
    EXPECT_TRUE(m_area->PageUpDown(false, scrollPage));
    EXPECT_EQ(FirstShown(), (std::vector<std::string>{four.order[0][2], four.order[1][4], four.order[2][2]}));
}

// Hanging over one group of two monitors: the areas take the series in
// study order, the middle area straddles the border with a window on each
// monitor, and each monitor looks like its committed picture.
class HangingOnX : public CHangOnXTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v import compare >/dev/null"), 0)
            << "ImageMagick is needed: scripts/deps.sh installs it";
    }
    void SetUp() override {
        CHangOnXTest::SetUp();
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 2");
        StartOnX();
        m_desk = NewRoot(DeskKey(L"1"));
        m_area = new CTestViewingArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        ASSERT_EQ(m_area->GetViewingSubAreaCount(), 1);
        ASSERT_EQ(m_area->GetViewingSubArea(0)->GetWindowCount(), 2);
        ASSERT_TRUE(Pump([&] { return m_desk->GetDeskTopWnd(0)->IsWindowVisible(); }));
    }
    // The monitor's picture.
    std::string GrabMonitor(CWnd* wnd, const std::string& name) {
        return GrabRect(CCtlMonitorSystem::Instance()->GetMonitorForWindow(wnd).GetRect(), name);
    }
    // Within 10 % per pixel of the committed picture (LV_UPDATE_REFERENCE=1
    // replaces it).
    void ExpectPicture(const std::string& grab, const std::string& reference) {
        const std::string committed = std::string(LV_VIEWAREA_SHOTS) + "/" + reference;
        if (const char* update = std::getenv("LV_UPDATE_REFERENCE"); update && std::string(update) == "1") {
            ASSERT_EQ(NTest::Run("cp '" + grab + "' '" + committed + "'"), 0);
            return;
        }
        std::string output;
        NTest::Run("compare -metric AE -fuzz 10% '" + grab + "' '" + committed + "' null: 2>&1", &output);
        EXPECT_EQ(output, "0") << grab << " differs from " << committed;
    }
    CUISeriesArea* HungArea(int index) const { return m_area->GetViewingSubArea(0)->GetSeriesArea(index); }

    CTestViewingArea* m_area = nullptr;
    std::unique_ptr<CDStudy> m_study; // outlives the desktop
};

TEST_F(HangingOnX, TwoByTwoAreasHangInStudyOrderAcrossTheBorderAndMatchTheCommittedPictures) {
    const NTest::CGenerated& four = NTest::Generated(10, 4);
    m_study = NTest::LoadGenerated(four);
    ASSERT_TRUE(m_area->SetStudyList(RG<CDStudy*>{m_study.get()}));
    ASSERT_TRUE(m_area->ApplyHangingProtocol(NTest::Layout({Area(1, 2, 2), Area(2, 2, 2), Area(3, 2, 2)}).get(),
                                             nullptr));
    CUIViewingSubArea* sub = m_area->GetViewingSubArea(0);
    ASSERT_EQ(sub->GetAreaChildCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("area " + std::to_string(i));
        EXPECT_EQ(NTest::ShownBy(HungArea(i)), NTest::Slice(four.order[static_cast<std::size_t>(i)], 0, 4));
    }
    // The middle area (x 1066 to 2133 of 3200) has a window on each monitor;
    // its left column (1066 to 1600) lies mostly on the right monitor, so
    // all four viewports go there and the left window stays empty.
    CUISeriesArea* middle = HungArea(1);
    ASSERT_EQ(middle->GetSeriesAreaWndCount(), 2);
    EXPECT_EQ(sub->GetViewingAreaWndForChild(middle->GetSeriesAreaWnd(0)), sub->GetWindow(0));
    EXPECT_EQ(sub->GetViewingAreaWndForChild(middle->GetSeriesAreaWnd(1)), sub->GetWindow(1));
    for (int i = 0; i < middle->GetViewportCount(); ++i) {
        EXPECT_EQ(middle->GetViewportAt(i)->GetParent(), middle->GetSeriesAreaWnd(1)) << i;
    }
    EXPECT_EQ(HungArea(0)->GetSeriesAreaWndCount(), 1);
    EXPECT_EQ(HungArea(2)->GetSeriesAreaWndCount(), 1);

    ASSERT_TRUE(Pump([&] {
        for (int a = 0; a < 3; ++a)
            for (int i = 0; i < HungArea(a)->GetViewportCount(); ++i)
                if (!HungArea(a)->GetViewportAt(i)->IsWindowEnabled()) return false; // not painted yet
        return true;
    })) << "a viewport never painted";
    for (int m = 0; m < 2; ++m) {
        const std::string name = "hung_monitor" + std::to_string(m);
        ExpectPicture(GrabMonitor(sub->GetWindow(m), name), name + ".png");
    }
}

} // namespace
