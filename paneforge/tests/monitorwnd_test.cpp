// Monitor windows over fixed screens without a display: how the manager
// makes them from the user's settings, reuses a free one, survives a window
// that cannot be made, keeps windows on their work areas when there are
// several monitors and saves the place of a single-monitor window.
#include "paneforge/framework/monitormgr.h"
#include "paneforge/framework/monitorwnd.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/framework/uiwinapp.h"

#include "desk_fixture.h"

#include <gtest/gtest.h>

namespace {

const CRect& kLeft = NTest::kLeftScreen;
const CRect& kRight = NTest::kRightScreen;

class MonitorWnds : public NTest::CDeskTest {
protected:
    void TearDown() override {
        CUIMonitorMgr::SetWndFactory(nullptr);
        NTest::CDeskTest::TearDown();
    }
    static CGKey UserKey() {
        MachineKey(); // the user's layer lies over the application key
        CGKey key;
        EXPECT_TRUE(key.OpenUser(CString(), true));
        return key;
    }
    // Starts again from no windows and no manager.
    static void Restart() {
        DestroyTopLevelWindows();
        CUIMonitorMgr::ResetForTesting();
    }
};

TEST_F(MonitorWnds, ASingleMonitorWindowTakesItsModeBoxesAndPlaceFromTheUser) {
    UseScreens({kLeft});
    struct Case {
        const wchar_t* mode; // null: not stored
        const wchar_t* position;
        bool minimizeBox, maximizeBox;
        bool maximized;
        CRect rect;
    } cases[] = {
        {nullptr, nullptr, false, false, true, kLeft},
        {L"maximize", L"0 0 0 0", true, false, true, kLeft},
        {L"NORMAL", L"100 50 900 650", false, true, false, CRect(100, 50, 900, 650)},
        {L"MINIMIZE", L"100 50 900 650", true, true, false, CRect(100, 50, 900, 650)},
    };
    for (const Case& c : cases) {
        Restart();
        CGKey user = UserKey();
        if (c.mode) user.SetTagCString(L"Mode", c.mode);
        if (c.position) user.SetTagCString(L"Position", c.position);
        user.SetTagBool(L"MinimizeBox", c.minimizeBox);
        user.SetTagBool(L"MaximizeBox", c.maximizeBox);

        CUIMonitorWnd* wnd = CUIMonitorMgr::Instance()->CreateMonitorWnd(0, nullptr);
        ASSERT_NE(wnd, nullptr);
        const DWORD style = wnd->GetStyle();
        EXPECT_EQ((style & WS_MAXIMIZE) != 0, c.maximized);
        EXPECT_EQ((style & WS_MINIMIZEBOX) != 0, c.minimizeBox);
        EXPECT_EQ((style & WS_MAXIMIZEBOX) != 0, c.maximizeBox);
        EXPECT_NE(style & WS_THICKFRAME, 0u);
        EXPECT_EQ(WindowRect(wnd), c.rect);
        EXPECT_EQ(wnd->GetMonitorIndex(), 0);
        EXPECT_EQ(CUIMonitorMgr::Instance()->GetMainMonitorWnd(), wnd);
        // A missing mode was not written.
        CString stored;
        EXPECT_EQ(UserKey().GetTagCString(&stored, L"Mode"), c.mode != nullptr);
    }
}

TEST_F(MonitorWnds, WithSeveralMonitorsEachWindowSitsOnItsWorkAreaAndAFreeOneIsReused) {
    MonitorsKey().SetTagBool(L"AlwaysOnTop", true);
    UseScreens({kLeft, kRight});
    CUIMonitorMgr* mgr = CUIMonitorMgr::Instance();
    EXPECT_EQ(mgr->GetExStyle(), WS_EX_TOPMOST);

    CUIMonitorWnd* first = mgr->CreateMonitorWnd(1, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(WindowRect(first), kRight);
    EXPECT_EQ(first->GetStyle() & (WS_THICKFRAME | WS_MAXIMIZE), 0u);
    EXPECT_NE(first->GetExStyle() & WS_EX_TOPMOST, 0u);
    // Not in use: handed out again, for another monitor.
    EXPECT_EQ(mgr->CreateMonitorWnd(0, nullptr), first);
    EXPECT_EQ(first->GetMonitorIndex(), 0);

    CUIDeskTopWnd shown; // stands for a desktop window; never made
    shown.SetMonitorIndex(0);
    first->SetDeskTopWnd(&shown);
    CUIMonitorWnd* second = mgr->CreateMonitorWnd(1, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetOwner(), first);
    EXPECT_EQ(mgr->GetMonitorWndCount(), 2);

    // UpdateAll: the window in use goes to its desktop window's monitor and
    // shows; the free one hides.
    second->ShowWindow(SW_SHOW);
    mgr->UpdateAll(true);
    EXPECT_EQ(WindowRect(first), kLeft);
    EXPECT_TRUE(first->IsWindowVisible());
    EXPECT_FALSE(second->IsWindowVisible());

    // Moved or sized by anyone, a window goes back onto its work area.
    struct Case {
        CRect to;
    } cases[] = {{CRect(100, 100, 900, 700)}, {CRect(0, 0, 640, 480)}, {CRect(1500, 0, 2780, 1024)}};
    for (const Case& c : cases) {
        first->MoveWindow(&c.to);
        EXPECT_EQ(WindowRect(first), kLeft);
        second->MoveWindow(&c.to);
        EXPECT_EQ(WindowRect(second), kRight);
    }
    first->SetDeskTopWnd(nullptr);
}

// Windows whose creation fails after or before their window was made.
class CRefusingMonitorWnd : public CUIMonitorWnd {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CREATE) return -1;
        return CUIMonitorWnd::WindowProc(message, wParam, lParam);
    }
};

class CUnmadeMonitorWnd : public CUIMonitorWnd {
protected:
    BOOL PreCreateWindow(CREATESTRUCT&) override { return FALSE; }
};

TEST_F(MonitorWnds, AWindowThatCannotBeMadeIsNotHandedOutNorKept) {
    UseScreens({kLeft, kRight});
    CUIMonitorMgr::WndFactory factories[] = {
        [] { return static_cast<CUIMonitorWnd*>(new CRefusingMonitorWnd); },
        [] { return static_cast<CUIMonitorWnd*>(new CUnmadeMonitorWnd); },
    };
    for (CUIMonitorMgr::WndFactory factory : factories) {
        Restart();
        CUIMonitorMgr::SetWndFactory(factory);
        EXPECT_EQ(CUIMonitorMgr::Instance()->CreateMonitorWnd(0, nullptr), nullptr);
        EXPECT_EQ(CUIMonitorMgr::Instance()->GetMonitorWndCount(), 0);
        EXPECT_EQ(CUIMonitorMgr::Instance()->GetMainMonitorWnd(), nullptr);
        CUIMonitorMgr::SetWndFactory(nullptr);
        CUIMonitorWnd* made = CUIMonitorMgr::Instance()->CreateMonitorWnd(0, nullptr);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(CUIMonitorMgr::Instance()->GetMainMonitorWnd(), made);
    }
}

TEST_F(MonitorWnds, ClosingASingleMonitorWindowSavesItsPlaceUnlessItIsMinimised) {
    UseScreens({kLeft});
    CGKey user = UserKey();
    user.SetTagCString(L"Mode", L"NORMAL");
    user.SetTagCString(L"Position", L"10 20 1000 800");
    CUIMonitorWnd* wnd = CUIMonitorMgr::Instance()->CreateMonitorWnd(0, nullptr);
    ASSERT_NE(wnd, nullptr);

    wnd->MoveWindow(120, 80, 900, 700);
    wnd->ShowWindow(SW_SHOWMINIMIZED);
    wnd->SendMessage(WM_CLOSE);
    EXPECT_EQ(UserKey().GetTagCString(L"Position", CString()), CString(L"10 20 1000 800"));

    wnd->ShowWindow(SW_RESTORE);
    wnd->SendMessage(WM_CLOSE);
    EXPECT_EQ(UserKey().GetTagCString(L"Position", CString()), CString(L"120 80 1020 780"));
    EXPECT_EQ(UserKey().GetTagCString(L"Mode", CString()), CString(L"NORMAL"));
    // No desktop: the window stays.
    EXPECT_NE(wnd->GetSafeHwnd(), nullptr);
    // A foreground request reaching a window without a desktop changes nothing.
    CUIWinApp::s_dwMessageForeground = RegisterWindowMessageW(L"Lumivue/Application");
    EXPECT_EQ(wnd->SendMessage(CUIWinApp::s_dwMessageForeground), 0);
}

} // namespace
