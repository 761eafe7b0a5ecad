// CUIMonitorMgr: makes and keeps the monitor windows, one per monitor that
// shows part of the user interface. The first one made is the application's
// main window and the owner of the others.
#pragma once

#include "platform/types.h"
#include "platform/ui/uitypes.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CUIMonitorWnd;

class CUIMonitorMgr {
public:
    static CUIMonitorMgr* Instance();
    ~CUIMonitorMgr();
    CUIMonitorMgr(const CUIMonitorMgr&) = delete;
    CUIMonitorMgr& operator=(const CUIMonitorMgr&) = delete;

    // A monitor window for the monitor: the first one showing no desktop
    // window, else a new one. None when its window cannot be made.
    CUIMonitorWnd* CreateMonitorWnd(int monitor, HICON icon);
    CUIMonitorWnd* GetMainMonitorWnd() const;
    // ShowWindow on the main monitor window; nothing while there is none.
    void ShowWindows(int command);
    // Each window with a desktop window takes its monitor, place and
    // contents; the others are hidden.
    void UpdateAll(bool show);
    int GetMonitorWndCount() const { return static_cast<int>(m_monitorWnds.size()); }
    CUIMonitorWnd* GetMonitorWnd(int index) const { return m_monitorWnds[static_cast<std::size_t>(index)]; }
    DWORD GetExStyle() const { return m_dwExStyle; }

    // A monitor window that is being deleted leaves the list.
    static void Forget(CUIMonitorWnd* wnd);
    // Tests start from no manager (its windows must be gone).
    static void ResetForTesting();
    // What new monitor windows are made as (null: CUIMonitorWnd); for tests.
    using WndFactory = CUIMonitorWnd* (*)();
    static void SetWndFactory(WndFactory factory);

private:
    CUIMonitorMgr();

    std::vector<CUIMonitorWnd*> m_monitorWnds;
    // The window being made, until it is made or deleted itself.
    CUIMonitorWnd* m_pCreating = nullptr;
    DWORD m_dwExStyle = 0;

    static std::unique_ptr<CUIMonitorMgr> s_qtype;
    static std::mutex s_sect;
};
