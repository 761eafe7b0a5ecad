// The worklist tree's message map and its mouse input: clicks, drag
// selection, double clicks, the popup menu, the wheel and the cursor.
#include "queuegrid/tree/wltreectrl.h"
#include "queuegrid/tree/wltreelock.h"

#include "basecraft/crashhandler.h"
#include "basecraft/eventlog.h"
#include "paneforge/framework/menuutils.h"
#include "paneforge/framework/shortcuttable.h"
#include "platform/ui/cursorpos.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/header/wlheaderdata.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

BEGIN_MESSAGE_MAP(CUIWLTreeCtrl, SECTreeCtrl)
ON_WM_TIMER()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_SETFOCUS()
ON_WM_ACTIVATE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_SETCURSOR()
ON_WM_CANCELMODE()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_INITMENUPOPUP()
ON_WM_CONTEXTMENU()
ON_MESSAGE(CUIWLTreeCtrl::kSelectedValueMessage, OnSelectedValueMessage)
END_MESSAGE_MAP()

namespace {

// The warning sound that answers input a busy tree refuses.
constexpr UINT kDragRecordSelected = 18;
constexpr UINT kDragRecordUnselected = 19;
// The header shows, and clicks meet, a level's indentation as at least this wide.
constexpr int kInputMinIndentation = 30;
// Clicks on an icon, and right clicks near the left edge, land this much
// further right so that they meet the row's text rather than its tree part.
constexpr int kInputTextShift = 100;
constexpr UINT kInputDragRepeatMs = 250;

// The press under way (user-interface thread only): the first visible item
// when the left button went down, and the last point of a drag.
struct CInputPress {
    HTREEITEM firstVisible = nullptr;
};
std::optional<CInputPress> g_inputPress;
std::optional<CPoint> g_inputDragPoint;

bool InputModifierHeld(UINT flags) { return (flags & (MK_SHIFT | MK_CONTROL)) != 0; }

} // namespace

bool CUIWLTreeCtrl::IsBusy() { return IsProcessingCommand() || !IsUpToDate(); }

bool CUIWLTreeCtrl::BeepWhenBusy() {
    if (!IsBusy()) return false;
    MessageBeep(0x30);
    return true;
}

int CUIWLTreeCtrl::GetLevelIndentation(HTREEITEM item) {
    const ref_ptr<IRisBase> ris = item ? GetItemRef(item) : ref_ptr<IRisBase>();
    const ref_ptr<IUIWLView> view = ris ? GetView() : ref_ptr<IUIWLView>();
    const ref_ptr<CUIWLHeaderData> header = view ? view->GetHeader(ris->GetItemType()) : ref_ptr<CUIWLHeaderData>();
    return header ? std::max(kInputMinIndentation, header->GetLeadingWidth()) : -1;
}

namespace {

// The row of an item handle found by comparison only: a remembered handle
// may name an item that went since.
int InputRowOfHandle(SECTreeCtrl& tree, HTREEITEM item) {
    if (!item) return -1;
    const int count = tree.GetRowCount();
    for (int row = 0; row < count; ++row)
        if (tree.GetItemAt(row) == item) return row;
    return -1;
}

void InputKeepFirstVisible(SECTreeCtrl& tree, HTREEITEM item) {
    const int row = InputRowOfHandle(tree, item);
    if (row >= 0) tree.SetFirstVisible(row);
}

} // namespace

void CUIWLTreeCtrl::OnLButtonDown(UINT flags, CPoint point) {
    WLTREE_LOCK();
    try {
        g_inputPress.reset();
        SetFocus();
        if (BeepWhenBusy()) return;
        g_inputPress = CInputPress{GetFirstVisibleItem()};
        UINT hit = 0;
        const HTREEITEM item = HitTest(point, &hit);
        const HTREEITEM firstRoot = GetRootItem();
        const bool firstRootWasSelected = firstRoot && IsSelected(firstRoot);
        m_hPressed = item;
        CPoint at = point;
        if (item) {
            // The platform's click toggles a selected row under Ctrl and
            // keeps a selected caret row: prepare the row's state for that.
            const bool wasSelected = IsSelected(item) != FALSE;
            SetItemState(item, TVIS_SELECTED, TVIS_SELECTED);
            if (!(wasSelected && (item != GetCaretItem() || InputModifierHeld(flags))))
                SetItemState(item, 0, TVIS_SELECTED);
            if (!IsSelected(item) && (hit & (TVHT_ONITEMICON | TVHT_ONITEMSTATEICON))) at.x += kInputTextShift;
        }
        SECTreeCtrl::OnLButtonDown(flags, at);
        const int indentation = GetLevelIndentation(item);
        const bool inIndentation = indentation >= 0 && point.x + GetHorzOffset() < indentation;
        if (inIndentation || (hit & TVHT_ONITEMICON)) {
            // A click in the tree part expands or collapses; the selection stays as recorded.
            RestoreSelectionState(true);
            if (GetCount() > 0) InputKeepFirstVisible(*this, g_inputPress->firstVisible);
        } else {
            SetCapture();
            if (GetCount() > 0) InputKeepFirstVisible(*this, g_inputPress->firstVisible);
            if (firstRoot && item != firstRoot && !firstRootWasSelected && IsSelected(firstRoot))
                SetItemState(firstRoot, 0, TVIS_SELECTED);
        }
    } catch (...) {
        NGException::DumpCatchAll(L"OnLButtonDown()", L".\\wltreectrl", __LINE__);
        NGEventLog::LogIf(NGEventLog::Error, 11446,
                          [] { return NGEventLog::CMessage(L"Setting selection in worklist control failed"); });
    }
}

void CUIWLTreeCtrl::OnLButtonUp(UINT flags, CPoint point) {
    SECTreeCtrl::OnLButtonUp(flags, point);
    g_inputDragPoint.reset();
    WLTREE_LOCK();
    // A press the tree refused (busy) leaves the state alone at the release too.
    const std::optional<CInputPress> press = std::exchange(g_inputPress, std::nullopt);
    const HTREEITEM pressed = std::exchange(m_hPressed, nullptr);
    if (!press) return;
    if (!InputModifierHeld(flags) && pressed && HitTest(point) == pressed && IsSelected(pressed)) {
        std::vector<HTREEITEM> others;
        for (HTREEITEM s = GetFirstSelectedItem(); s; s = GetNextSelectedItem(s))
            if (s != pressed) others.push_back(s);
        for (HTREEITEM s : others) SetItemState(s, 0, TVIS_SELECTED);
        SaveSelectionState(nullptr, 0);
    }
    if (GetFirstVisibleItem() == press->firstVisible)
        SaveSelectionState(nullptr, 0);
    else
        RestoreSelectionState(true);
}

void CUIWLTreeCtrl::OnMouseMove(UINT flags, CPoint point) {
    WLTREE_LOCK();
    if ((flags & MK_LBUTTON) && GetCapture() == this) {
        g_inputDragPoint = point;
        DragSelect(point);
    } else {
        m_hPressed = nullptr;
    }
}

void CUIWLTreeCtrl::DragSelect(CPoint point) {
    if (!m_hPressed) return;
    CRect client;
    GetClientRect(&client);
    const int y = std::max(static_cast<int>(client.top) + 1, std::min(point.y, static_cast<int>(client.bottom) - 1));
    HTREEITEM target = HitTest(CPoint(client.CenterPoint().x, y));
    if (point.y < client.top) {
        OnVScroll(SB_LINEUP, 0, nullptr);
        SetTimer(kDragTimer, kInputDragRepeatMs);
    } else if (point.y >= client.bottom) {
        OnVScroll(SB_LINEDOWN, 0, nullptr);
        SetTimer(kDragTimer, kInputDragRepeatMs);
        if (!target && GetRowCount() > 0) target = GetItemAt(GetRowCount() - 1);
    }
    if (!target || target == m_hPressed || !m_hPressed) return;
    std::vector<HTREEITEM> selected;
    for (HTREEITEM s = GetFirstSelectedItem(); s; s = GetNextSelectedItem(s)) selected.push_back(s);
    for (HTREEITEM s : selected) {
        SetItemState(s, 0, TVIS_SELECTED);
        SaveSelectionState(s, kDragRecordUnselected);
    }
    SelectRange(m_hPressed, target, FALSE);
    selected.clear();
    for (HTREEITEM s = GetFirstSelectedItem(); s; s = GetNextSelectedItem(s)) selected.push_back(s);
    for (HTREEITEM s : selected) SaveSelectionState(s, kDragRecordSelected);
    SetFocusItem(GetItemIndex(target));
}

void CUIWLTreeCtrl::OnTimer(UINT_PTR id) {
    KillTimer(id);
    WLTREE_LOCK();
    if (id == kSearchTipTimer) {
        if (!m_searchText.IsEmpty()) {
            ShowSearchTip(CString(), nullptr, 0);
            m_searchText.Empty();
        }
    } else if (id == kDragTimer) {
        if (!m_hPressed || !g_inputDragPoint) return;
        CRect client;
        GetClientRect(&client);
        if (g_inputDragPoint->y < client.top || g_inputDragPoint->y >= client.bottom) DragSelect(*g_inputDragPoint);
    }
}

void CUIWLTreeCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
    (void)flags;
    {
        WLTREE_LOCK();
        SetFocus();
        if (BeepWhenBusy()) return;
        const HTREEITEM item = HitTest(point);
        if (!item || !GetItemRef(item)) return;
        if (!IsSelected(item)) {
            UnselectAllItems();
            SetFocusItem(GetItemIndex(item));
            SetItemState(item, TVIS_SELECTED, TVIS_SELECTED);
        }
        const int indentation = GetLevelIndentation(item);
        if (indentation >= 0 && point.x + GetHorzOffset() < indentation) {
            const HTREEITEM top = GetFirstVisibleItem();
            const bool last = GetRowCount() > 0 && item == GetItemAt(GetRowCount() - 1);
            Expand(item, TVE_TOGGLE);
            if (!last && GetCount() > 0) InputKeepFirstVisible(*this, top);
            return;
        }
        SaveSelectionState(nullptr, 0);
    }
    // Observers may open a viewer: not while they would wait for this tree.
    SendOwnerEvent(CUIWLEvent::enterViewing);
}

void CUIWLTreeCtrl::OnRButtonDown(UINT flags, CPoint point) {
    WLTREE_LOCK();
    SetFocus();
    if (BeepWhenBusy()) return;
    const HTREEITEM item = HitTest(point);
    if (item && !IsSelected(item)) {
        // The menu is about the row under the pointer: it becomes the selection, by a whole left click.
        CPoint at = point;
        if (at.x < kInputTextShift) at.x += kInputTextShift;
        OnLButtonDown(flags, at);
        OnLButtonUp(flags, at);
    }
    CMenu menu;
    if (!menu.CreatePopupMenu()) return;
    if (m_pOwner) m_pOwner->SendEvent(CUIWLEvent::popupMenu, reinterpret_cast<std::intptr_t>(&menu));
    // Without a desktop there are no shortcuts to show.
    if (const CUIShortcutTable* table = NShortcut::GetCurrentShortCutTable())
        NUIMenuUtils::AssignShortcuts(&menu, table);
    CPoint screen = point;
    ClientToScreen(&screen);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
    menu.DestroyMenu();
}

void CUIWLTreeCtrl::OnContextMenu(CWnd* wnd, CPoint point) {
    (void)wnd;
    (void)point;
    WLTREE_LOCK();
    const HTREEITEM caret = GetCaretItem();
    if (!caret) return;
    CRect rect;
    if (!GetItemRect(caret, &rect, FALSE)) return;
    OnRButtonDown(MK_RBUTTON, rect.TopLeft());
}

void CUIWLTreeCtrl::OnInitMenuPopup(CMenu* menu, UINT index, BOOL sysMenu) {
    SECTreeCtrl::OnInitMenuPopup(menu, index, sysMenu);
    if (m_pOwner)
        m_pOwner->SendEvent(CUIWLEvent::initMenuPopup, reinterpret_cast<std::intptr_t>(menu),
                            static_cast<std::intptr_t>(index));
}

BOOL CUIWLTreeCtrl::OnMouseWheel(UINT flags, short delta, CPoint point) {
    (void)flags;
    (void)point;
    WLTREE_LOCK(FALSE);
    if (!(GetStyle() & WS_VSCROLL)) return TRUE;
    m_nWheelRemainder += delta;
    const int steps = m_nWheelRemainder / WHEEL_DELTA;
    if (steps == 0) return TRUE;
    m_nWheelRemainder %= WHEEL_DELTA;
    OnVScroll(steps > 0 ? SB_LINEUP : SB_LINEDOWN, 0, nullptr);
    return TRUE;
}

BOOL CUIWLTreeCtrl::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    (void)wnd;
    (void)hitTest;
    (void)message;
    CPoint pos;
    if (!GetCursorPos(&pos)) return FALSE;
    ScreenToClient(&pos);
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(pos)) return FALSE;
    ::SetCursor(LoadCursor(nullptr, IsBusy() ? IDC_WAIT : IDC_ARROW));
    return TRUE;
}

void CUIWLTreeCtrl::OnCancelMode() {
    // Another window took the mouse: the press and any drag end here.
    if (GetCapture() == this) ReleaseCapture();
    KillTimer(kDragTimer);
    g_inputDragPoint.reset();
    m_hPressed = nullptr;
    Default();
}
