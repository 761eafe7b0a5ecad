#include "paneforge/framework/monitorwnd.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/framework/uimessages.h"
#include "paneforge/framework/uiwinapp.h"
#include "platform/ui/dialog.h"
#include "widgetry/monitorsystem.h"

namespace {

// The smallest a single-monitor window may be made.
constexpr int kMinTrackWidth = 800;
constexpr int kMinTrackHeight = 600;

CCtlMonitorSystem* MonitorSystem() {
    try {
        return CCtlMonitorSystem::Instance();
    } catch (const CCtlMonitorException&) {
        return nullptr;
    }
}

} // namespace

BEGIN_MESSAGE_MAP(CUIMonitorWnd, CUIFrameWnd)
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_GETMINMAXINFO()
ON_WM_CLOSE()
ON_MESSAGE(WM_NCACTIVATE, OnNcActivate)
END_MESSAGE_MAP()

CUIMonitorWnd::CUIMonitorWnd() = default;
CUIMonitorWnd::~CUIMonitorWnd() { CUIMonitorMgr::Forget(this); }

bool CUIMonitorWnd::IsMultiMonitor() const {
    const CCtlMonitorSystem* system = MonitorSystem();
    return system && system->IsMultiMonitor();
}

CRect CUIMonitorWnd::GetWorkArea() const {
    const CCtlMonitorSystem* system = MonitorSystem();
    if (!system || system->GetMonitorCount() == 0) return CRect();
    const int index = m_nMonitor >= 0 && m_nMonitor < system->GetMonitorCount() ? m_nMonitor : 0;
    return system->GetMonitor(index).GetWorkArea();
}

void CUIMonitorWnd::UpdatePosition() {
    if (!GetSafeHwnd() || !IsMultiMonitor()) return;
    const CRect area = GetWorkArea();
    SetWindowPos(nullptr, area.left, area.top, area.Width(), area.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CUIMonitorWnd::Show(bool show) {
    if (!GetSafeHwnd()) return;
    if (m_pDeskTopWnd && m_pDeskTopWnd->GetSafeHwnd()) {
        CRect client;
        GetClientRect(&client);
        m_pDeskTopWnd->SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(),
                                    SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
        SetMenu(m_pDeskTopWnd->GetDesktopMenu());
        // An empty caption first, so that the same caption is painted again.
        SetWindowText(L"");
        if (const CUIDeskTop* desktop = m_pDeskTopWnd->GetDeskTop())
            SetWindowText(desktop->GetApplicationName().GetString());
        if (show) m_pDeskTopWnd->ShowWindow(SW_SHOW);
        m_pDeskTopWnd->SetFocus();
    }
    ShowWindow((GetStyle() & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
}

HACCEL CUIMonitorWnd::GetDefaultAccelerator() {
    return m_pDeskTopWnd ? m_pDeskTopWnd->GetDefaultAccelerator() : nullptr;
}

BOOL CUIMonitorWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Its own map, then the desktop window (which asks its desktop and
    // finally the application).
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (m_pDeskTopWnd) return m_pDeskTopWnd->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return CUIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CUIMonitorWnd::WinHelp(DWORD_PTR data, UINT command) {
    if (m_pDeskTopWnd) m_pDeskTopWnd->WinHelp(data, command);
}

BOOL CUIMonitorWnd::DestroyWindow() { return CWnd::DestroyWindow(); }

BOOL CUIMonitorWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CUIFrameWnd::PreCreateWindow(cs)) return FALSE;
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    return TRUE;
}

LRESULT CUIMonitorWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != 0 && message == CUIWinApp::s_dwMessageForeground) return OnForegroundMessage(wParam, lParam);
    return CUIFrameWnd::WindowProc(message, wParam, lParam);
}

void CUIMonitorWnd::OnSize(UINT type, int cx, int cy) {
    if (KeepOnWorkArea()) return;
    if (m_pDeskTopWnd && m_pDeskTopWnd->GetSafeHwnd() && type != SIZE_MINIMIZED)
        m_pDeskTopWnd->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    CUIFrameWnd::OnSize(type, cx, cy);
    if (m_pDeskTopWnd) {
        const CUIDeskTop* desktop = m_pDeskTopWnd->GetDeskTop();
        if (desktop && desktop->GetWindow() == m_pDeskTopWnd) m_pDeskTopWnd->WindowStateChanged(type);
    }
}

bool CUIMonitorWnd::KeepOnWorkArea() {
    if (!IsMultiMonitor()) return false;
    // A monitor window belongs to its monitor: whatever moved or sized it,
    // back it goes (the move back sends its own size and move).
    const CRect area = GetWorkArea();
    CRect rect;
    GetWindowRect(&rect);
    if (rect == area || area.IsRectEmpty()) return false;
    MoveWindow(&area, TRUE);
    return true;
}

void CUIMonitorWnd::OnMove(int x, int y) {
    if (IsMultiMonitor()) {
        KeepOnWorkArea();
        return;
    }
    (void)x;
    (void)y;
    Default();
    if (m_pDeskTopWnd) (new CUIMsgUpdateMagGlass)->Send();
}

void CUIMonitorWnd::OnGetMinMaxInfo(MINMAXINFO* info) {
    CUIFrameWnd::OnGetMinMaxInfo(info);
    info->ptMaxTrackSize = info->ptMaxSize;
    info->ptMinTrackSize = CPoint(kMinTrackWidth, kMinTrackHeight);
}

void CUIMonitorWnd::OnClose() {
    // The window manager's close while a box is up is not acted on, as a
    // window disabled under a modal dialog takes no close: the box's loop
    // and its caller still use the desktop.
    if (CDialog::IsModalLoopRunning()) {
        NGEventLog::LogIf(NGEventLog::Information, -1,
                          [] { return NGEventLog::CMessage(L"Window close ignored: a dialog is open"); });
        return;
    }
    if (!IsMultiMonitor()) SaveWindowPos();
    if (m_pDeskTopWnd) {
        if (CUIDeskTop* desktop = m_pDeskTopWnd->GetDeskTop()) desktop->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
    }
}

void CUIMonitorWnd::SaveWindowPos() {
    CGKey key;
    if (!key.OpenUser(CString(), false) || !key.IsWriteable() || !GetSafeHwnd() || IsIconic()) return;
    WINDOWPLACEMENT placement;
    if (!GetWindowPlacement(&placement)) return;
    const RECT& rect = placement.rcNormalPosition;
    CString position;
    position.Format(L"%i %i %i %i", rect.left, rect.top, rect.right, rect.bottom);
    if (!key.SetTagCString(L"Position", position))
        NGEventLog::Log(NGEventLog::Error, 11418, NGEventLog::CMessage(L"Could not write window position to registry"));
    if (!key.SetTagCString(L"Mode", (GetStyle() & WS_MAXIMIZE) ? L"MAXIMIZE" : L"NORMAL"))
        NGEventLog::Log(NGEventLog::Error, 11419, NGEventLog::CMessage(L"Could not write window mode to registry"));
}

LRESULT CUIMonitorWnd::OnForegroundMessage(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
    if (!m_pDeskTopWnd) return 0;
    const CUIDeskTop* desktop = m_pDeskTopWnd->GetDeskTop();
    if (!desktop || desktop->GetWindow() != m_pDeskTopWnd) return 0;
    CUIMonitorWnd* main = CUIMonitorMgr::Instance()->GetMainMonitorWnd();
    WINDOWPLACEMENT placement;
    if (!GetWindowPlacement(&placement)) {
        if (main) main->ShowWindow(SW_SHOWMAXIMIZED);
    } else if (placement.showCmd == SW_SHOWMINIMIZED) {
        if (main) main->ShowWindow(placement.flags == WPF_RESTORETOMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    } else {
        // The window manager decides about the foreground; raising and
        // focusing is what a program may ask for.
        BringWindowToTop();
        SetFocus();
    }
    return 1;
}

LRESULT CUIMonitorWnd::OnNcActivate(WPARAM active, LPARAM) {
    // The desktop window is a child: it hears of its monitor window's activation from here.
    if (m_pDeskTopWnd && m_pDeskTopWnd->GetSafeHwnd())
        m_pDeskTopWnd->SendMessage(WM_ACTIVATE, MAKEWPARAM(active ? 1 : 0, IsIconic() ? 1 : 0), 0);
    return TRUE;
}
