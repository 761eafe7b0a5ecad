// CFrameWnd: a top-level window with a menu bar. Commands reach it from
// its menu and its children; it routes them through its own map and then
// the application's. At idle, and when a popup opens, each menu item is
// updated through CCmdUI: an item no handler takes is disabled.
#pragma once

#include "platform/ui/wnd.h"

class CFrameWnd : public CWnd {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // A top-level frame at rect (screen coordinates), shown when style has WS_VISIBLE.
    BOOL Create(const wchar_t* className, const wchar_t* windowName, DWORD style = WS_OVERLAPPEDWINDOW,
                const RECT& rect = CRect(0, 0, 640, 480), CWnd* parent = nullptr);

    // The idle pass: every menu item's CCmdUI update. Called by the
    // application's idle processing through WM_IDLEUPDATECMDUI.
    virtual void OnUpdateFrameMenu();
    // Items no handler takes are disabled (true by default).
    BOOL m_bAutoMenuEnable = TRUE;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    DECLARE_MESSAGE_MAP()

protected:
    // Frames are made with new and delete themselves when their window goes.
    void PostNcDestroy() override;
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
    void OnClose();
    // Updates one menu's items (and its popups') through routing to this frame.
    void UpdateMenu(CMenu* menu);
};
