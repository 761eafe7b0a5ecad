// Custom toolbars: a control bar of kit buttons (toolbtn.h) that it lays
// out in a row (a column when docked at a side) and paints itself. With Alt
// held, or in configuration mode, a press on a button drags it: dropped on
// a toolbar that accepts drops it goes there, dropped outside every toolbar
// it is removed. The buttons are kept in the bar's dock-state record.
#pragma once

#include "platform/ui/dockframe.h"
#include "platform/ui/toolbtn.h"

#include <vector>

// The buttons of a toolbar in its dock-state record (command ids, 0 for a
// separator) and its title; "BarType" tells a toolbar's section from others.
class SECToolBarInfoEx : public SECControlBarInfoEx {
public:
    static constexpr int kToolBarType = 1;
    std::unique_ptr<SECControlBarInfoEx> Clone() const override { return std::make_unique<SECToolBarInfoEx>(*this); }
    BOOL LoadState(HKEY section) override;
    BOOL SaveState(HKEY section) const override;

    bool m_bToolBar = false; // the section was a toolbar's
    CString m_strTitle;
    std::vector<UINT> m_btnIDs;
};

class SECCustomToolBar : public SECControlBar {
public:
    SECCustomToolBar();
    ~SECCustomToolBar() override;

    // A child of the frame (its bars' parent) with the extended bar style,
    // the window and bar style (CBRS_ bits, WS_VISIBLE) and the id.
    virtual BOOL CreateEx(DWORD exBarStyle, CWnd* parent, DWORD style, UINT id, const wchar_t* title = nullptr);
    BOOL DestroyWindow() override;

    // The buttons (0: a separator), replacing those it has.
    virtual BOOL SetButtons(const UINT* ids, int count);
    // A button of the command id at index (the end when beyond it); without
    // noRelayout the bar lays its buttons out again and repaints.
    virtual BOOL AddButton(int index, UINT id, BOOL noRelayout = FALSE);
    virtual BOOL RemoveButton(int index, BOOL noRelayout = FALSE);
    int GetBtnCount() const { return static_cast<int>(m_btns.size()); }
    SECStdBtn* GetBtn(int index) const;
    // The command id at index, 0 for a separator or beyond the buttons.
    UINT GetItemID(int index) const;
    int IndexOf(const SECStdBtn* btn) const;
    std::vector<UINT> GetButtonIDs() const;
    // The button under the point (client coordinates), or -1.
    int HitTest(CPoint pt) const;
    // The tip of the button under the point (client coordinates): the
    // owner's TTN_NEEDTEXTW answer for its command, and the button's
    // rectangle; false over a separator, no button, or with tips switched
    // off in the manager.
    BOOL GetButtonTip(CPoint pt, CString* text, CRect* rect);

    // The button that has the configuration focus, or null.
    SECStdBtn* GetCurBtn() const { return m_pCurBtn; }
    void SetConfigFocus(SECStdBtn* btn);

    // In configuration mode any press drags a button.
    virtual void EnableConfigMode(BOOL enable);
    BOOL InConfigMode() const { return m_bConfigMode; }
    // Whether dragged buttons may be dropped here.
    virtual BOOL AcceptDrop() const { return TRUE; }
    // Drops a button here at the rectangle (client coordinates), before the
    // button nearest its middle; without copy it leaves its own toolbar.
    virtual BOOL DropButton(const CRect& rect, SECStdBtn* btn, BOOL copy);
    // Makes the button of the command id from the button map (a standard one when the map has none).
    virtual SECStdBtn* CreateButton(UINT id, SECCustomToolBar* toolbar = nullptr);

    void SetBmpMgr(SECBmpMgr* mgr) { m_pBmpMgr = mgr; }
    SECBmpMgr* GetBmpMgr() const { return m_pBmpMgr; }
    void SetButtonMap(const SECBtnMapEntry* map) { m_pBtnMap = map; }
    const SECBtnMapEntry* GetButtonMap() const { return m_pBtnMap; }
    // Whether the customise sheet lists this toolbar.
    void ShowInToolBarsList(BOOL show) { m_bShowInList = show; }
    BOOL IsShownInToolBarsList() const { return m_bShowInList; }
    // Large buttons and the cool look, as the manager sets them.
    void SetLargeBtns(BOOL large) { m_bLargeBtns = large; }
    BOOL IsLargeBtns() const { return m_bLargeBtns; }
    static constexpr DWORD CBRS_EX_COOLBORDERS = 0x0100;
    static constexpr DWORD CBRS_EX_GRIPPER = 0x0200;

    // The size of a standard button and of the whole bar when horizontal or not.
    CSize GetButtonSize() const;
    CSize CalcFixedLayout(BOOL horz) const;
    // Places the buttons in the window as it is now.
    virtual void LayoutButtons();
    // Docked, the bar's share of its row becomes the length its buttons need
    // (shares are relative, so toolbars of a row split it as their buttons do).
    void FitToButtons();

    // Fills the record's extra state with the buttons and title.
    void GetBarInfoEx(SECControlBarInfo* info) const override;
    // Takes the buttons of a record's extra state (none: unchanged).
    void SetBarInfoEx(const SECControlBarInfo* info) override;

    // Tracks a rectangle from the client point in this window until the
    // button is released; false when cancelled.
    BOOL TrackButtonRect(const CRect& start, CPoint point, CRect* screenResult);

    // The custom toolbar whose window holds the screen point, in any kit frame or floating window.
    static SECCustomToolBar* ToolBarFromPoint(CPoint screen);

    // Bit 1: buttons may not leave this toolbar for another.
    DWORD m_dwToolBarFlags = 0;
    static constexpr DWORD kNoDragOut = 1;
    // Ctrl held when a drag starts copies the button instead of moving it.
    BOOL m_bDragCopy = FALSE;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

protected:
    // Drags the button at index from the client point: tracks a rectangle
    // of its size until the button is released (Escape, a right click or a
    // lost capture cancel) and drops it where it lands. True when the
    // toolbars are as they should be afterwards.
    virtual BOOL DragButton(int index, CPoint point);
    // The drop part of a drag: the rectangle (screen coordinates) landed there.
    BOOL DropDraggedButton(int index, const CRect& screenRect, BOOL copy);

    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnLButtonDblClk(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    void OnSize(UINT type, int cx, int cy);
    // The idle update pass: each button's command asks the owner frame's
    // route whether it is enabled or checked (a window button: its control).
    LRESULT OnIdleUpdateCmdUI(WPARAM disableIfNoHandler, LPARAM);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PaintBar(CDC& dc);
    // After a button came or went: the layout (unless told not to) and the manager's windows follow.
    void ButtonsChanged(bool relayout);
    bool IsHorizontal() const;

    std::vector<SECStdBtn*> m_btns;
    SECStdBtn* m_pCurBtn = nullptr;
    int m_nPressed = -1;
    SECBmpMgr* m_pBmpMgr = nullptr;
    const SECBtnMapEntry* m_pBtnMap = nullptr;
    BOOL m_bConfigMode = FALSE;
    BOOL m_bShowInList = TRUE;
    BOOL m_bLargeBtns = FALSE;

private:
    struct CTrack;
    CTrack* m_pTrack = nullptr;
};

// The toolbar of a button group in the customise sheet: it lays its
// buttons out in a given rectangle, several rows when needed.
class SECCustomizeToolBar : public SECCustomToolBar {
public:
    // Its buttons are offered, not given away: a drag from it copies.
    SECCustomizeToolBar() { m_bDragCopy = TRUE; }
    // Takes the rectangle (parent coordinates) and lays its buttons out in it.
    void DoSize(const CRect& rect);
    void LayoutButtons() override;
    // Buttons dropped on it are not kept: a group shows every command anyway.
    BOOL AcceptDrop() const override { return FALSE; }
};
