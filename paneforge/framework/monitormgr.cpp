#include "paneforge/framework/monitormgr.h"

#include "basecraft/gkey.h"
#include "paneforge/framework/monitorwnd.h"
#include "paneforge/framework/desktopwnd.h"
#include "widgetry/monitorsystem.h"

#include <algorithm>

std::unique_ptr<CUIMonitorMgr> CUIMonitorMgr::s_qtype;
std::mutex CUIMonitorMgr::s_sect;

namespace {

std::atomic<CUIMonitorMgr*> g_instance{nullptr};
CUIMonitorMgr::WndFactory g_factory = nullptr;

} // namespace

CUIMonitorMgr* CUIMonitorMgr::Instance() {
    if (CUIMonitorMgr* mgr = g_instance.load()) return mgr;
    std::lock_guard<std::mutex> guard(s_sect);
    if (!s_qtype) {
        s_qtype.reset(new CUIMonitorMgr);
        g_instance.store(s_qtype.get());
    }
    return s_qtype.get();
}

void CUIMonitorMgr::ResetForTesting() {
    std::lock_guard<std::mutex> guard(s_sect);
    g_instance.store(nullptr);
    s_qtype.reset();
}

CUIMonitorMgr::CUIMonitorMgr() {
    CGKey key;
    if (key.OpenVestral(L"Monitors", true, false) && key.GetTagBool(L"AlwaysOnTop", false, true))
        m_dwExStyle = WS_EX_TOPMOST;
}

// The windows delete themselves with their window handles.
CUIMonitorMgr::~CUIMonitorMgr() = default;

CUIMonitorWnd* CUIMonitorMgr::GetMainMonitorWnd() const {
    return m_monitorWnds.empty() ? nullptr : m_monitorWnds.front();
}

void CUIMonitorMgr::ShowWindows(int command) {
    if (!m_monitorWnds.empty()) m_monitorWnds.front()->ShowWindow(command);
}

CUIMonitorWnd* CUIMonitorMgr::CreateMonitorWnd(int monitor, HICON icon) {
    for (CUIMonitorWnd* wnd : m_monitorWnds) {
        if (!wnd->IsInUse()) {
            wnd->SetMonitorIndex(monitor);
            return wnd;
        }
    }

    DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU;
    bool maximizeBox = false;
    CString mode;
    CGKey user;
    if (user.OpenUser(CString(), false) && user.IsReadable()) {
        maximizeBox = user.GetTagBool(L"MaximizeBox", false, false);
        if (user.GetTagBool(L"MinimizeBox", false, false)) style |= WS_MINIMIZEBOX;
        mode = user.GetTagCString(L"Mode", L"MAXIMIZE", true, false);
    }

    CRect rect;
    const CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    const int index = monitor >= 0 && monitor < system->GetMonitorCount() ? monitor : 0;
    if (system->IsMultiMonitor()) {
        rect = system->GetMonitor(index).GetWorkArea();
    } else {
        style |= WS_THICKFRAME;
        if (maximizeBox) style |= WS_MAXIMIZEBOX;
        if (mode.CompareNoCase(L"MAXIMIZE") == 0) style |= WS_MAXIMIZE;
        rect = system->GetStartUpPosition();
        if (rect == CRect(0, 0, 0, 0)) rect = system->GetMonitor(0).GetWorkArea();
    }

    CUIMonitorWnd* wnd = g_factory ? g_factory() : new CUIMonitorWnd;
    CWnd* owner = m_monitorWnds.empty() ? nullptr : m_monitorWnds.front();
    // Known before the window's first size and move, which keep it on its work area.
    wnd->SetMonitorIndex(monitor);
    m_pCreating = wnd;
    const BOOL created = wnd->Create(nullptr, L"", style, rect, owner, nullptr, m_dwExStyle, nullptr, icon);
    const bool alive = m_pCreating == wnd;
    m_pCreating = nullptr;
    if (!created) {
        // A desktop must not be handed a shell without a window. A frame
        // whose window was made and refused its creation has deleted itself.
        if (alive) {
            if (wnd->GetSafeHwnd())
                wnd->DestroyWindow();
            else
                delete wnd;
        }
        return nullptr;
    }
    wnd->SetMonitorIndex(monitor);
    m_monitorWnds.push_back(wnd);
    return wnd;
}

void CUIMonitorMgr::Forget(CUIMonitorWnd* wnd) {
    CUIMonitorMgr* mgr = g_instance.load();
    if (!mgr) return;
    std::erase(mgr->m_monitorWnds, wnd);
    if (mgr->m_pCreating == wnd) mgr->m_pCreating = nullptr;
}

void CUIMonitorMgr::SetWndFactory(WndFactory factory) { g_factory = factory; }

void CUIMonitorMgr::UpdateAll(bool show) {
    for (CUIMonitorWnd* wnd : m_monitorWnds) {
        if (CUIDeskTopWnd* desk = wnd->GetDeskTopWnd()) {
            wnd->SetMonitorIndex(desk->GetMonitorIndex());
            wnd->UpdatePosition();
            wnd->Show(show);
        } else {
            wnd->ShowWindow(SW_HIDE);
        }
    }
}
