// CUIControlBar: a docking pane of a desktop. Each desktop window holds its
// own copy of every bar (same control id); the bar caches its visibility
// across hiding (kept in its saved record as "Active"), knows its kind,
// gives the desktop window its default place, keeps its copies in step and
// lets the user drag it onto another desktop window. CUIControlBarEx hosts
// one resizable child window.
#pragma once

#include "platform/ui/dockframe.h"

#include <memory>

class CPaintDC;
class CUIWndMove;
class SECToolBarManager;

// 0 an ordinary bar; 1 closed by the user on every desktop window of its
// monitor group; 2 left alone when desktop windows copy their layouts.
enum EUIControlBarType : int { UIBarNormal = 0, UIBarCloseOnGroup = 1, UIBarApart = 2 };

class CUIControlBar : public SECControlBar {
public:
    explicit CUIControlBar(SECToolBarManager* manager);
    ~CUIControlBar() override;

    // Deletes the bar; its destructor takes the window.
    BOOL DestroyWindow() override;
    // Gives the bar a CUIDockContext, then the kit's docking.
    void EnableDocking(DWORD style) override;

    BOOL IsVisibleCached() const { return m_bVisibleCached; }
    // The cache takes the bar's visibility now.
    void UpdateCache();
    BOOL GetAllowFloat() const { return m_bAllowFloat; }
    EUIControlBarType GetBarType() const { return m_eBarType; }
    void SetBarType(EUIControlBarType type) { m_eBarType = type; }
    BOOL IsDocking() const { return m_bDocking; }
    // The user closes a docking pane by the box at its gripper's end.
    BOOL HasCloseBox() const override { return TRUE; }

    // The kit's docking geometry of from becomes to's.
    static void SyncDockState(CUIControlBar* to, CUIControlBar* from);
    // The dock site brings this bar's copies in step.
    void SyncInitialState();

    // The record carries the cached visibility as "Active".
    void GetBarInfoEx(SECControlBarInfo* info) const override;
    void SetBarInfoEx(const SECControlBarInfo* info) override;

    virtual void OnBarBeginDock() { m_bDocking = TRUE; }
    void OnBarEndDock() override { m_bDocking = FALSE; }

    // ---- what derived bars may change ----
    // This bar takes the place of another copy.
    virtual void OnSwap(CUIControlBar* other) { (void)other; }
    // The strips between client and inside rectangle in the face colour, then the kit's painting.
    virtual void PaintOutside(CPaintDC* dc);
    // The desktop of the dock site brings its other windows in step (at its next idle pass).
    virtual void SyncDeskTops();
    virtual UINT GetDefaultDockPosition() { return AFX_IDW_DOCKBAR_BOTTOM; }
    virtual int GetDefaultColumnPosition() { return 0; }
    virtual int GetDefaultRowPosition() { return 0; }
    virtual double GetDefaultPctWidth() { return 1.0; }
    virtual int GetDefaultHeight() { return 180; }
    virtual int GetDefaultShow() { return 1; }
    virtual int AllowUndockIntoAnyFrameWnd() { return 0; }
    virtual int IsAllowedToAppear() { return 1; }

    // The area inside the gripper (client coordinates).
    CRect GetInsideRect() const;
    // The kit's drawing of the bar (gripper and close box) on the device context.
    void DoPaint(CDC* dc);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

protected:
    void SetAllowFloat(bool allow) { m_bAllowFloat = allow; }
    void OnSize(UINT type, int cx, int cy);
    void OnLButtonUp(UINT flags, CPoint pt);
    void OnLButtonDown(UINT flags, CPoint pt);
    // Shown or hidden: the desktop tells its observers.
    void OnWindowPosChanged(bool shown);

private:
    BOOL m_bDocking = FALSE;
    BOOL m_bVisibleCached = TRUE;
    BOOL m_bAllowFloat = FALSE;
    EUIControlBarType m_eBarType = UIBarNormal;
};

// A control bar that hosts one child window over its inside rectangle.
class CUIControlBarEx : public CUIControlBar {
public:
    explicit CUIControlBarEx(SECToolBarManager* manager);
    ~CUIControlBarEx() override;

    // Takes ownership (an earlier child goes), stops the child placing itself and places it.
    void SetChild(CUIWndMove* child);
    CUIWndMove* GetChild() const { return m_pChild.get(); }
    // The kit's size, at least the bar's minimum tracking size.
    CSize CalcFixedLayout(BOOL stretch, BOOL horz);

    DECLARE_MESSAGE_MAP()

protected:
    // The child's window fills the inside rectangle.
    virtual void AutoPlaceDescendants();
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    void OnGetMinMaxInfo(MINMAXINFO* info);

private:
    std::unique_ptr<CUIWndMove> m_pChild;
};

// The extra state of a CUIControlBar's record: whether it was shown.
class CUIControlBarInfoEx : public SECControlBarInfoEx {
public:
    std::unique_ptr<SECControlBarInfoEx> Clone() const override { return std::make_unique<CUIControlBarInfoEx>(*this); }
    BOOL LoadState(HKEY section) override;
    BOOL SaveState(HKEY section) const override;

    bool m_bActive = true;
};

// Drags a bar by its gripper, also onto another desktop window: there the
// window's own copy takes the dragged bar's place.
class CUIDockContext : public SECDockContext {
public:
    explicit CUIDockContext(CControlBar* bar) : SECDockContext(bar) {}
    // Only when the user may customise the interface.
    void StartDrag(CPoint pt) override;
    // A desktop window whose copy is visible is no target.
    SECFrameWnd* FrameUnderPoint(CPoint pt) const override;
    void EndDrag() override;

private:
    // Docks the frame's own copy in the dragged bar's place; true when it did.
    bool SwapIntoCopy();
    CPoint m_ptBegin;
    mutable bool m_bBlocked = false; // the cursor is over a window whose copy shows
};
