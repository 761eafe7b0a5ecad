// Test support for desktops: a private registry, two screens side by side
// (as two monitor groups of one monitor each, or one group of both), the
// message channel on the test's thread and an application object, and a
// desktop whose windows, command handling and closing a test can steer.
#pragma once

#include "monitor_fixture.h"

#include "basecraft/messages.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/framework/monitorwnd.h"
#include "paneforge/framework/shortcuttable.h"
#include "paneforge/viewing/viewingarea.h"
#include "platform/ui/winapp.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace NTest {

inline const CRect kLeftScreen(0, 0, 1280, 1024);
inline const CRect kRightScreen(1280, 0, 3200, 1200);

// A desktop window that takes the commands of a test's set.
class CTrailDeskTopWnd : public CUIDeskTopWnd {
public:
    std::vector<std::string>* trail = nullptr;
    std::set<UINT> accepts;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        // Its own map comes first in the window's routing: stand in for it.
        if (nCode == CN_COMMAND && !pHandlerInfo && accepts.count(nID)) {
            if (trail) trail->push_back("desktop window");
            return TRUE;
        }
        return CUIDeskTopWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
};

// A command target of a desktop that takes the commands of a set.
class CTrailTarget : public CCmdTarget {
public:
    CTrailTarget(std::string name, std::vector<std::string>* trail, std::set<UINT> accepts)
        : m_name(std::move(name)), m_trail(trail), m_accepts(std::move(accepts)) {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        if (nCode == CN_COMMAND && !pHandlerInfo && m_accepts.count(nID)) {
            m_trail->push_back(m_name);
            return TRUE;
        }
        return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

private:
    std::string m_name;
    std::vector<std::string>* m_trail;
    std::set<UINT> m_accepts;
};

class CTestDeskTop : public CUIDeskTop {
public:
    // Windows made for the desktop, as they were handed out.
    std::vector<CTrailDeskTopWnd*> made;
    std::vector<std::string>* trail = nullptr;
    std::set<UINT> windowAccepts;
    bool refuse = false;
    bool failWindows = false;
    int* leaves = nullptr;

    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd* monitorWnd) override {
        if (failWindows) return nullptr;
        auto* wnd = new CTrailDeskTopWnd;
        wnd->trail = trail;
        wnd->accepts = windowAccepts;
        if (!wnd->Create(this, monitorWnd)) {
            wnd->DestroyWindow();
            return nullptr;
        }
        made.push_back(wnd);
        return wnd;
    }
    // As a module's desktop does: what a viewport leaves goes to the viewing area.
    BOOL OnViewportCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
        CUIViewingArea* area = GetViewingArea();
        return area && area->OnCmdMsg(id, code, extra, info);
    }
    // As a module desktop fills in its shortcuts.
    void SetShortcuts(std::unique_ptr<CUIShortcutTable> table) { m_shortcuts = std::move(table); }

protected:
    bool HandleLeaveDeskTop(bool flag, ESaveProtocol protocol) override {
        if (leaves) ++*leaves;
        if (refuse) return false;
        return CUIDeskTop::HandleLeaveDeskTop(flag, protocol);
    }
};

class CDeskTest : public CMonitorTest {
protected:
    void SetUp() override {
        CMonitorTest::SetUp();
        NMessageImpl::InitMsg();
    }
    void TearDown() override {
        DestroyTopLevelWindows();
        CUIMonitorMgr::ResetForTesting();
        NMessageImpl::ExitMsg();
        CMonitorTest::TearDown();
    }
    // One at a time: a window takes the windows it owns with it.
    static void DestroyTopLevelWindows() {
        for (std::vector<CWnd*> left = NUi::GetTopLevelWindows(); !left.empty(); left = NUi::GetTopLevelWindows())
            left.front()->DestroyWindow();
    }
    // The two screens as groups of the given layouts ("1 1" each, or one "1 2").
    static void UseGroups(const std::vector<const wchar_t*>& layouts) {
        for (int g = 0; g < static_cast<int>(layouts.size()); ++g) {
            CString name;
            name.Format(L"Group %d", g);
            MonitorsKey(name).SetTagCString(L"MonitorLayout", layouts[static_cast<std::size_t>(g)]);
        }
        UseScreens({kLeftScreen, kRightScreen});
    }
    // The key a desktop reads its monitors from, with the values given.
    static CGKey DeskKey(const wchar_t* groups, const wchar_t* ids = nullptr) {
        CGKey key;
        EXPECT_TRUE(key.OpenApp(L"Desk", true));
        if (groups) key.SetTagCString(L"MonitorGroups", groups);
        if (ids) key.SetTagCString(L"Monitor ID(s)", ids);
        return key;
    }
    // A desktop without parent (the test keeps it until it closes itself).
    template <class TDesk = CTestDeskTop>
    static TDesk* NewRoot(const CGKey& key, std::vector<std::string>* trail = nullptr,
                          std::set<UINT> windowAccepts = {}) {
        auto* desk = new TDesk;
        desk->trail = trail;
        desk->windowAccepts = std::move(windowAccepts);
        desk->CreatePopup(key, key, key, L"Lumivue", nullptr);
        // As a module desktop shows its windows once they are made.
        CUIMonitorMgr::Instance()->UpdateAll(true);
        return desk;
    }
    static CTestDeskTop* NewChild(CUIDeskTop* parent, const CGKey& key) {
        auto* desk = new CTestDeskTop;
        desk->Create(parent, key, key);
        CUIMonitorMgr::Instance()->UpdateAll(true);
        return desk;
    }
    static CRect WindowRect(CWnd* wnd) {
        CRect r;
        wnd->GetWindowRect(&r);
        return r;
    }
    static bool Visible(CWnd* wnd) { return wnd->GetSafeHwnd() && (wnd->GetStyle() & WS_VISIBLE); }
    // Closes the desktop (none: nothing) and hands out what its closing posted.
    void CloseDeskAndPump(CUIDeskTop* desk) {
        if (desk) desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        while (m_app.PeekAppMessage()) {
            MSG msg{};
            if (!m_app.PumpMessage(&msg)) break;
        }
    }

    CWinApp m_app{L"Lumivue"};
};

} // namespace NTest
