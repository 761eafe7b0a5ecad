#include "paneforge/framework/monitorwnd.h"

BEGIN_MESSAGE_MAP(CUIMonitorWnd, CUIFrameWnd)
END_MESSAGE_MAP()

CUIMonitorWnd::CUIMonitorWnd() = default;
CUIMonitorWnd::~CUIMonitorWnd() = default;

void CUIMonitorWnd::UpdatePosition() {}
void CUIMonitorWnd::Show(bool show) { (void)show; }
HACCEL CUIMonitorWnd::GetDefaultAccelerator() { return nullptr; }
BOOL CUIMonitorWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return CUIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
BOOL CUIMonitorWnd::DestroyWindow() { return CWnd::DestroyWindow(); }
BOOL CUIMonitorWnd::PreCreateWindow(CREATESTRUCT& cs) { return CUIFrameWnd::PreCreateWindow(cs); }
LRESULT CUIMonitorWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return CUIFrameWnd::WindowProc(message, wParam, lParam);
}
void CUIMonitorWnd::WinHelp(DWORD_PTR data, UINT command) {
    (void)data;
    (void)command;
}
void CUIMonitorWnd::OnSize(UINT, int, int) {}
void CUIMonitorWnd::OnMove(int, int) {}
void CUIMonitorWnd::OnGetMinMaxInfo(MINMAXINFO*) {}
void CUIMonitorWnd::OnClose() {}
LRESULT CUIMonitorWnd::OnForegroundMessage(WPARAM, LPARAM) { return 0; }
BOOL CUIMonitorWnd::OnQueryEndSession() { return TRUE; }
void CUIMonitorWnd::OnEndSession(BOOL) {}
void CUIMonitorWnd::OnSysCommand(UINT, LPARAM) {}
void CUIMonitorWnd::SaveWindowPos() {}
bool CUIMonitorWnd::CloseAllDeskTops() { return true; }
CRect CUIMonitorWnd::GetWorkArea() const { return CRect(); }
bool CUIMonitorWnd::IsMultiMonitor() const { return false; }
