// Anchored placing and rescaling of windows: anchors and offsets measured
// from a window's place, placing when the parent changes size, the factor
// passed down the tree, and the two ways a window is scaled to its group.
#include "monitor_fixture.h"

#include "widgetry/wndmove.h"
#include "widgetry/wndutils.h"

#include "platform/ui/controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class CAnchored : public CUIControl<CWnd> {
public:
    using CUIWndMove::GetScaleFactor;
    using CUIWndMove::Rescale;
    using CUIWndMove::RescaleDescendants;
};

// Records the factor each rescale message carries.
class CRescaleRecorder : public CWnd {
public:
    std::vector<LPARAM> percents;

protected:
    LRESULT OnRescale(WPARAM, LPARAM percent) {
        percents.push_back(percent);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRescaleRecorder, CWnd)
ON_MESSAGE(WM_UI_RESCALE, OnRescale)
END_MESSAGE_MAP()

class WndMove : public NTest::CMonitorTest {
protected:
    void SetUp() override {
        NTest::CMonitorTest::SetUp();
        UseScreens({CRect(0, 0, 1920, 1200)});
    }
    void TearDown() override {
        m_windows.clear();
        NTest::CMonitorTest::TearDown();
    }
    void SetFactor(int percent) {
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
        MonitorsKey(L"Group 0").SetTagInt(L"RescaleFactor", percent);
        UseScreens({CRect(0, 0, 1920, 1200)});
    }
    // A top-level window with a parent pane of the given client size.
    CAnchored* Pane(int width, int height) {
        auto top = std::make_unique<CWnd>();
        EXPECT_TRUE(top->CreateEx(0, WC_WND, L"top", WS_POPUP | WS_VISIBLE, CRect(100, 100, 1100, 900), nullptr, 0));
        auto pane = std::make_unique<CAnchored>();
        EXPECT_TRUE(pane->Create(WC_WND, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), top.get(), 1));
        m_windows.push_back(std::move(top));
        CAnchored* raw = pane.get();
        m_windows.push_back(std::move(pane));
        return raw;
    }
    template <class T = CAnchored>
    T* Child(CWnd* parent, const CRect& rect, UINT id = 2) {
        auto child = std::make_unique<T>();
        EXPECT_TRUE(child->Create(WC_WND, L"", WS_CHILD | WS_VISIBLE, rect, parent, id));
        T* raw = child.get();
        m_windows.insert(m_windows.begin(), std::move(child));
        return raw;
    }

    std::vector<std::unique_ptr<CWnd>> m_windows; // children first, so that they go first
};

TEST_F(WndMove, AnchorsOffsetsAndScales) {
    struct Case {
        const char* name;
        int factor; // the group's rescale factor when the anchors are recorded
        int parentWidth; // of the pane at recording; 800 x 600 afterwards
        CRect control; // at recording, in the pane
        int anchors[4]; // left, top, right, bottom
        bool withReference; // recorded at the group's scale
        CRect recorded; // where the control is after recording
        CRect grown; // after the pane grew to 800 x 600
    } cases[] = {
        {"-1: relative places",
         100,
         400,
         CRect(10, 10, 110, 40),
         {-1, 0, -1, 0},
         false,
         CRect(10, 10, 110, 40),
         CRect(18, 10, 218, 40)},
        {"0 and 100: fixed margins",
         100,
         400,
         CRect(10, 10, 390, 290),
         {0, 0, 100, 100},
         false,
         CRect(10, 10, 390, 290),
         CRect(10, 10, 790, 590)},
        {"-2: the centre moves, the width stays",
         100,
         400,
         CRect(150, 10, 250, 40),
         {-2, 0, -2, 0},
         false,
         CRect(150, 10, 250, 40),
         CRect(350, 10, 450, 40)},
        {"offsets at 1.5 are kept at 1.0 and placed at 1.5",
         150,
         400,
         CRect(10, 10, 110, 40),
         {0, 0, 0, 0},
         true,
         CRect(9, 9, 109, 39),
         CRect(9, 9, 109, 39)},
        {"an empty parent keeps the edges at 0",
         100,
         0,
         CRect(10, 10, 110, 40),
         {-1, -1, -2, -2},
         false,
         CRect(10, 10, 110, 40),
         CRect(10, 10, 110, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFactor(c.factor);
        CAnchored* pane = Pane(c.parentWidth, c.parentWidth ? 300 : 0);
        CAnchored* control = Child(pane, c.control);
        if (c.withReference)
            control->InitSizing(c.anchors[0], c.anchors[1], c.anchors[2], c.anchors[3], nullptr);
        else
            control->InitSizing(c.anchors[0], c.anchors[1], c.anchors[2], c.anchors[3]);
        EXPECT_TRUE(control->IsAutoPlacing());
        EXPECT_TRUE(control->GetStyle() & WS_CLIPSIBLINGS);
        EXPECT_EQ(NUIWndUtils::GetCoords(control), c.recorded);
        pane->MoveWindow(0, 0, 800, 600);
        EXPECT_EQ(NUIWndUtils::GetCoords(control), c.grown);
        m_windows.clear();
    }
}

TEST_F(WndMove, AWindowThatDoesNotPlaceItselfStillPassesTheSizeOn) {
    CAnchored* pane = Pane(400, 300);
    CAnchored* middle = Child(pane, CRect(0, 0, 400, 300), 2);
    CAnchored* inner = Child(middle, CRect(10, 10, 390, 290), 3);
    middle->InitSizing(0, 0, 100, 100);
    inner->InitSizing(0, 0, 100, 100);
    middle->EnableAutoPlace(false);
    pane->MoveWindow(0, 0, 800, 600);
    EXPECT_EQ(NUIWndUtils::GetCoords(middle), CRect(0, 0, 400, 300)) << "WM_APP is ignored";
    middle->MoveWindow(0, 0, 500, 400);
    EXPECT_EQ(NUIWndUtils::GetCoords(inner), CRect(10, 10, 490, 390)) << "its WM_SIZE still places its children";
}

TEST_F(WndMove, TheFactorTravelsDownInPercentRoundedHalfUp) {
    struct Case {
        double factor;
        LPARAM percent;
    } cases[] = {{1.125, 113}, {1.25, 125}, {1.0, 100}, {0.5, 50}};
    CAnchored* pane = Pane(400, 300);
    auto* recorder = Child<CRescaleRecorder>(pane, CRect(0, 0, 10, 10));
    auto* grandChild = Child<CRescaleRecorder>(recorder, CRect(0, 0, 5, 5), 3);
    for (const Case& c : cases) {
        pane->Rescale(c.factor);
        pane->RescaleDescendants();
    }
    EXPECT_EQ(recorder->percents, (std::vector<LPARAM>{113, 125, 100, 50}));
    EXPECT_TRUE(grandChild->percents.empty()) << "immediate children only";
}

TEST_F(WndMove, ScalingOnceRoundsAndRescalingTruncates) {
    SetFactor(125);
    struct Case {
        CRect control;
        CRect once; // InitScaleAndFont: halves up
        CRect rescaled; // PerformRescale: toward zero
    } cases[] = {
        {CRect(10, 10, 51, 31), CRect(13, 13, 64, 39), CRect(12, 12, 63, 38)},
        {CRect(-11, -11, 30, 10), CRect(-14, -14, 38, 13), CRect(-13, -13, 37, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control.left);
        CAnchored* pane = Pane(400, 300);
        CWnd* a = Child<CWnd>(pane, c.control, 2);
        CWnd* b = Child<CWnd>(pane, c.control, 3);
        NUIWndUtils::InitScaleAndFont(a, false);
        NUIWndUtils::PerformRescale(b, false, true, false);
        EXPECT_EQ(NUIWndUtils::GetCoords(a), c.once);
        EXPECT_EQ(NUIWndUtils::GetCoords(b), c.rescaled);
        m_windows.clear();
    }
    // With recursion the children follow, each from its own place.
    CAnchored* pane = Pane(400, 300);
    CWnd* child = Child<CWnd>(pane, CRect(10, 10, 51, 31));
    NUIWndUtils::InitScaleAndFont(pane, true);
    EXPECT_EQ(NUIWndUtils::GetCoords(pane), CRect(0, 0, 500, 375));
    EXPECT_EQ(NUIWndUtils::GetCoords(child), CRect(13, 13, 64, 39));
}

TEST_F(WndMove, ScalingATopLevelWindowOnceKeepsItsPlaceOnTheScreen) {
    SetFactor(125);
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, WC_WND, L"dialog", WS_POPUP | WS_VISIBLE, CRect(1700, 900, 1900, 1100), nullptr, 0));
    NUIWndUtils::InitScaleAndFont(&top, false);
    CRect window;
    top.GetWindowRect(&window);
    EXPECT_EQ(window, CRect(1700, 900, 1950, 1150)) << "the size grows, the corner stays (not pushed off screen)";
    top.DestroyWindow();
}

TEST_F(WndMove, ADropDownComboKeepsAProportionallyHigherField) {
    SetFactor(125);
    CAnchored* pane = Pane(400, 300);
    struct Case {
        DWORD style;
        int growth; // of the selection field: the box's height 20 times 0.25
    } cases[] = {{CBS_DROPDOWNLIST, 5}, {CBS_DROPDOWN, 5}, {CBS_SIMPLE, 0}};
    UINT id = 10;
    for (const Case& c : cases) {
        auto combo = std::make_unique<CComboBox>();
        ASSERT_TRUE(combo->Create(c.style | WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 30), pane, id++));
        const LRESULT field = combo->SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1));
        NUIWndUtils::PerformRescale(combo.get(), false, true, false);
        EXPECT_EQ(combo->SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1)), field + c.growth) << c.style;
        EXPECT_EQ(NUIWndUtils::GetCoords(combo.get()).left, 12);
        m_windows.insert(m_windows.begin(), std::move(combo));
    }
}

TEST_F(WndMove, ATopLevelWindowRescalesItsSizeAndItsChildrenKeepTheirAnchors) {
    SetFactor(125);
    auto top = std::make_unique<CAnchored>();
    ASSERT_TRUE(top->CreateEx(0, WC_WND, L"dialog", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 400), nullptr, 0));
    CAnchored* ok = Child(top.get(), CRect(300, 260, 380, 280));
    ok->InitSizing(100, 100, 100, 100);
    top->PerformRescale();
    CRect window;
    top->GetWindowRect(&window);
    EXPECT_EQ(window, CRect(100, 100, 600, 475)) << "the place stays, the size grows";
    EXPECT_EQ(top->GetScaleFactor(), 1.25);
    // 100% anchors: offsets -100, -40, -20, -20 at 1.25 from the new corner.
    EXPECT_EQ(NUIWndUtils::GetCoords(ok), CRect(375, 325, 475, 350));
    // Both took the group's font.
    CFont* font = CCtlMonitorSystem::Instance()->GetMonitorGroup(0).GetFont(nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(top->GetFont()->GetSafeHandle(), font->GetSafeHandle());
    EXPECT_EQ(ok->GetFont()->GetSafeHandle(), font->GetSafeHandle());
    // The same factor again changes nothing.
    top->PerformRescale();
    top->GetWindowRect(&window);
    EXPECT_EQ(window, CRect(100, 100, 600, 475));
    m_windows.clear();
    top->DestroyWindow();
}

TEST_F(WndMove, AControlTakesThePlaceholdersPlace) {
    CAnchored* pane = Pane(400, 300);
    CAnchored* placeholder = Child(pane, CRect(20, 30, 120, 60), 1234);
    placeholder->InitSizing(0, 0, 100, 0);
    CAnchored* control = Child(pane, CRect(0, 0, 5, 5), 9);
    control->ReplaceControl(placeholder);
    EXPECT_FALSE(placeholder->IsWindowVisible());
    EXPECT_EQ(control->GetDlgCtrlID(), 1234);
    EXPECT_TRUE(control->IsAutoPlacing());
    EXPECT_EQ(NUIWndUtils::GetCoords(control), CRect(20, 30, 120, 60));
    pane->MoveWindow(0, 0, 500, 300);
    EXPECT_EQ(NUIWndUtils::GetCoords(control), CRect(20, 30, 220, 60));
}

TEST_F(WndMove, WindowUtilitiesWithoutASkin) {
    CAnchored* pane = Pane(400, 300);
    CWnd* child = Child<CWnd>(pane, CRect(5, 6, 25, 36));
    EXPECT_EQ(NUIWndUtils::GetCoords(pane->GetParent()), CRect(100, 100, 1100, 900)) << "screen coordinates";
    EXPECT_EQ(NUIWndUtils::GetCoords(child), CRect(5, 6, 25, 36)) << "the parent's client coordinates";
    NUIWndUtils::SizeWindow(child, CSize(50, 60));
    EXPECT_EQ(NUIWndUtils::GetCoords(child), CRect(5, 6, 55, 66));
    MINMAXINFO limits{};
    limits.ptMaxPosition = CPoint(7, 8);
    NUIWndUtils::GetMinMaxInfo(child, &limits);
    EXPECT_EQ(limits.ptMinTrackSize.x, GetSystemMetrics(SM_CXMINTRACK));
    EXPECT_EQ(limits.ptMaxSize.y, GetSystemMetrics(SM_CYMAXIMIZED));
    EXPECT_EQ(limits.ptMaxPosition.x, 7) << "left as the caller set it";
    EXPECT_FALSE(NUIWndUtils::HasSkin());
    for (int index : {COLOR_WINDOW, COLOR_BTNFACE, COLOR_WINDOWTEXT})
        EXPECT_EQ(NUIWndUtils::GetSkinSysColor(index), GetSysColor(index));
}

} // namespace
