// Viewing areas over a fixed pair of screens, without a display: the
// sub-areas and windows a desktop's monitor groups give, the virtual
// rectangle and its split at the monitor border, the button bars by layout
// and rescale factor, the enabled flag in the registry (read back with
// sqlite3), full screen, and the study list.
#include "viewarea_fixture.h"

#include "basecraft/registry.h"
#include "paneforge/viewing/seriesareawnd.h"
#include "paneforge/viewing/viewingmgr.h"
#include "platform/registry.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

namespace {

using NTest::CTestAreaWnd;
using NTest::CTestDeskTop;
using NTest::CTestViewingArea;

// Where desktop windows keep their layouts.
struct CLayoutPath : CUIDeskTopWnd {
    // Deriving from the desktop window class gives access to its DockedWindowsPath; no object of
    // this struct is made.
    static CString Of() { return DockedWindowsPath(); }
};

// Unlike a fixture with one fixed area, this lets a test build several desktops with different
// settings; NewArea records each for TearDown.
class ViewingArea : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
    }
    void TearDown() override {
        for (CTestDeskTop* desk : m_desks) desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        // Handles what closing the desktops has left in the queue before the base class takes its
        // parts down.
        while (m_app.PeekAppMessage()) {
            MSG msg{};
            if (!m_app.PumpMessage(&msg)) break;
        }
        NTest::CDeskTest::TearDown();
    }
    // A desktop over the key's groups with a viewing area over all its windows.
    CTestViewingArea* NewArea(const wchar_t* groups, const std::function<void(CGKey&)>& settings = {}) {
        CTestDeskTop* desk = NewRoot(DeskKey(groups));
        m_desks.push_back(desk);
        // The settings are written to the desktop's user key before the area is created, so that
        // Create already finds them.
        if (settings) settings(desk->GetKeyUser());
        auto* area = new CTestViewingArea;
        // An EXPECT, since gtest's ASSERT macros can't be used in a function that returns a value.
        EXPECT_TRUE(area->Create(desk, NTest::ParentsOf(desk)));
        return area;
    }
    // The cast relies on CreateViewingAreaWnd of the test area, which makes CTestAreaWnd windows.
    static CTestAreaWnd* Wnd(CTestViewingArea* area, int sub, int index) {
        return static_cast<CTestAreaWnd*>(area->GetViewingSubArea(sub)->GetWindow(index));
    }
    // In screen coordinates; callers that compare with client rectangles convert the result with
    // ScreenToClient.
    static CRect Rect(CWnd* wnd) {
        CRect r;
        wnd->GetWindowRect(&r);
        return r;
    }

    std::vector<CTestDeskTop*> m_desks;
};

TEST_F(ViewingArea, OneGroupOfTwoMonitorsGivesOneSubAreaWhoseRectangleSplitsAtTheBorder) {
    UseGroups({L"1 2"});
    CTestViewingArea* area = NewArea(L"1");
    ASSERT_EQ(area->GetViewingSubAreaCount(), 1);
    CUIViewingSubArea* sub = area->GetViewingSubArea(0);
    ASSERT_EQ(sub->GetWindowCount(), 2);
    EXPECT_EQ(area->GetHPViewingSubArea(), sub);
    CUIDeskTop* desk = area->GetDeskTop();
    EXPECT_EQ(desk->GetViewingArea(), area);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CUIViewingAreaWnd* wnd = sub->GetWindow(i);
        EXPECT_EQ(wnd->GetParent(), desk->GetDeskTopWnd(i));
        EXPECT_EQ(wnd->GetDlgCtrlID(), 59648);
        CRect client;
        desk->GetDeskTopWnd(i)->GetClientRect(&client);
        desk->GetDeskTopWnd(i)->ClientToScreen(&client);
        EXPECT_EQ(Rect(wnd), client) << "the window does not fill its desktop window";
        // Any of the bar's buttons will do as the child; it must lead back to the window that
        // holds it.
        EXPECT_EQ(sub->GetViewingAreaWndForChild(Wnd(area, 0, i)->GetButton(3)), wnd);
    }
    // The border lies at x = 1280, which leaves 1920 of the 3200 pixels to the second window.
    EXPECT_EQ(sub->GetVirtualRect(), CRect(0, 0, 3200, 1200));

    RG<CRect> parts;
    RG<CUIViewingAreaWnd*> windows;
    // The span from 1000 to 1500 is cut at 1280 into parts 280 and 220 wide, with the height
    // unchanged. Parts and windows correspond by index. The result is 1 although two parts come
    // back, so it is not their number.
    EXPECT_EQ(sub->SplitVirtualRectOverWindows(CRect(1000, 100, 1500, 200), &parts, &windows), 1);
    ASSERT_EQ(parts.GetSize(), 2);
    EXPECT_EQ(parts[0], CRect(1000, 100, 1280, 200));
    EXPECT_EQ(parts[1], CRect(1280, 100, 1500, 200));
    EXPECT_EQ(windows[0], sub->GetWindow(0));
    EXPECT_EQ(windows[1], sub->GetWindow(1));
    RG<CUIViewingAreaWnd*> all{sub->GetWindow(0), sub->GetWindow(1)};
    EXPECT_EQ(CUIViewingSubArea::GetWindowFromVirtualRect(CRect(1300, 0, 1400, 50), all), sub->GetWindow(1));
    // From 1200 to 1400 crosses the border at 1280; a rectangle that no single window contains
    // gives null.
    EXPECT_EQ(CUIViewingSubArea::GetWindowFromVirtualRect(CRect(1200, 0, 1400, 50), all), nullptr);
    EXPECT_EQ(area->GetViewingAreaWndAt(CPoint(2000, 500), nullptr), sub->GetWindow(1));

    // The default layout: every viewport lies in the window of its monitor.
    sub->CreateDefaultLayout();
    ASSERT_NE(sub->GetLayout(), nullptr);
    CUIViewportIterator viewports(area, false);
    ASSERT_GE(viewports.GetCount(), 2);
    for (int i = 0; i < viewports.GetCount(); ++i) {
        CUIViewport* viewport = viewports.GetAt(i);
        const CRect r = Rect(viewport);
        // The left edge is enough to tell the window, as a viewport of the default layout does not
        // cross the border.
        CUIViewingAreaWnd* expected = r.left < 1280 ? sub->GetWindow(0) : sub->GetWindow(1);
        // In the series-area window of its area inside that window.
        ASSERT_NE(dynamic_cast<CUISeriesAreaWnd*>(viewport->GetParent()), nullptr) << i;
        EXPECT_EQ(viewport->GetParent()->GetParent(), expected) << i;
        EXPECT_EQ(area->GetViewingAreaWndForChild(viewport), expected) << i;
    }
}

TEST_F(ViewingArea, TheHangingSubAreaIsTheGroupOfMonitorGroupHpLimitedToTheGroups) {
    UseGroups({L"1 1", L"1 1"});
    struct Case {
        int value;
        // The setting counts from 1 and the index from 0: 1 gives 0 and 2 gives 1. With two groups
        // 5 is limited to 1, and 0 is raised to the first group.
        int hangingIndex;
    } const cases[] = {{1, 0}, {2, 1}, {5, 1}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CTestViewingArea* area = NewArea(L"1,2", [&](CGKey& key) {
            key.SetTagInt(L"MonitorGroupHP", c.value);
            // The odd mixture of capitals shows that the value is compared without regard to case.
            key.SetTagCString(L"DisplaySeriesLevel", L"sTuDiEs");
        });
        ASSERT_EQ(area->GetViewingSubAreaCount(), 2);
        EXPECT_EQ(area->GetHangingIndex(), c.hangingIndex);
        EXPECT_EQ(area->GetDisplaySeriesLevel(), 1);
        EXPECT_EQ(area->GetScope(), SCOPE_ONE_SERIES);
    }
}

// The bars by button layout and rescale factor: 50 pixels at 100 percent,
// 75 at 150; a client area of 150 x 150 is laid out as 200 x 200, and the
// shown buttons 0, 1 and 4 share a bar left to right, the last taking the rest.
TEST_F(ViewingArea, ButtonBarsFollowLayoutAndRescaleFactorOverAtLeast200Pixels) {
    struct Case {
        int layout;
        int factor;
        CRect middle;
        // An empty rectangle or a missing entry means that the button's place is not checked, as
        // for button 4 in layout 1.
        std::vector<CRect> buttons; // of buttons 0, 1 and 4, in client coordinates
    } const cases[] = {
        {1, 100, {0, 50, 200, 150}, {{0, 0, 200, 50}, {0, 150, 200, 200}, {}}},
        {2, 100, {0, 0, 200, 150}, {{0, 150, 66, 200}, {66, 150, 132, 200}, {132, 150, 200, 200}}},
        {4, 100, {0, 50, 200, 200}, {{0, 0, 66, 50}, {66, 0, 132, 50}, {132, 0, 200, 50}}},
        {1, 150, {0, 75, 200, 125}, {{0, 0, 200, 75}, {0, 125, 200, 200}, {}}},
        {2, 150, {0, 0, 200, 125}, {{0, 125, 66, 200}, {66, 125, 132, 200}, {132, 125, 200, 200}}},
        {4, 150, {0, 75, 200, 200}, {{0, 0, 66, 75}, {66, 0, 132, 75}, {132, 0, 200, 75}}},
        {0, 150, {0, 0, 200, 200}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout) + " at " + std::to_string(c.factor) + "%");
        // Written before the groups and the area are set up for this case, so the bars are laid
        // out with the new factor.
        MonitorsKey(L"Group 0").SetTagInt(L"RescaleFactor", c.factor);
        UseGroups({L"1 2"});
        CTestViewingArea* area = NewArea(L"1", [&](CGKey& key) {
            key.SetTagInt(L"ShowScrollButtons", c.layout);
            // One bit per button: 1, 2 and 16 are bits 0, 1 and 4.
            key.SetTagInt(L"Buttons", 1 | 2 | 16);
        });
        CTestAreaWnd* wnd = Wnd(area, 0, 0);
        wnd->MoveWindow(0, 0, 150, 150);
        CRect middle;
        wnd->GetViewingAreaRect(&middle);
        EXPECT_EQ(middle, c.middle);
        const int shown[] = {0, 1, 4};
        for (std::size_t k = 0; k < c.buttons.size(); ++k) {
            if (c.buttons[k].IsRectEmpty()) continue;
            CRect r = Rect(wnd->GetButton(shown[k]));
            wnd->ScreenToClient(&r);
            EXPECT_EQ(r, c.buttons[k]) << "button " << shown[k];
        }
        // Buttons whose bits are missing from the mask stay hidden in every layout, including
        // layout 0 without bars.
        for (int i : {2, 3, 5, 6}) EXPECT_FALSE(wnd->IsButtonShown(i)) << i;
    }
}

TEST_F(ViewingArea, ShowUpDownButtonsOffersPagingOnlyWhenThereIsMoreAndRelaysOutOnlyOnChange) {
    UseGroups({L"1 2"});
    CTestViewingArea* area = NewArea(L"1", [](CGKey& key) { key.SetTagInt(L"Buttons", 127); });
    CTestAreaWnd* wnd = Wnd(area, 0, 0);
    EXPECT_EQ(wnd->GetButtonMask(), 127UL);
    wnd->ShowUpDownButtons(false, false);
    // Of the mask 127 only 16 + 32 + 64 = 112 is left: buttons 0 to 3 are for paging, 4 to 6 are
    // not affected by the call.
    EXPECT_EQ(wnd->GetButtonMask(), 16UL | 32 | 64);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(wnd->GetButton(i)->IsWindowVisible() != FALSE, i >= 4) << i;
    wnd->ShowUpDownButtons(true, false);
    // The first argument brings back buttons 2 and 3 (4 + 8); 0 and 1 stay withdrawn because the
    // second is false.
    EXPECT_EQ(wnd->GetButtonMask(), 4UL | 8 | 16 | 32 | 64);

    // Withdrawn paging buttons give their room back: the three left share
    // the one bar (layout 2, 50 pixels at factor 100), the last taking the rest.
    CTestViewingArea* paged = NewArea(L"1", [](CGKey& key) {
        key.SetTagInt(L"Buttons", 127);
        key.SetTagInt(L"ShowScrollButtons", 2);
    });
    CTestAreaWnd* relaid = Wnd(paged, 0, 0);
    relaid->ShowUpDownButtons(false, false);
    CRect client;
    relaid->GetClientRect(&client);
    // Whole-number division: a width of 1280 would give 426, 426 and, for the last button, 428.
    const int third = client.Width() / 3;
    const CRect expected[] = {{0, client.bottom - 50, third, client.bottom},
                              {third, client.bottom - 50, 2 * third, client.bottom},
                              {2 * third, client.bottom - 50, client.right, client.bottom}};
    for (int i : {4, 5, 6}) {
        CRect r = Rect(relaid->GetButton(i));
        relaid->ScreenToClient(&r);
        EXPECT_EQ(r, expected[i - 4]) << i;
    }

    // The enable message reaches the buttons of its control id.
    area->TSubject<CUIMsgEnablePreviousNext>::NotifyObservers(CUIMsgEnablePreviousNext{false, 2005});
    // Control id 2005 is button 5, as the test window numbers its buttons from 2000. Its neighbour
    // 4 must stay enabled.
    EXPECT_FALSE(wnd->GetButton(5)->IsWindowEnabled());
    EXPECT_TRUE(wnd->GetButton(4)->IsWindowEnabled());
}

TEST_F(ViewingArea, DisablingAWindowHidesItsChildrenAndWritesTheFlagForSqlite) {
    UseGroups({L"1 2"});
    CTestViewingArea* area = NewArea(L"1");
    CUIViewingSubArea* sub = area->GetViewingSubArea(0);
    // Gives the window series areas besides its buttons, so that hiding is tried on both kinds of
    // children.
    sub->CreateDefaultLayout();
    auto* desktopWnd = static_cast<CUIDeskTopWnd*>(sub->GetWindow(0)->GetParent());
    // The summary key of the window's stored layout, which the flag joins.
    CGRegKey summary;
    ASSERT_TRUE(summary.Open(HKEY_CURRENT_USER,
                             CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), CLayoutPath::Of() + L"\\" +
                                                                            desktopWnd->GetPermanentName() + L"-Summary"),
                             KEY_ALL_ACCESS, true));
    CTestAreaWnd* wnd = Wnd(area, 0, 0);
    wnd->Enable(false);
    EXPECT_FALSE(wnd->IsEnabled());
    // Walks the direct children only, from the first through its siblings.
    for (CWnd* child = wnd->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        EXPECT_FALSE(child->IsWindowVisible());
    std::string out;
    // A separate process reads the file, so the flag must really have been written and not just be
    // held in memory.
    ASSERT_EQ(NTest::Run("sqlite3 '" + NPlat::UserRegistryFile().ToUtf8() +
                             "' \"SELECT data FROM vals WHERE name='ViewingAreaEnabled'\" 2>&1",
                         &out),
              0)
        << out;
    // Exactly one line, so only the disabled window has stored a flag.
    EXPECT_EQ(out, "0\n");
    wnd->Enable(true);
    ASSERT_EQ(NTest::Run("sqlite3 '" + NPlat::UserRegistryFile().ToUtf8() +
                             "' \"SELECT data FROM vals WHERE name='ViewingAreaEnabled'\" 2>&1",
                         &out),
              0);
    // Enabling overwrites the same entry; a second one would print another line.
    EXPECT_EQ(out, "1\n");
}

TEST_F(ViewingArea, DivideWindowsOverRectKeepsProportionsAndRoundsHalvesUp) {
    RG<CRect> out;
    // The windows together span 100 x 20 and the target 101 x 50. The inner edge goes to 10 + 50 *
    // 1.01 = 60.5, rounded to 61. Both windows use this rounded edge, so they are 51 and 50 wide
    // with no gap or overlap.
    CUIViewingAreaWnd::DivideWindowsOverRect(CRect(10, 10, 111, 60), {CRect(0, 0, 50, 20), CRect(50, 0, 100, 20)},
                                             &out);
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(out[0], CRect(10, 10, 61, 60)); // 50.5 rounds up
    EXPECT_EQ(out[1], CRect(61, 10, 111, 60));
}

} // namespace
