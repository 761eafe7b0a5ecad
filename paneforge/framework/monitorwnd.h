// CUIMonitorWnd: the top-level window of one monitor. An empty shell that
// holds at most one desktop window, keeps itself on its monitor's work area
// when there are several monitors, saves its place when there is one, and
// passes commands, help and accelerators on to its desktop window.
//
// Of the desktop window it shows it calls only: GetDeskTop(),
// GetDesktopMenu(), WindowStateChanged(UINT), ActivateApp(bool), WinHelp,
// OnCmdMsg and GetDefaultAccelerator; of that desktop: GetWindow(),
// GetApplicationName() and CloseDeskTop(bool, ESaveProtocol).
#pragma once

#include "paneforge/framework/uiframewnd.h"

class CUIDeskTopWnd;

class CUIMonitorWnd : public CUIFrameWnd {
public:
    CUIMonitorWnd();
    ~CUIMonitorWnd() override;

    // The desktop window shown here (not owned).
    void SetDeskTopWnd(CUIDeskTopWnd* wnd) { m_pDeskTopWnd = wnd; }
    CUIDeskTopWnd* GetDeskTopWnd() { return m_pDeskTopWnd; }
    const CUIDeskTopWnd* GetDeskTopWnd() const { return m_pDeskTopWnd; }
    bool IsInUse() const { return m_pDeskTopWnd != nullptr; }
    void SetMonitorIndex(int index) { m_nMonitor = index; }
    int GetMonitorIndex() const { return m_nMonitor; }

    // With several monitors: onto its monitor's work area, not activated.
    void UpdatePosition();
    // Fills itself with its desktop window (shown when show is true), takes
    // its menu and caption; then shows itself.
    void Show(bool show);

    HACCEL GetDefaultAccelerator() override;

    DECLARE_MESSAGE_MAP()

protected:
    // Its own routing first, then the desktop window's.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL DestroyWindow() override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void WinHelp(DWORD_PTR data, UINT command);

    void OnSize(UINT type, int cx, int cy);
    void OnMove(int x, int y);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnClose();
    // Gaining or losing activation reaches the desktop window as WM_ACTIVATE.
    LRESULT OnNcActivate(WPARAM active, LPARAM);
    // Answers only while it shows its desktop's current window: 1 when handled.
    LRESULT OnForegroundMessage(WPARAM wParam, LPARAM lParam);

private:
    friend class CUIMonitorMgr;
    // Single monitor: "Position" and "Mode" of the user, unless minimised.
    void SaveWindowPos();
    // Several monitors: moves it back onto its work area; true when it did.
    bool KeepOnWorkArea();
    // The work area of its monitor (screen coordinates).
    CRect GetWorkArea() const;
    bool IsMultiMonitor() const;

    CUIDeskTopWnd* m_pDeskTopWnd = nullptr;
    int m_nMonitor = -1;
};
