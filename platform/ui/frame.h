// CFrameWnd: a top-level window with a menu bar. Commands reach it from
// its menu and its children; it routes them through its own map and then
// the application's. At idle, and when a popup opens, each menu item is
// updated through CCmdUI: an item no handler takes is disabled.
#pragma once

#include "platform/ui/wnd.h"

struct NMHDR;

// The lock-key indicators a status bar pane shows (lit while the key is on).
constexpr UINT ID_INDICATOR_CAPS = 0xE701;
constexpr UINT ID_INDICATOR_NUM = 0xE702;
constexpr UINT ID_INDICATOR_SCRL = 0xE703;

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

    // The frame's accelerator table; whoever sets it destroys it.
    HACCEL m_hAccelTable = nullptr;
    // The table the frame turns keys into commands with.
    virtual HACCEL GetDefaultAccelerator() { return m_hAccelTable; }
    // Keys meant for the frame or a window inside it become the frame's
    // commands before that window sees them, while the frame is enabled
    // (a modal dialog over it keeps its keys).
    BOOL PreTranslateMessage(MSG* msg) override;
    // A tool's TTN_NEEDTEXT that no derived frame answered gets OnToolTipText's answer.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    DECLARE_MESSAGE_MAP()

protected:
    // A lock-key indicator lights while its key is on.
    void OnUpdateKeyIndicator(CCmdUI* ui);
    // Frames are made with new and delete themselves when their window goes.
    void PostNcDestroy() override;
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    // A tooltip's text (TTN_NEEDTEXT): the part after the line feed of the
    // tool's command string, cut to the tooltip's buffer; FALSE when the
    // tool has no command.
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
    void OnClose();
    // Updates one menu's items (and its popups') through routing to this frame.
    void UpdateMenu(CMenu* menu);
};
