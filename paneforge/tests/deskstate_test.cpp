// The docking layout a desktop window loads: the one stored under its
// permanent name, else the one under its fallback name, else none (the
// default case), and whether the tool-tab bar exists afterwards.
#include "desk_fixture.h"

#include "basecraft/registry.h"
#include "platform/registry.h"
#include "platform/ui/dockstate.h"

#include <gtest/gtest.h>

namespace {

using NTest::CTestDeskTop;

// Checks which stored docking layout a desktop window takes up, and that closing the desktop
// stores one. The tests write and read the layouts in the registry themselves, while the desktop
// reaches them through LoadState and CloseDeskTop. One tool-tab bar serves as the probe: the
// permanent layout, the fallback and the built-in default each put it on a different side, so its
// side afterwards tells which one won. The windows are made inside CreatePopup, so a desktop's
// options have to be set before that call.
constexpr UINT kToolTabs = 10969;

// A desktop window with a fallback layout name and, when asked, the tool-tab bar.
class CFallbackWnd : public NTest::CTrailDeskTopWnd {
public:
    bool withToolTabs = true;
    CString GetFallbackName() const override { return L"Fallback"; }
    // The base call comes first because the bar needs this window's handle for its parent. The bar
    // starts at the bottom, the side expected when no layout is loaded.
    BOOL Create(CUIDeskTop* desktop, CUIMonitorWnd* monitorWnd) override {
        if (!CUIDeskTopWnd::Create(desktop, monitorWnd)) return FALSE;
        EnableDocking(CBRS_ALIGN_ANY);
        if (withToolTabs) {
            auto* bar = new SECControlBar;
            // The bar frees itself when its window goes, so nothing here keeps or deletes it.
            bar->m_bAutoDelete = TRUE;
            if (!bar->Create(this, L"Tool tabs", WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, kToolTabs)) return FALSE;
        }
        return TRUE;
    }
};

class CFallbackDeskTop : public CTestDeskTop {
public:
    bool withToolTabs = true;
    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd* monitorWnd) override {
        auto* wnd = new CFallbackWnd;
        wnd->withToolTabs = withToolTabs;
        // A window that got a handle is ended through DestroyWindow; one that never did has
        // nothing to destroy and is deleted directly.
        if (!wnd->Create(this, monitorWnd)) {
            if (wnd->GetSafeHwnd())
                wnd->DestroyWindow();
            else
                delete wnd;
            return nullptr;
        }
        return wnd;
    }
};

class DeskState : public NTest::CDeskTest {
protected:
    // Stores a layout whose tool-tab bar docks on the given side.
    static void Store(const CString& name, UINT dockBar) {
        CGRegKey states;
        // The last part of the path must equal the application name given to CreatePopup, or the
        // window would not find the layout.
        ASSERT_TRUE(states.Open(HKEY_CURRENT_USER,
                                CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), L"DockedWindows\\Lumivue"), KEY_ALL_ACCESS,
                                true));
        SECDockState state;
        SECControlBarInfo info(kToolTabs);
        info.m_nDockBarID = dockBar;
        info.m_nHeight = 120;
        state.m_arrBarInfo.push_back(info);
        ASSERT_TRUE(state.SaveState(states.GetHandle(), name));
    }
};

TEST_F(DeskState, TheFallbackLayoutIsLoadedWhenThePermanentNameHasNone) {
    const CString permanent = L"CUIDeskTopWnd-1x2-1";
    // The last row stores a fallback layout but leaves out the bar that layout names, and the load
    // then reports the default.
    struct Case {
        const char* name;
        bool storePermanent, storeFallback, toolTabs;
        int isDefault;
        UINT dockedOn; // the tool-tab bar's dock bar afterwards (0: not asked)
    } cases[] = {
        {"permanent layout", true, true, true, FALSE, AFX_IDW_DOCKBAR_TOP},
        {"fallback layout", false, true, true, FALSE, AFX_IDW_DOCKBAR_LEFT},
        {"no layout", false, false, true, TRUE, AFX_IDW_DOCKBAR_BOTTOM},
        {"fallback layout without the tool-tab bar", false, true, false, TRUE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseGroups({L"1 2"});
        {
            // Drops what an earlier row stored, so that a row without a permanent layout really
            // has none. On the first pass the key may not exist, which is fine.
            CGRegKey states;
            if (states.Open(HKEY_CURRENT_USER, CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), L"DockedWindows"),
                            KEY_ALL_ACCESS))
                states.DeleteKey(L"Lumivue", true);
        }
        if (c.storePermanent) Store(permanent, AFX_IDW_DOCKBAR_TOP);
        if (c.storeFallback) Store(L"Fallback", AFX_IDW_DOCKBAR_LEFT);
        // Built by hand rather than with NewRoot, which calls CreatePopup itself and leaves no
        // moment to set withToolTabs.
        auto* desk = new CFallbackDeskTop;
        desk->withToolTabs = c.toolTabs;
        desk->CreatePopup(DeskKey(nullptr), DeskKey(nullptr), DeskKey(nullptr), L"Lumivue", nullptr);
        ASSERT_EQ(desk->GetDeskTopWndCount(), 1);
        CUIDeskTopWnd* wnd = desk->GetDeskTopWnd(0);
        ASSERT_EQ(wnd->GetPermanentName(), permanent);
        // Neither TRUE nor FALSE, so a LoadState that leaves the flag unwritten fails the
        // comparison.
        int isDefault = -1;
        ASSERT_TRUE(wnd->LoadState(&isDefault));
        EXPECT_EQ(isDefault, c.isDefault);
        if (c.dockedOn) {
            const SECControlBarInfo* info = wnd->FindBarInfo(kToolTabs);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->m_nDockBarID, c.dockedOn);
        }
        // A second load keeps the layout loaded first and leaves the flag as given.
        int again = FALSE;
        ASSERT_TRUE(wnd->LoadState(&again));
        // In the "no layout" row the first load gave TRUE, yet this one stays FALSE as passed in.
        // Without the bar, the second load reports TRUE again.
        EXPECT_EQ(again, c.toolTabs ? FALSE : TRUE);
        desk->SetAllowSavingAllDockedStates(FALSE);
        ASSERT_TRUE(desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
        CUIMonitorMgr::ResetForTesting();
        // Keeps a main window of this row's closed desktop from being carried over into the next
        // row.
        if (AfxGetApp()) AfxGetApp()->m_pMainWnd = nullptr;
    }
}

TEST_F(DeskState, ClosingADesktopSavesItsLayoutUnderThePermanentName) {
    UseGroups({L"1 2"});
    auto* desk = new CFallbackDeskTop;
    desk->CreatePopup(DeskKey(nullptr), DeskKey(nullptr), DeskKey(nullptr), L"Lumivue", nullptr);
    CUIDeskTopWnd* wnd = desk->GetDeskTopWnd(0);
    // Starts as FALSE, so the TRUE expected below has to come from LoadState.
    int isDefault = FALSE;
    ASSERT_TRUE(wnd->LoadState(&isDefault));
    EXPECT_TRUE(isDefault);
    // Right is neither the bar's starting side nor one used by Store, so finding it in the
    // registry later proves that this move was saved.
    wnd->DockControlBar(wnd->GetControlBar(kToolTabs), AFX_IDW_DOCKBAR_RIGHT, 0, 0, 1.0f, 140);
    desk->SetAllowSavingAllDockedStates(TRUE);
    ASSERT_TRUE(desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
    AfxGetApp()->m_pMainWnd = nullptr;

    CGRegKey states;
    ASSERT_TRUE(states.Open(HKEY_CURRENT_USER, CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), L"DockedWindows\\Lumivue"),
                            KEY_READ));
    // A fresh state object reads the registry, since the window that held the layout went with its
    // desktop.
    SECDockState saved;
    ASSERT_TRUE(saved.LoadState(states.GetHandle(), L"CUIDeskTopWnd-1x2-1"));
    const SECControlBarInfo* info = saved.Find(kToolTabs);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_nDockBarID, AFX_IDW_DOCKBAR_RIGHT);
}

} // namespace
