/*
 * Lets users rearrange toolbar buttons by dragging and keeps the copies of a toolbar on several
 * desktop windows alike. A button change, a finished docking or a finished floating runs the kit's
 * handling first and then SyncDeskTops, which hands the window to its desktop. SyncButtonState
 * rebuilds one toolbar from another. A drag goes from DragButton through DragButtonUIL, which
 * tracks the rectangle, to DropTrackedButton, which settles where the button ends up. Drawing is
 * done by CLocalBtn, the button CreateButton makes for ids outside the button map.
 */
#include "paneforge/framework/uitoolbar.h"

#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/framework/uicontrolbar.h"
#include "paneforge/framework/uiwinapp.h"
#include "platform/ui/dc.h"
#include "platform/ui/input.h"
#include "widgetry/bundlecursor.h"
#include "widgetry/wndutils.h"

namespace {

constexpr int kToolFace = 15;
constexpr int kToolShadow = 16;
constexpr int kToolHighlight = 20;
constexpr int kToolFrame = 6;
// Pressed or latched buttons.
constexpr UINT kDownStyles = SEC_TBBS_PRESSED | SEC_TBBS_CHECKED;
// The kit's extended bar style bit every toolbar of ours carries.
constexpr DWORD kExStyleOwn = 4;

// The cursor of a button being copied.
constexpr UINT kCopyCursor = 20691;

COLORREF ToolSkin(int index) { return NUIWndUtils::GetSkinSysColor(index); }

} // namespace

BEGIN_MESSAGE_MAP(CUIToolBar, SECCustomToolBar)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CUIToolBar::~CUIToolBar() = default;

BOOL CUIToolBar::CreateEx(DWORD exBarStyle, CWnd* parent, DWORD style, UINT id, const wchar_t* title) {
    // The kit keeps the bar's CBRS_ bits with its window style.
    return SECCustomToolBar::CreateEx(exBarStyle | kExStyleOwn, parent, style, id, title);
}

// Goes straight to CWnd, so that no override of a class in between takes part in the destruction.
BOOL CUIToolBar::DestroyWindow() { return CWnd::DestroyWindow(); }

// The context is put in place before the kit's call, so the kit sets up docking with a
// CUIDockContext already there. Deleting the previous one first lets the method be called again
// without a leak.
void CUIToolBar::EnableDocking(DWORD style) {
    delete m_pDockContext;
    m_pDockContext = new CUIDockContext(this);
    SECCustomToolBar::EnableDocking(style);
}

// Does nothing while the bar has no dock site, or when the site is not a desktop window or has no
// desktop yet.
void CUIToolBar::SyncDeskTops() {
    auto* wnd = dynamic_cast<CUIDeskTopWnd*>(m_pDockSite);
    if (CUIDeskTop* desktop = wnd ? wnd->GetDeskTop() : nullptr) desktop->SyncStates(wnd);
}

BOOL CUIToolBar::AddButton(int index, UINT id, BOOL noRelayout) {
    const BOOL done = SECCustomToolBar::AddButton(index, id, noRelayout);
    SyncDeskTops();
    return done;
}

// The kit is always told to skip its layout; the steps below do it instead, and only when a button
// really went and the caller did not ask to put it off. A caller removing several buttons can pass
// TRUE and lay out once at the end.
BOOL CUIToolBar::RemoveButton(int index, BOOL noRelayout) {
    const BOOL done = SECCustomToolBar::RemoveButton(index, TRUE);
    if (done && !noRelayout) {
        LayoutButtons();
        FitToButtons();
        if (auto* frame = dynamic_cast<SECFrameWnd*>(GetParentFrame())) frame->RecalcLayout();
        Invalidate();
    }
    SyncDeskTops();
    return done;
}

void CUIToolBar::OnBarEndDock() {
    SECCustomToolBar::OnBarEndDock();
    SyncDeskTops();
}

void CUIToolBar::OnBarEndFloat() {
    SECCustomToolBar::OnBarEndFloat();
    SyncDeskTops();
}

SECStdBtn* CUIToolBar::CreateButton(UINT id, SECCustomToolBar* toolbar) {
    SECCustomToolBar* target = toolbar ? toolbar : this;
    // The manager's map wins over the toolbar's own. An id of 0 is not looked up at all and gets a
    // CLocalBtn.
    const SECBtnMapEntry* map = m_pManager ? m_pManager->GetButtonMap() : target->GetButtonMap();
    // Mapped buttons (combo boxes and the like) are the kit's; every other is ours.
    if (id)
        for (const SECBtnMapEntry* e = map; e && e->m_pBtnClass; ++e)
            if (e->m_nID == id) return SECCustomToolBar::CreateButton(id, toolbar);
    auto* btn = new CLocalBtn;
    btn->m_nID = id;
    // Without a bitmap manager the image index is -1.
    btn->m_nImage = target->GetBmpMgr() ? target->GetBmpMgr()->IDToBmpIndex(id) : -1;
    btn->Init(target, nullptr);
    btn->SetMode(0);
    return btn;
}

// Compares top-level windows, so two toolbars docked at different sides of one desktop window
// match. A null or not yet created window matches nothing, not even itself.
int CUIToolBar::HaveSameParentFrameWnd(CWnd* a, CWnd* b) {
    if (!a || !b || !a->GetSafeHwnd() || !b->GetSafeHwnd()) return FALSE;
    return a->GetTopLevelParent() == b->GetTopLevelParent();
}

// Order counts: ids 5, 7 and ids 7, 5 are different toolbars. SyncButtonState relies on this to
// leave an identical copy alone, without a rebuild or a repaint.
int CUIToolBar::HaveEqualButtons(CUIToolBar* a, CUIToolBar* b) {
    if (!a || !b || a->GetBtnCount() != b->GetBtnCount()) return FALSE;
    for (int i = 0; i < a->GetBtnCount(); ++i)
        if (a->GetItemID(i) != b->GetItemID(i)) return FALSE;
    return TRUE;
}

// The kit's AddButton and RemoveButton are called by qualified name on purpose: the overrides here
// would call SyncDeskTops for every single button and so re-enter the synchronisation that is
// under way. Layout is held back with TRUE and done once after the last button.
void CUIToolBar::SyncButtonState(CUIToolBar* to, CUIToolBar* from, SECControlBarInfo* info) {
    if (!to || !from || to == from || HaveEqualButtons(to, from)) return;
    // Not while a dialog (the customise sheet) is the window the user works in.
    CWnd* focus = CWnd::GetFocus();
    if (CWnd* active = focus ? focus->GetTopLevelParent() : nullptr;
        active && !dynamic_cast<CFrameWnd*>(active) && !active->GetParentFrame())
        return;
    while (to->GetBtnCount()) to->SECCustomToolBar::RemoveButton(to->GetBtnCount() - 1, TRUE);
    // The old extended record describes the buttons just removed; it is dropped here and filled
    // again by GetBarInfoEx after the new layout.
    if (info) info->m_pBarInfoEx.reset();
    // Separators travel as separators: the source keeps its buttons.
    for (int i = 0; i < from->GetBtnCount(); ++i) to->SECCustomToolBar::AddButton(i, from->GetItemID(i), TRUE);
    to->LayoutButtons();
    to->FitToButtons();
    if (info) to->GetBarInfoEx(info);
    if (to->GetSafeHwnd()) to->Invalidate();
}

void CUIToolBar::SyncDockState(CUIToolBar* to, CUIToolBar* from) {
    if (to && from && to->GetSafeHwnd()) to->Invalidate();
}

BOOL CUIToolBar::DragButton(int index, CPoint point) {
    if (!CUIWinApp::HasPermissionCustomizeUI()) return FALSE;
    return DragButtonUIL(m_pManager, GetBtn(index), index, point, this, this, m_bDragCopy);
}

// Prepares the drag and tracks it. A missing or undraggable button, no tracking window, or
// tracking that ends without a drop all return TRUE, since the toolbars are then unchanged.
BOOL CUIToolBar::DragButtonUIL(SECToolBarManager* manager, SECStdBtn* btn, int index, CPoint point,
                               SECCustomToolBar* source, SECCustomToolBar* trackWnd, BOOL copy) {
    if (!btn || !btn->CanDrag()) return TRUE;
    if (source) {
        source->SetConfigFocus(btn);
    } else if (manager) {
        // With no source toolbar the button comes from elsewhere, so the configuration focus is
        // taken off every toolbar of the frame that has a current button.
        if (SECFrameWnd* frame = dynamic_cast<SECFrameWnd*>(manager->GetFrameWnd()))
            for (CControlBar* bar : frame->GetControlBars())
                if (auto* toolbar = dynamic_cast<SECCustomToolBar*>(bar); toolbar && toolbar->GetCurBtn())
                    toolbar->SetConfigFocus(nullptr);
    }
    if (copy)
        if (HCURSOR cursor = LoadBundleCursor(kCopyCursor, CPoint(0, 0))) ::SetCursor(cursor);
    CRect dropped;
    if (!trackWnd || !trackWnd->TrackButtonRect(btn->GetRect(), point, &dropped)) return TRUE;
    return DropTrackedButton(manager, btn, index, source, dropped, copy);
}

// Settles a drop in a fixed order: find a toolbar, refuse the moves that are not allowed, then let
// the target take the button. A move that ends on no toolbar and clear of the no-drop rectangle
// takes the button off its source; a copy dropped there changes nothing.
BOOL CUIToolBar::DropTrackedButton(SECToolBarManager* manager, SECStdBtn* btn, int index, SECCustomToolBar* source,
                                   const CRect& dropped, BOOL copy) {
    SECCustomToolBar* found = manager ? manager->ToolBarUnderRect(dropped) : nullptr;
    // The corners are tried only while the manager has found nothing. Right and bottom lie just
    // outside a rectangle, hence the -1: one from 100 to 124 is tested at 100 and 123.
    for (const CPoint& corner : {dropped.TopLeft(), CPoint(dropped.right - 1, dropped.top),
                                 CPoint(dropped.left, dropped.bottom - 1), CPoint(dropped.right - 1, dropped.bottom - 1)})
        if (!found) found = SECCustomToolBar::ToolBarFromPoint(corner);
    if (found) {
        // A source that forbids dragging out still accepts a drop on itself, which reorders its
        // own buttons.
        if (source && (source->m_dwToolBarFlags & SECCustomToolBar::kNoDragOut) && found != source) return TRUE;
        if (!dynamic_cast<CUIToolBar*>(found)) return FALSE;
        // Buttons do not travel between desktop windows.
        if (source && !HaveSameParentFrameWnd(found, source)) return TRUE;
        if (found->AcceptDrop()) {
            // The tracked rectangle is in screen coordinates, while DropButton gets it in the
            // target's client coordinates.
            CRect r = dropped;
            found->ScreenToClient(&r);
            return found->DropButton(r, btn, copy);
        }
    } else if (manager) {
        CRect noDrop, meet;
        if (manager->GetNoDropRect(&noDrop) && meet.IntersectRect(noDrop, dropped)) return TRUE;
    }
    if (!copy && source) {
        // The focus is cleared while the button still exists, before RemoveButton takes it away.
        // That call also lays out the bar and synchronises the desktops.
        source->SetConfigFocus(nullptr);
        if (!source->RemoveButton(index, FALSE)) return FALSE;
    }
    return TRUE;
}

void CUIToolBar::OnLButtonDown(UINT flags, CPoint pt) {
    if (CUIWinApp::HasPermissionCustomizeUI()) {
        SECCustomToolBar::OnLButtonDown(flags, pt);
        return;
    }
    const int index = HitTest(pt);
    const bool alt = GetKeyState(VK_MENU) < 0;
    const SECStdBtn* btn = GetBtn(index);
    const bool plain = !(flags & (MK_SHIFT | MK_CONTROL));
    // Without the permission, presses that could begin customising bypass the kit and get only
    // CWnd's handling: a press beside the buttons, any press in configuration mode, one with Alt
    // held, and a plain press on a button that cannot be pressed. Configuration mode and Alt count
    // only when there is a manager. An ordinary press goes on to the kit.
    if (index < 0 || (m_bConfigMode && m_pManager) || (alt && m_pManager) ||
        (plain && btn && (btn->m_nStyle & SEC_TBBS_NOPRESS))) {
        CWnd::OnLButtonDown(flags, pt);
        return;
    }
    SECCustomToolBar::OnLButtonDown(flags, pt);
}

// ---- CLocalBtn ----

CLocalBtn::~CLocalBtn() = default;

void CLocalBtn::EraseBkgnd(CDC& dc, const CRect& rect) { dc.FillSolidRect(&rect, ToolSkin(kToolFace)); }

// Fills the background, then draws a one-pixel edge whose colours make the button look raised or
// sunken. The bottom and right lines come last, so the bottom-left and top-right corners take
// their colour.
void CLocalBtn::DrawFace(CDC& dc, const CRect& rect, bool pressed) {
    EraseBkgnd(dc, rect);
    const bool down = pressed || (m_nStyle & kDownStyles);
    const bool cool = m_pToolBar && (m_pToolBar->GetExBarStyle() & SECCustomToolBar::CBRS_EX_COOLBORDERS);
    COLORREF topLeft, bottomRight;
    if (down) {
        topLeft = cool ? ToolSkin(kToolShadow) : ToolSkin(kToolFrame);
        bottomRight = ToolSkin(kToolHighlight);
    } else if (!cool || (m_nStyle & SEC_TBBS_RAISED)) {
        topLeft = ToolSkin(kToolHighlight);
        bottomRight = ToolSkin(kToolShadow);
    } else {
        return; // flat until the mouse is over it
    }
    dc.FillSolidRect(rect.left, rect.top, rect.Width(), 1, topLeft);
    dc.FillSolidRect(rect.left, rect.top, 1, rect.Height(), topLeft);
    dc.FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, bottomRight);
    dc.FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), bottomRight);
}

void CLocalBtn::BlitFace(CDC& dc, const CRect& imageRect) {
    CRect r = imageRect;
    // A pressed or latched image sits one pixel right and down.
    if ((m_nStyle & kDownStyles) && !(m_nStyle & SEC_TBBS_PRESSED)) r.OffsetRect(1, 1);
    // Here r is shifted only for a checked button that is not pressed; a pressed one is handed on
    // with the rectangle as given.
    SECStdBtn::BlitFace(dc, r);
}

void CLocalBtn::DrawDisabled(CDC& dc, const CRect& imageRect) { SECStdBtn::DrawDisabled(dc, imageRect); }

void CLocalBtn::DrawIndeterminate(CDC& dc, const CRect& imageRect) { SECStdBtn::DrawIndeterminate(dc, imageRect); }

void CLocalBtn::DrawSeparator(CDC& dc, const CRect& rect) {
    const bool cool = m_pToolBar && (m_pToolBar->GetExBarStyle() & SECCustomToolBar::CBRS_EX_COOLBORDERS);
    if (!cool) {
        SECStdBtn::DrawSeparator(dc, rect);
        return;
    }
    EraseBkgnd(dc, rect);
    // A separator at least as high as wide gets an upright line, so a square one does too. The
    // shadow and highlight lines lie side by side about the middle: with left 0 and width 8 they
    // are at x 3 and 4, and both stop two pixels short of either end.
    if (rect.Height() >= rect.Width()) {
        const int x = rect.left + rect.Width() / 2 - 1;
        dc.FillSolidRect(x, rect.top + 2, 1, rect.Height() - 4, ToolSkin(kToolShadow));
        dc.FillSolidRect(x + 1, rect.top + 2, 1, rect.Height() - 4, ToolSkin(kToolHighlight));
    } else {
        const int y = rect.top + rect.Height() / 2 - 1;
        dc.FillSolidRect(rect.left + 2, y, rect.Width() - 4, 1, ToolSkin(kToolShadow));
        dc.FillSolidRect(rect.left + 2, y + 1, rect.Width() - 4, 1, ToolSkin(kToolHighlight));
    }
}

// ---- CUICustomizeToolBar ----

CUICustomizeToolBar::~CUICustomizeToolBar() = default;

BOOL CUICustomizeToolBar::DragButton(int index, CPoint point) {
    return DragButtonUIL(m_pManager, GetBtn(index), index, point, this, this, m_bDragCopy);
}
