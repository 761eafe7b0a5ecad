// Frames with docked control bars: the frame keeps one record per bar
// (SECDockState) and places its bars, dock bars, status bar and pane from
// them (RecalcLayout). Bars are the frame's direct children; the dock bars
// are the strips they lie on, with the splitters between rows and bars.
#pragma once

#include "platform/ui/dockcontext.h"
#include "platform/ui/docklayout.h"
#include "platform/ui/dockstate.h"
#include "platform/ui/frame.h"

#include <vector>

class SECFrameWnd;
class SECToolBarManager;

// A bar that docks in a frame.
class CControlBar : public CWnd {
public:
    CControlBar() = default;
    ~CControlBar() override;

    // The frame the bar docks in (its parent frame once created).
    CFrameWnd* m_pDockSite = nullptr;
    // The sides it may dock on (CBRS_ALIGN_ bits), none until EnableDocking.
    DWORD m_dwDockStyle = 0;
    // What drags the bar (owned); a bar that sets its own before
    // EnableDocking keeps it, else EnableDocking makes the kit's.
    SECDockContext* m_pDockContext = nullptr;
    virtual void EnableDocking(DWORD style);
    // Its record in its frame, copied (false when it is in no kit frame).
    BOOL GetBarInfo(SECControlBarInfo* info) const;
    // Whether the bar lies in a floating window of its own.
    BOOL IsFloating() const;
    // The window the bar lies in: its floating window, else the frame it docks in.
    CWnd* GetDockingFrame() const;
    // The object deletes itself when its window goes.
    BOOL m_bAutoDelete = FALSE;

    // While a drag lasts its context takes the bar's mouse and key messages.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DECLARE_MESSAGE_MAP()

protected:
    // Leaves its frame's list and records.
    void OnDestroy();
    void PostNcDestroy() override;
};

class SECControlBar : public CControlBar {
public:
    // A child of the frame with that id, registered with the frame's records
    // (docked at the bottom, shown as the style says).
    virtual BOOL Create(SECFrameWnd* frame, const wchar_t* title, DWORD style, UINT id);
    // The strip a drag starts from (client coordinates): along the left
    // edge of a bar wider than high, else along its top.
    virtual BOOL IsOnGripper(CPoint pt) const;
    static constexpr int kGripperSize = 10;
    // The close box at the gripper's far end (client coordinates), for bars
    // that have one: a click on it hides the bar through its frame.
    virtual BOOL HasCloseBox() const { return FALSE; }
    BOOL IsOnCloseBox(CPoint pt) const;

    // The bar's own state in its record (the record's extra state); none by default.
    virtual void GetBarInfoEx(SECControlBarInfo* info) const { (void)info; }
    virtual void SetBarInfoEx(const SECControlBarInfo* info) { (void)info; }

    // The kit's extended bar style (CBRS_EX_ bits).
    DWORD GetExBarStyle() const { return m_dwExStyle; }
    void SetExBarStyle(DWORD style) { m_dwExStyle = style; }
    // A bar with a close box at its gripper: the frame offers to show and hide it.
    static constexpr DWORD CBRS_EX_GRIPPER_CLOSE = 0x0400;

    // The toolbar manager the bar belongs to (not owned; none by default).
    void SetManager(SECToolBarManager* manager) { m_pManager = manager; }
    SECToolBarManager* GetManager() const { return m_pManager; }
    // The frame docked or floated the bar.
    virtual void OnBarEndDock() {}
    virtual void OnBarEndFloat() {}

    DECLARE_MESSAGE_MAP()

protected:
    // A press on the gripper of a bar that docks starts its drag.
    void OnLButtonDown(UINT flags, CPoint pt);
    // A release on the close box hides the bar.
    void OnLButtonUp(UINT flags, CPoint pt);
    SECToolBarManager* m_pManager = nullptr;
    DWORD m_dwExStyle = 0;
};

// A frame's dock bar on one side.
class SECDockBar : public CControlBar {
public:
    using Splitter = NUi::CDockSplitter;
    // Where a splitter of this dock bar may be dragged to; the layout's own
    // limits (rows, bars and client area shrink to nothing) by default.
    virtual void CalcTrackingLimits(Splitter* splitter) { (void)splitter; }
    // A bar on this dock bar was shown or hidden.
    virtual void OnBarHideShow(CControlBar* bar) { (void)bar; }
};

// The small top-level window a floating bar lies in, owned by the bar's
// frame; the bar fills it. Closing it hides the bar.
class SECMiniDockFrameWnd : public CWnd {
public:
    BOOL Create(SECFrameWnd* dockSite, CControlBar* bar, const CRect& rect);
    CControlBar* GetBar() const { return m_pBar; }

    DECLARE_MESSAGE_MAP()

protected:
    void OnSize(UINT type, int cx, int cy);
    void OnClose();
    void PostNcDestroy() override { delete this; }

private:
    SECFrameWnd* m_pDockSite = nullptr;
    CControlBar* m_pBar = nullptr;
};

class SECFrameWnd : public CFrameWnd {
public:
    SECFrameWnd();
    ~SECFrameWnd() override;

    // Dock bars for the sides the style allows (CBRS_ALIGN_ bits), made in
    // the order top, left, right, bottom, each once.
    void EnableDocking(DWORD style);
    virtual SECDockBar* CreateNewDockBar();

    // The menu its menu bar shows (the caller's; none: the frame has no menu
    // bar). The toolbar manager makes the bar's window.
    void EnableMenuBar(HMENU menu) { m_hMenuBarMenu = menu; }
    HMENU GetMenuBarMenu() const { return m_hMenuBarMenu; }

    // Bars register themselves when they are made and go when their window goes.
    void AddControlBar(CControlBar* bar);
    void RemoveControlBar(CControlBar* bar);
    CControlBar* GetControlBar(UINT id) const;
    const std::vector<CControlBar*>& GetControlBars() const { return m_listControlBars; }

    // Docks the bar at a place (dock bar, row, column, share, row thickness).
    void DockControlBar(CControlBar* bar, UINT dockBarId, int row, int column, float pctWidth, int height);
    // The default placement: a row of its own after the visible rows of the
    // dock bar (0: the top one), as long as the bar needs.
    void DockControlBar(CControlBar* bar, UINT dockBarId);
    // Floats the bar in a window of its own with its top-left corner at the
    // screen point (the record keeps the frame; the bar docks again by
    // DockControlBar). The style's alignment is kept for the record.
    virtual void FloatControlBar(CControlBar* bar, CPoint pt, DWORD style = CBRS_ALIGN_TOP);
    // Shows or hides a bar; with delay the layout follows at the next idle pass.
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);

    // The frame's records, one per bar it holds.
    void GetDockState(SECDockState& state) const;
    const SECControlBarInfo* FindBarInfo(UINT id) const { return m_state.Find(id); }
    // Each bar of the frame takes the docking data of the record with its
    // id; records of bars the frame does not hold are left out.
    void SetDockState(const SECDockState& state);

    // Places dock bars, bars, the status bar (AFX_IDW_STATUS_BAR, keeping
    // its height) and the pane (AFX_IDW_PANE_FIRST) from the records.
    virtual void RecalcLayout(BOOL notify = TRUE);
    // The bars of the ids first..last and the leftover pane take their
    // places; the frame's layout places every bar at once.
    void RepositionBars(UINT first, UINT last, UINT leftOver) {
        (void)first;
        (void)last;
        (void)leftOver;
        RecalcLayout();
    }
    const NUi::CDockLayout& GetDockLayout() const { return m_layout; }
    // Drags the layout's splitter number index to pos (within the limits
    // its dock bar allows); false when there is no such splitter.
    BOOL MoveSplitter(std::size_t index, int pos);

    DECLARE_MESSAGE_MAP()

protected:
    void OnSize(UINT type, int cx, int cy);
    // Floating bars go with their frame.
    void OnDestroy();
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

private:
    // The bar's window lies where its record says: in this frame when
    // docked, in a floating window of its own when floating.
    void PlaceBarWindow(SECControlBarInfo& info);
    SECControlBarInfo* FindInfo(UINT id);
    SECDockBar* DockBarOf(UINT dockBarId) const;
    std::vector<CControlBar*> m_listControlBars;
    SECDockState m_state;
    NUi::CDockLayout m_layout;
    bool m_bRecalcPending = false;
    HMENU m_hMenuBarMenu = nullptr;
};
