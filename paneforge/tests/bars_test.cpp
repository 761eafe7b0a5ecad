// Control bars and toolbars of a desktop over three screens, the first two
// one monitor group: a kind-1 bar closed by its gripper closes its copy on
// its group only; the cached visibility saved as "Active" (read with
// sqlite3); no drag without the customise permission; a drag onto another
// window swaps in that window's hidden copy and leaves a shown one alone;
// the default toolbars' places; buttons that stay on their window; syncing
// that keeps separators.
#include "bars_fixture.h"

#include "paneforge/framework/bariterator.h"
#include "paneforge/framework/uicontrolbar.h"
#include "paneforge/framework/uitoolbar.h"
#include "paneforge/framework/uitoolbarmgr.h"
#include "paneforge/framework/uiwinapp.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/menubar.h"
#include "testsupport/tempdir.h"
#include "widgetry/monitorsystem.h"

#include <gtest/gtest.h>


namespace {

using NTest::CTestDeskTop;

constexpr UINT kReportBar = 4001;
constexpr UINT kSeriesBar = 4002;
// Default toolbars: Main; View beside Main; Tools beside View; Hidden (not visible); Loose (not docked).
constexpr UINT kMain = 5001, kView = 5002, kTools = 5003, kHidden = 5004, kLoose = 5005;

class CTestBar : public CUIControlBar {
public:
    explicit CTestBar(SECToolBarManager* manager) : CUIControlBar(manager) {}
};

// Opens the drop half of a button drag to the test.
class CDropProbe : public CUIToolBar {
public:
    using CUIToolBar::DropTrackedButton;
};

class CBarsWnd : public NTest::CTrailDeskTopWnd {
public:
    BOOL Create(CUIDeskTop* desktop, CUIMonitorWnd* monitorWnd) override {
        auto manager = std::make_unique<CUIToolBarMgr>(this);
        UINT main[] = {101, 0, 102}, view[] = {201}, tools[] = {301, 302}, hidden[] = {401}, loose[] = {501};
        manager->DefineDefaultTool(kMain, L"Main", 3, main, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP, 0, TRUE, TRUE);
        manager->DefineDefaultTool(kView, L"View", 1, view, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP, kMain, TRUE, TRUE);
        manager->DefineDefaultTool(kTools, L"Tools", 2, tools, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP, kView, TRUE, TRUE);
        manager->DefineDefaultTool(kHidden, L"Hidden", 1, hidden, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP, 0, TRUE, FALSE);
        manager->DefineDefaultTool(kLoose, L"Loose", 1, loose, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_LEFT, 0, FALSE, TRUE);
        SetControlBarManager(std::move(manager));
        if (!CUIDeskTopWnd::Create(desktop, monitorWnd)) return FALSE;
        EnableDocking(CBRS_ALIGN_ANY);
        auto file = std::make_unique<CMenu>();
        file->AppendMenu(MF_STRING, 57601, L"&Open");
        m_menu.AppendMenu(MF_POPUP, std::move(file), L"&File");
        EnableMenuBar(m_menu);
        for (UINT id : {kReportBar, kSeriesBar}) {
            auto* bar = new CTestBar(GetControlBarManager());
            bar->m_bAutoDelete = TRUE;
            bar->SetBarType(id == kReportBar ? UIBarCloseOnGroup : UIBarNormal);
            if (!bar->Create(this, L"Bar", WS_CHILD | WS_VISIBLE, id)) return FALSE;
            bar->EnableDocking(CBRS_ALIGN_ANY);
            DockControlBar(bar, id == kReportBar ? AFX_IDW_DOCKBAR_BOTTOM : AFX_IDW_DOCKBAR_RIGHT, 0, 0, 1.0f, 180);
            bar->UpdateCache();
        }
        int isDefault = 0;
        return LoadState(&isDefault);
    }

private:
    CMenu m_menu;
};

class Bars : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        CUIWinApp::SetPermissionCustomizeUI(true);
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 2");
        MonitorsKey(L"Group 1").SetTagCString(L"MonitorLayout", L"1 1");
        UseScreens({CRect(0, 0, 1280, 1024), CRect(1280, 0, 2560, 1024), CRect(2560, 0, 3840, 1024)});
        m_desk = NTest::NewWndDeskTop<CBarsWnd>(DeskKey(L"1,2"));
        // Two windows share a group, the third has its own.
        ASSERT_TRUE(NTest::SplitByGroup(m_desk, &m_pair, &m_single));
    }
    void TearDown() override {
        CUIWinApp::SetPermissionCustomizeUI(true);
        if (m_desk) m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        NTest::CDeskTest::TearDown();
    }
    static CUIControlBar* Bar(CUIDeskTopWnd* wnd, UINT id) { return dynamic_cast<CUIControlBar*>(wnd->GetControlBar(id)); }
    static CUIToolBar* Tool(CUIDeskTopWnd* wnd, UINT id) { return dynamic_cast<CUIToolBar*>(wnd->GetControlBar(id)); }
    // A point on the bar's gripper, or on its close box, in client
    // coordinates: the gripper runs down the left edge of a wide bar and
    // along the top of a tall one, the box at its far end.
    static LPARAM Gripper(CUIControlBar* bar, bool closeBox) {
        CRect r;
        bar->GetClientRect(&r);
        if (r.Width() >= r.Height()) return MAKELPARAM(3, closeBox ? 3 : r.Height() / 2);
        return MAKELPARAM(closeBox ? r.Width() - 3 : r.Width() / 2, 3);
    }
    static CPoint Centre(CWnd* wnd) { return WindowRect(wnd).CenterPoint(); }

    NTest::CTestDeskTop* m_desk = nullptr;
    std::vector<CUIDeskTopWnd*> m_pair, m_single;
};

TEST_F(Bars, GripperCloseOfKindOneBarClosesItsCopyOnTheSameGroupOnly) {
    struct Case {
        UINT bar;
        bool pairCopyClosed;
        bool ownCacheVisible; // the closed bar's cache afterwards
    };
    for (const Case& c : {Case{kReportBar, true, true}, Case{kSeriesBar, false, false}}) {
        SCOPED_TRACE(c.bar);
        CUIControlBar* bar = Bar(m_pair[0], c.bar);
        for (CUIDeskTopWnd* wnd : {m_pair[0], m_pair[1], m_single[0]}) ASSERT_TRUE(Visible(Bar(wnd, c.bar)));
        bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Gripper(bar, true));
        bar->SendMessage(WM_LBUTTONUP, 0, Gripper(bar, true));
        EXPECT_FALSE(Visible(bar));
        EXPECT_EQ(Visible(Bar(m_pair[1], c.bar)), !c.pairCopyClosed);
        EXPECT_TRUE(Visible(Bar(m_single[0], c.bar))) << "another monitor group keeps its copy";
        EXPECT_EQ(bar->IsVisibleCached() != FALSE, c.ownCacheVisible);
    }
}

TEST_F(Bars, SavedActiveIsTheCachedVisibility) {
    CUIControlBar* report = Bar(m_pair[0], kReportBar);
    CUIControlBar* series = Bar(m_pair[0], kSeriesBar);
    // Hidden by the program after the cache saw it shown; the other closed by the user.
    report->UpdateCache();
    m_pair[0]->ShowControlBar(report, FALSE, FALSE);
    series->SendMessage(WM_LBUTTONUP, 0, Gripper(series, true));
    ASSERT_FALSE(Visible(report));
    ASSERT_FALSE(Visible(series));
    // Saved as the desktop saves: the toolbar manager's state, then the docking layout under the same name.
    m_desk->SaveAllStatesPermanent(false);
    std::string out;
    const std::string query = "SELECT b.data || '=' || a.data FROM vals a JOIN vals b ON a.key = b.key "
                              "JOIN keys k ON k.id = a.key WHERE a.folded = 'active' AND b.folded = 'barid' "
                              "AND k.name LIKE '" + m_pair[0]->GetPermanentName().ToUtf8() + "-Bar%' ORDER BY 1";
    ASSERT_EQ(NTest::Run("sqlite3 '" + UserFile() + "' \"" + query + "\" 2>&1", &out), 0) << out;
    EXPECT_EQ(out, std::to_string(kReportBar) + "=1\n" + std::to_string(kSeriesBar) + "=0\n");
}

TEST_F(Bars, NoDragStartsWithoutTheCustomisePermission) {
    CUIControlBar* bar = Bar(m_pair[0], kSeriesBar);
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        CUIWinApp::SetPermissionCustomizeUI(allowed);
        bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Gripper(bar, false));
        EXPECT_EQ(bar->m_pDockContext->IsTracking() != FALSE, allowed);
        bar->m_pDockContext->CancelDrag();
    }
}

TEST_F(Bars, DragOntoAnotherWindowSwapsInItsHiddenCopyOnly) {
    CUIControlBar* dragged = Bar(m_pair[0], kReportBar);
    CUIControlBar* copy = Bar(m_pair[1], kReportBar);
    const SECControlBarInfo before = *m_pair[0]->FindBarInfo(kReportBar);
    // The copy there shows: nothing changes.
    CRect target = WindowRect(m_pair[1]);
    const CPoint nearTop(target.CenterPoint().x, target.top + 5);
    dragged->m_pDockContext->StartDrag(Centre(dragged));
    dragged->m_pDockContext->Move(nearTop);
    dragged->m_pDockContext->EndDrag();
    EXPECT_TRUE(Visible(dragged));
    EXPECT_TRUE(Visible(copy));
    EXPECT_TRUE(m_pair[0]->FindBarInfo(kReportBar)->SamePlace(before));
    EXPECT_EQ(dragged->m_pDockSite, m_pair[0]);

    // Hidden there: the copy takes the dragged bar's place, docked where the drag ended.
    m_pair[1]->ShowControlBar(copy, FALSE, FALSE);
    copy->UpdateCache();
    SECDockContext* context = dragged->m_pDockContext;
    context->StartDrag(Centre(dragged));
    context->Move(nearTop);
    context->EndDrag();
    EXPECT_FALSE(Visible(dragged));
    EXPECT_FALSE(dragged->IsVisibleCached());
    EXPECT_TRUE(Visible(copy));
    EXPECT_TRUE(copy->IsVisibleCached());
    EXPECT_EQ(copy->m_pDockContext, context) << "the drag's context went to the copy";
    EXPECT_EQ(context->m_pBar, copy);
    EXPECT_EQ(m_pair[1]->FindBarInfo(kReportBar)->m_nDockBarID, AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(copy->m_pDockSite, m_pair[1]);
}

TEST_F(Bars, DefaultToolbarsDockBesideTheOneTheyName) {
    CUIDeskTopWnd* wnd = m_single[0];
    struct Place {
        UINT id;
        UINT leftNeighbour; // 0: first in its row
        bool visible;
        bool floating;
    };
    const Place table[] = {
        {kMain, 0, true, false}, {kView, kMain, true, false}, {kTools, kView, true, false},
        {kHidden, 0, false, false}, {kLoose, 0, true, true},
    };
    for (const Place& p : table) {
        SCOPED_TRACE(p.id);
        CUIToolBar* toolbar = Tool(wnd, p.id);
        ASSERT_NE(toolbar, nullptr);
        const SECControlBarInfo* info = wnd->FindBarInfo(p.id);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(Visible(toolbar), p.visible);
        EXPECT_EQ(info->m_bFloating != FALSE, p.floating);
        if (!p.leftNeighbour) continue;
        const CRect mine = WindowRect(toolbar), theirs = WindowRect(Tool(wnd, p.leftNeighbour));
        EXPECT_EQ(mine.top, theirs.top) << "one row";
        EXPECT_GE(mine.left, theirs.right) << "to the right of its neighbour";
        EXPECT_LT(mine.left, theirs.right + 8);
    }
    CRect client;
    wnd->GetClientRect(&client);
    wnd->ClientToScreen(&client);
    // The menu bar along the top edge, the toolbars' row below it.
    CWnd* menuBar = wnd->GetControlBar(AFX_IDW_MENUBAR);
    ASSERT_NE(dynamic_cast<SECMenuBar*>(menuBar), nullptr);
    EXPECT_TRUE(Visible(menuBar));
    EXPECT_EQ(WindowRect(menuBar).top, client.top);
    EXPECT_EQ(WindowRect(menuBar).left, client.left);
    EXPECT_GE(WindowRect(Tool(wnd, kMain)).top, WindowRect(menuBar).bottom);
    EXPECT_LT(WindowRect(Tool(wnd, kMain)).top, WindowRect(menuBar).bottom + 8) << "the next row";
    EXPECT_EQ(WindowRect(Tool(wnd, kMain)).left, client.left);
}

TEST_F(Bars, ButtonDraggedOntoAnotherWindowsToolbarStaysHome) {
    CUIToolBar* source = Tool(m_pair[0], kMain);
    CUIToolBar* sameWindow = Tool(m_pair[0], kTools);
    CUIToolBar* otherWindow = Tool(m_pair[1], kTools);
    const auto dropOn = [&](CUIToolBar* target) {
        CRect r = WindowRect(target);
        return CRect(r.CenterPoint(), CSize(20, 20));
    };
    ASSERT_TRUE(CDropProbe::DropTrackedButton(source->GetManager(), source->GetBtn(2), 2, source, dropOn(otherWindow), FALSE));
    EXPECT_EQ(source->GetButtonIDs(), (std::vector<UINT>{101, 0, 102}));
    EXPECT_EQ(otherWindow->GetButtonIDs(), (std::vector<UINT>{301, 302}));
    // On its own window it moves.
    ASSERT_TRUE(CDropProbe::DropTrackedButton(source->GetManager(), source->GetBtn(2), 2, source, dropOn(sameWindow), FALSE));
    EXPECT_EQ(source->GetButtonIDs(), (std::vector<UINT>{101, 0}));
    EXPECT_EQ(sameWindow->GetBtnCount(), 3);
}

TEST_F(Bars, SyncingCopiesSeparatorsAndKeepsThemAtTheSource) {
    CUIToolBar* source = Tool(m_pair[0], kView);
    CUIToolBar* copy = Tool(m_pair[1], kView);
    // Adding to a toolbar of the window the user works in brings its group's copy in step at once.
    m_pair[0]->SetFocus();
    source->AddButton(1, 0);
    source->AddButton(2, 202);
    EXPECT_EQ(source->GetButtonIDs(), (std::vector<UINT>{201, 0, 202}));
    EXPECT_EQ(copy->GetButtonIDs(), (std::vector<UINT>{201, 0, 202}));
    EXPECT_EQ(Tool(m_single[0], kView)->GetButtonIDs(), (std::vector<UINT>{201})) << "another group is not synced";
}

TEST_F(Bars, IteratorWalksBarsOfAKind) {
    int bars = 0;
    for (TUIBarIterator<CUIControlBar> it(m_desk); it; ++it) {
        EXPECT_TRUE(it->GetDlgCtrlID() == static_cast<int>(kReportBar) || it->GetDlgCtrlID() == static_cast<int>(kSeriesBar));
        ++bars;
    }
    EXPECT_EQ(bars, 6);
    int toolbars = 0;
    for (TUIBarIterator<CUIToolBar> it(static_cast<const CFrameWnd*>(m_pair[0])); it; ++it) ++toolbars;
    EXPECT_EQ(toolbars, 5) << "the menu bar is no CUIToolBar";
    SECFrameWnd bare; // a frame without toolbars
    EXPECT_FALSE(static_cast<bool>(TUIBarIterator<CUIToolBar>(&bare)));
}

} // namespace
