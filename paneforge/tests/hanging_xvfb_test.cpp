// Paging on a real X display (Xvfb, see platform/tests/xvfb_monitors.sh):
// while xdotool holds Shift, one page down pages every series area of the
// screen; without it only the active one.
#include "hanging_fixture.h"
#include "deskonx_fixture.h"
#include "viewarea_fixture.h"

#include "platform/ui/wnd.h"

#include <gtest/gtest.h>

namespace {

using NTest::Area;
using NTest::CTestViewingArea;

class PagingOnX : public NTest::CDeskOnXTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool >/dev/null"), 0) << "xdotool is needed: scripts/deps.sh installs it";
    }
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        MachineKey();
        CGKey root, ct;
        ASSERT_TRUE(root.OpenUser(CString(), true));
        ASSERT_TRUE(ct.Open(root, L"Modules\\Common\\Modalities\\CT", true));
        ASSERT_TRUE(ct.SetTagCString(L"SortingOrder", L"Slice Location"));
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

} // namespace
