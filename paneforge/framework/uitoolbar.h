// CUIToolBar: a toolbar of a desktop window. It draws in the skin's
// colours, keeps the copies of itself on the other desktop windows in step
// when its buttons change or it docks, and lets buttons be dragged only
// when the user may customise the interface (and never to another desktop
// window). CLocalBtn is its button, CUICustomizeToolBar the customise
// sheet's toolbar, CUICommand a command the shortcut pages offer.
#pragma once

#include "platform/ui/shortcuts.h"
#include "platform/ui/toolbarmgr.h"

class CUIToolBar : public SECCustomToolBar {
public:
    CUIToolBar() = default;
    ~CUIToolBar() override;

    // Keeps the control-bar style bits of style; the kit's extended style gets bit 4 added.
    BOOL CreateEx(DWORD exBarStyle, CWnd* parent, DWORD style, UINT id, const wchar_t* title = nullptr) override;
    BOOL DestroyWindow() override;
    BOOL AddButton(int index, UINT id, BOOL noRelayout = FALSE) override;
    BOOL RemoveButton(int index, BOOL noRelayout = FALSE) override;
    SECStdBtn* CreateButton(UINT id, SECCustomToolBar* toolbar = nullptr) override;
    void OnBarEndDock() override;
    void OnBarEndFloat() override;
    // The same drag context as the control bars.
    void EnableDocking(DWORD style) override;

    static int HaveSameParentFrameWnd(CWnd* a, CWnd* b);
    static int HaveEqualButtons(CUIToolBar* a, CUIToolBar* b);
    // to takes from's buttons (separators as separators; from is left as it
    // is); info, to's record, takes to's buttons.
    static void SyncButtonState(CUIToolBar* to, CUIToolBar* from, SECControlBarInfo* info);
    static void SyncDockState(CUIToolBar* to, CUIToolBar* from);
    // Drags a button of source (may be null) tracked in trackWnd: true when
    // the toolbars are as they should be afterwards.
    static BOOL DragButtonUIL(SECToolBarManager* manager, SECStdBtn* btn, int index, CPoint point,
                              SECCustomToolBar* source, SECCustomToolBar* trackWnd, BOOL copy);

    DECLARE_MESSAGE_MAP()

protected:
    BOOL DragButton(int index, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint pt);
    // The second half of DragButtonUIL: the button's rectangle landed at dropped (screen coordinates).
    static BOOL DropTrackedButton(SECToolBarManager* manager, SECStdBtn* btn, int index, SECCustomToolBar* source,
                                  const CRect& dropped, BOOL copy);

private:
    // The desktop of the dock site brings its windows in step at once.
    void SyncDeskTops();
};

// A toolbar button drawn in the skin's colours.
class CLocalBtn : public SECStdBtn {
public:
    ~CLocalBtn() override;

protected:
    void DrawFace(CDC& dc, const CRect& rect, bool pressed) override;
    void DrawDisabled(CDC& dc, const CRect& imageRect) override;
    void DrawIndeterminate(CDC& dc, const CRect& imageRect) override;
    void DrawSeparator(CDC& dc, const CRect& rect) override;
    void BlitFace(CDC& dc, const CRect& imageRect) override;
    void EraseBkgnd(CDC& dc, const CRect& rect) override;
};

// The toolbar of a button group in the customise sheet: its drags need no permission.
class CUICustomizeToolBar : public SECCustomizeToolBar {
public:
    CUICustomizeToolBar() = default;
    ~CUICustomizeToolBar() override;
    static BOOL DragButtonUIL(SECToolBarManager* manager, SECStdBtn* btn, int index, CPoint point,
                              SECCustomToolBar* source, SECCustomToolBar* trackWnd, BOOL copy) {
        return CUIToolBar::DragButtonUIL(manager, btn, index, point, source, trackWnd, copy);
    }

protected:
    BOOL DragButton(int index, CPoint point) override;
};

// A command with its id, name, description and a flag (set for window/level presets).
class CUICommand : public SECCommand {
public:
    CUICommand() = default;
    CUICommand(unsigned int id, const CString& name, const CString& description, bool flag)
        : SECCommand{id, name, description}, m_bFlag(flag) {}
    CUICommand(const CUICommand&) = default;
    CUICommand& operator=(const CUICommand&) = default;
    ~CUICommand() = default;

    bool m_bFlag = false;
};
