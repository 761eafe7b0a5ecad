/*
 * Implements a column header whose items are held by index in m_items, while m_order lists those
 * indexes from left to right. Painting, hit testing and item rectangles walk m_order and add up
 * widths, so every order change must leave it a permutation of the item indexes. Mouse presses
 * become a filter edit, a divider track, a drag or a click, and the owner hears of them through
 * Notify, where a nonzero answer often vetoes the step. With HDS_FILTERBAR the lower half holds
 * filter fields, all edited through one shared edit control. Owner code runs inside Notify, so
 * state is usually settled before the call and checked again after it.
 */
#include "platform/ui/headerctrl.h"

#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/input.h"

#include <algorithm>

namespace {

constexpr int kDividerGrip = 4; // pixels either side of a divider that grab it
constexpr int kDragThreshold = 4; // pixels a press moves before it drags the item
constexpr int kTextInset = 6;
// OnCommand knows the filter field's notifications by this id together with the field's window
// handle.
constexpr UINT kFilterEditId = 0x7F01;
constexpr UINT_PTR kFilterTimer = 0x7F02;

void CopyText(const CString& text, wchar_t* buffer, int size) { NUi::CopyTextOut(text, buffer, size); }

} // namespace

CHeaderCtrl::CHeaderCtrl() = default;
CHeaderCtrl::~CHeaderCtrl() = default;

BOOL CHeaderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_WND, nullptr, style | WS_CHILD, rect, parent, id);
}

// Works with or without a window. An index past the end appends; a null item or a negative index
// gives -1. Example without HDI_ORDER: with m_order {1, 0}, inserting at 1 first renumbers to {2,
// 0}, then puts the new index at place 1, giving {2, 1, 0}.
int CHeaderCtrl::InsertItem(int index, const HDITEMW* item) {
    if (!item || index < 0) return -1;
    index = std::min(index, GetItemCount());
    CItem added;
    m_items.insert(m_items.begin() + index, added);
    // Indexes at or after the new one move up; the new one takes its order.
    for (int& i : m_order)
        if (i >= index) ++i;
    int order = (item->mask & HDI_ORDER) ? std::clamp(item->iOrder, 0, GetItemCount() - 1) : index;
    order = std::min(order, static_cast<int>(m_order.size()));
    m_order.insert(m_order.begin() + order, index);
    // The place in m_order is settled above, so the order bit is dropped and SetItem only fills in
    // the other members.
    HDITEMW rest = *item;
    rest.mask &= ~HDI_ORDER;
    SetItem(index, &rest);
    return index;
}

// Removing an item renumbers the ones behind it: with m_order {2, 0, 1}, deleting index 0 leaves
// {2, 1}, which becomes {1, 0}.
BOOL CHeaderCtrl::DeleteItem(int index) {
    if (index < 0 || index >= GetItemCount()) return FALSE;
    // Must come before the erase: ending the edit puts the starting text back into the item at
    // this index, which afterwards would be a different item.
    if (m_editing == index) EndFilterEdit(false);
    m_items.erase(m_items.begin() + index);
    m_order.erase(std::find(m_order.begin(), m_order.end(), index));
    for (int& i : m_order)
        if (i > index) --i;
    if (m_editing > index) --m_editing;
    // A press or track under way holds an index from before the renumbering, so it is dropped
    // rather than applied to a neighbour.
    m_pressed = m_tracking = -1;
    if (m_hWnd) Invalidate();
    return TRUE;
}

// Fills only the members the mask asks for. For HDI_TEXT the caller supplies the buffer and its
// size.
BOOL CHeaderCtrl::GetItem(int index, HDITEMW* item) const {
    if (!item || index < 0 || index >= GetItemCount()) return FALSE;
    const CItem& it = m_items[static_cast<std::size_t>(index)];
    if (item->mask & HDI_WIDTH) item->cxy = it.width;
    if (item->mask & HDI_TEXT) CopyText(it.text, item->pszText, item->cchTextMax);
    if (item->mask & HDI_FORMAT) item->fmt = it.format;
    if (item->mask & HDI_LPARAM) item->lParam = it.param;
    if (item->mask & HDI_BITMAP) item->hbm = it.bitmap;
    // The order is not stored in the item; it is the item's position in m_order.
    if (item->mask & HDI_ORDER)
        item->iOrder = static_cast<int>(std::find(m_order.begin(), m_order.end(), index) - m_order.begin());
    if (item->mask & HDI_FILTER) {
        // The type is reported even for HDFT_HASNOVALUE; in that case the caller's text buffer is
        // left untouched.
        item->type = it.filterType;
        // The text field being edited holds the newest text.
        if (auto* filter = static_cast<HD_TEXTFILTERW*>(item->pvFilter); filter && it.filterType != HDFT_HASNOVALUE)
            CopyText(it.filter, filter->pszText, filter->cchTextMax);
    }
    return TRUE;
}

// Changes only the members named in the mask and does not notify the parent; the mouse handlers
// send their own notifications around a change. A negative width becomes 0, which keeps the left
// edges in m_order from ever running backwards.
BOOL CHeaderCtrl::SetItem(int index, const HDITEMW* item) {
    if (!item || index < 0 || index >= GetItemCount()) return FALSE;
    CItem& it = m_items[static_cast<std::size_t>(index)];
    if (item->mask & HDI_WIDTH) it.width = std::max(0, item->cxy);
    if (item->mask & HDI_TEXT) it.text = item->pszText ? item->pszText : L"";
    if (item->mask & HDI_FORMAT) it.format = item->fmt;
    if (item->mask & HDI_LPARAM) it.param = item->lParam;
    if (item->mask & HDI_BITMAP) it.bitmap = item->hbm;
    // The order is the place after the item has been taken out: with {0, 1, 2}, moving item 0 to
    // order 2 goes through {1, 2} to {1, 2, 0}. Clamping to the last place keeps the insertion
    // inside the shortened list.
    if (item->mask & HDI_ORDER) {
        const int order = std::clamp(item->iOrder, 0, GetItemCount() - 1);
        m_order.erase(std::find(m_order.begin(), m_order.end(), index));
        m_order.insert(m_order.begin() + order, index);
    }
    if (item->mask & HDI_FILTER) {
        it.filterType = item->type;
        if (const auto* filter = static_cast<const HD_TEXTFILTERW*>(item->pvFilter)) {
            // The new limit is taken before the text is cut, so a limit and a text given in one
            // call fit together. A limit of 0 or less keeps the old one.
            if (filter->cchTextMax > 0) it.filterMax = filter->cchTextMax;
            std::wstring text = filter->pszText ? filter->pszText : L"";
            if (text.size() > static_cast<std::size_t>(it.filterMax)) text.resize(static_cast<std::size_t>(it.filterMax));
            it.filter = text.c_str();
        } else if (item->type == HDFT_HASNOVALUE) {
            it.filter.Empty();
        }
        // A field open on this item must show the new text too, or ending the edit would write the
        // old text back over it.
        if (m_editing == index && m_edit) SetEditText(it.filter);
    }
    if (m_hWnd) Invalidate(FALSE);
    return TRUE;
}

int CHeaderCtrl::OrderToIndex(int order) const {
    return order >= 0 && order < static_cast<int>(m_order.size()) ? m_order[static_cast<std::size_t>(order)] : -1;
}

// The count must match exactly, and the array needs room for that many indexes.
BOOL CHeaderCtrl::GetOrderArray(int* order, int count) const {
    if (!order || count != GetItemCount()) return FALSE;
    std::copy(m_order.begin(), m_order.end(), order);
    return TRUE;
}

// Takes a full permutation or changes nothing. The sorted copy must read 0, 1, 2 and so on: {2, 0,
// 2} sorts to {0, 2, 2} and fails at position 1. Duplicates, gaps and indexes out of range are all
// caught this way, before they could be used to look up m_items.
BOOL CHeaderCtrl::SetOrderArray(int count, const int* order) {
    if (!order || count != GetItemCount()) return FALSE;
    std::vector<int> next(order, order + count);
    std::vector<int> check = next;
    std::sort(check.begin(), check.end());
    for (int i = 0; i < count; ++i)
        if (check[static_cast<std::size_t>(i)] != i) return FALSE; // not a permutation
    m_order = std::move(next);
    if (m_hWnd) Invalidate(FALSE);
    return TRUE;
}

// With a filter bar the division rounds down, so the filter row gets the odd pixel: a client
// height of 41 gives 20 for the title and 21 for the filter.
int CHeaderCtrl::GetTitleHeight() const {
    CRect client;
    if (m_hWnd) GetClientRect(&client);
    return (GetStyle() & HDS_FILTERBAR) ? client.Height() / 2 : client.Height();
}

// The left edge is the sum of the widths placed before the item. With widths 100 and 50 for items
// 0 and 1 and m_order {1, 0}, item 0 spans 50 to 150. The height covers title and filter row
// together.
BOOL CHeaderCtrl::GetItemRect(int index, RECT* rect) const {
    if (!rect || index < 0 || index >= GetItemCount()) return FALSE;
    CRect client;
    if (m_hWnd) GetClientRect(&client);
    int left = 0;
    for (int i : m_order) {
        const int width = m_items[static_cast<std::size_t>(i)].width;
        if (i == index) {
            *rect = CRect(left, 0, left + width, client.Height());
            return TRUE;
        }
        left += width;
    }
    return FALSE;
}

CString CHeaderCtrl::GetFilterText(int index) const {
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<std::size_t>(index)].filter : CString();
}

// Walks the items from left to right. A divider is tested before the item's body, so an edge at
// 100 takes x from 96 to 104, including the first pixels of the next item and a strip right of the
// last one. In the filter row dividers are not tested, so a click there reaches the field right up
// to its edge.
CHeaderCtrl::CHit CHeaderCtrl::HitAt(CPoint point) const {
    CHit hit;
    const int title = GetTitleHeight();
    hit.filter = (GetStyle() & HDS_FILTERBAR) && point.y >= title;
    int left = 0;
    for (std::size_t o = 0; o < m_order.size(); ++o) {
        const int index = m_order[o];
        const int right = left + m_items[static_cast<std::size_t>(index)].width;
        // The divider belongs to the item on its left.
        if (!hit.filter && point.x >= right - kDividerGrip && point.x <= right + kDividerGrip) {
            hit.item = index;
            hit.divider = true;
            return hit;
        }
        if (point.x >= left && point.x < right) {
            hit.item = index;
            return hit;
        }
        left = right;
    }
    return hit;
}

// Sends synchronously, so the structure may live on the stack and the owner may change the data
// behind pitem before the caller reads it again. Without a parent the answer is 0, which callers
// take as consent. The handler may delete items or destroy the window.
LRESULT CHeaderCtrl::Notify(UINT code, int item, HDITEMW* data) {
    CWnd* parent = GetParent();
    if (!parent) return 0;
    NMHEADERW nm;
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.hdr.code = code;
    nm.iItem = item;
    nm.pitem = data;
    return parent->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void CHeaderCtrl::OnLButtonDown(UINT flags, CPoint point) {
    (void)flags;
    const CHit hit = HitAt(point);
    if (hit.item < 0) return;
    if (hit.filter) {
        EditFilter(hit.item, FALSE);
        return;
    }
    // A press in the title row first commits the filter being edited.
    if (m_editing >= 0) EndFilterEdit(true);
    if (hit.divider) {
        HDITEMW data;
        data.mask = HDI_WIDTH;
        data.cxy = m_items[static_cast<std::size_t>(hit.item)].width;
        if (Notify(HDN_BEGINTRACKW, hit.item, &data)) return; // the owner forbids resizing this item
        m_tracking = hit.item;
        m_trackStart = point.x;
        // Read back from data, so a width the owner changed while answering becomes the starting
        // width.
        m_trackWidth = data.cxy;
        // With the capture, moves and the release arrive even when the pointer leaves the header.
        SetCapture();
        return;
    }
    m_pressed = hit.item;
    m_pressPoint = point;
    m_dragging = false;
    SetCapture();
}

void CHeaderCtrl::OnMouseMove(UINT flags, CPoint point) {
    (void)flags;
    if (m_tracking >= 0) {
        HDITEMW data;
        data.mask = HDI_WIDTH;
        // Measured from the start of the track, not from the last move, so clamping loses nothing.
        // Pressed at x 100 with width 80: at x 130 the width is 110, at x 10 it is 0, and back at
        // 130 it is 110 again.
        data.cxy = std::max(0, m_trackWidth + point.x - m_trackStart);
        // A refusal skips this step only; tracking goes on with the next move.
        if (Notify(HDN_TRACKW, m_tracking, &data)) return;
        // Without HDS_FULLDRAG the item keeps its width until the button is released.
        if (GetStyle() & HDS_FULLDRAG) {
            if (Notify(HDN_ITEMCHANGINGW, m_tracking, &data)) return;
            m_items[static_cast<std::size_t>(m_tracking)].width = data.cxy;
            Invalidate(FALSE);
            Notify(HDN_ITEMCHANGEDW, m_tracking, &data);
        }
        return;
    }
    // Only sideways movement counts: 4 pixels still make a click, 5 start a drag. Without
    // HDS_DRAGDROP the press stays a click however far it moves.
    if (m_pressed >= 0 && !m_dragging && (GetStyle() & HDS_DRAGDROP) &&
        std::abs(point.x - m_pressPoint.x) > kDragThreshold) {
        HDITEMW data;
        data.mask = HDI_ORDER;
        GetItem(m_pressed, &data);
        if (Notify(HDN_BEGINDRAG, m_pressed, &data)) {
            m_pressed = -1; // the owner forbids moving this item
            return;
        }
        m_dragging = true;
    }
}

void CHeaderCtrl::OnLButtonUp(UINT flags, CPoint point) {
    (void)flags;
    if (GetCapture() == this) ReleaseCapture();
    if (m_tracking >= 0) {
        const int item = m_tracking;
        // Cleared before the owner is notified, so a mouse move handled during the notifications
        // no longer resizes the item.
        m_tracking = -1;
        HDITEMW data;
        data.mask = HDI_WIDTH;
        data.cxy = std::max(0, m_trackWidth + point.x - m_trackStart);
        if (Notify(HDN_ENDTRACKW, item, &data)) return;
        // The owner's handler may have destroyed the window or deleted items, so both are checked
        // before the width is stored.
        if (!IsWindow(m_hWnd) || item >= GetItemCount()) return;
        if (Notify(HDN_ITEMCHANGINGW, item, &data)) return;
        if (item >= GetItemCount()) return;
        m_items[static_cast<std::size_t>(item)].width = data.cxy;
        Invalidate(FALSE);
        Notify(HDN_ITEMCHANGEDW, item, &data);
        return;
    }
    const int pressed = m_pressed;
    m_pressed = -1;
    if (pressed < 0 || pressed >= GetItemCount()) return;
    if (m_dragging) {
        m_dragging = false;
        // The order of the item under the drop point; right of all items, the last place.
        const CHit hit = HitAt(CPoint(point.x, 1));
        int order = static_cast<int>(m_order.size()) - 1;
        if (point.x < 0)
            order = 0;
        else if (hit.item >= 0)
            order = static_cast<int>(std::find(m_order.begin(), m_order.end(), hit.item) - m_order.begin());
        HDITEMW data;
        data.mask = HDI_ORDER;
        data.iOrder = order;
        if (Notify(HDN_ENDDRAG, pressed, &data)) return; // the owner cancelled the reorder
        // SetItem gets the same data the owner saw, so an order changed in the handler is the one
        // applied. Dropping item 0 of {0, 1, 2} on item 2 asks for order 2 and gives {1, 2, 0}.
        if (pressed < GetItemCount()) SetItem(pressed, &data);
        return;
    }
    // A click needs the release over the pressed item; sliding off it before letting go cancels
    // the click.
    if ((GetStyle() & HDS_BUTTONS) && HitAt(point).item == pressed) Notify(HDN_ITEMCLICKW, pressed, nullptr);
}

// The double-click message stands in for the second button-down, so the press is passed on to
// OnLButtonDown, unless it was on a divider, where no track may start.
void CHeaderCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
    const CHit hit = HitAt(point);
    if (hit.item < 0) return;
    if (hit.divider) {
        Notify(HDN_DIVIDERDBLCLICKW, hit.item, nullptr);
        return;
    }
    // A quick second click on an item is a click too (two clicks turn a sort round twice).
    if (!hit.filter) Notify(HDN_ITEMDBLCLICKW, hit.item, nullptr);
    if (IsWindow(m_hWnd)) OnLButtonDown(flags, point);
}

// Opens the shared field over one item's filter cell. discardChanges concerns an edit already
// open, not the new one. Fails without a filter bar, for an index out of range and for an item of
// type HDFT_HASNOVALUE.
BOOL CHeaderCtrl::EditFilter(int index, BOOL discardChanges) {
    if (!(GetStyle() & HDS_FILTERBAR) || index < 0 || index >= GetItemCount()) return FALSE;
    if (m_editing >= 0) EndFilterEdit(!discardChanges);
    CItem& item = m_items[static_cast<std::size_t>(index)];
    if (item.filterType == HDFT_HASNOVALUE) return FALSE;
    CRect rect;
    GetItemRect(index, &rect);
    rect.top = GetTitleHeight();
    rect.DeflateRect(1, 1);
    // The field is made on first use and afterwards only moved, refilled and shown. A failed
    // creation is reset, so the next call tries again.
    if (!m_edit) {
        m_edit = std::make_unique<CEdit>();
        if (!m_edit->Create(WS_CHILD | ES_AUTOHSCROLL, rect, this, kFilterEditId)) {
            m_edit.reset();
            return FALSE;
        }
        m_edit->SetFont(GetFont(), FALSE);
    }
    m_editing = index;
    // Escape and a discarding end go back to this text.
    m_editStart = item.filter;
    m_filterPending = false;
    m_edit->MoveWindow(&rect);
    m_edit->SetLimitText(static_cast<UINT>(item.filterMax));
    SetEditText(item.filter);
    m_edit->ShowWindow(SW_SHOW);
    m_edit->SetFocus();
    m_edit->SetSel(0, -1);
    return TRUE;
}

void CHeaderCtrl::EndFilterEdit(bool keep) {
    if (m_editing < 0) return;
    const int index = m_editing;
    // Cleared before the field is hidden: hiding it can take the focus away, and the resulting
    // EN_KILLFOCUS calls this method again, which then returns at the first test.
    m_editing = -1;
    KillTimer(kFilterTimer);
    CString text;
    if (m_edit) {
        m_edit->GetWindowText(text);
        m_edit->ShowWindow(SW_HIDE);
    }
    if (index >= GetItemCount()) return;
    CItem& item = m_items[static_cast<std::size_t>(index)];
    const CString kept = keep ? text.Left(item.filterMax) : m_editStart;
    // Typing announced each change already; the end announces the kept text when it differs from
    // the text at the start, or from what was last announced (Escape after typing).
    const bool changed = kept != m_editStart || item.filter != kept || m_filterPending;
    // Stored before any notification, so an owner that reads the filter in its handler gets the
    // kept text.
    item.filter = kept;
    m_filterPending = false;
    Invalidate(FALSE);
    if (changed) {
        HDITEMW data;
        data.mask = HDI_FILTER;
        data.type = item.filterType;
        if (Notify(HDN_ITEMCHANGINGW, index, &data) == 0) Notify(HDN_ITEMCHANGEDW, index, &data);
        if (IsWindow(m_hWnd)) SendFilterChange();
    }
}

// The edit control sends EN_CHANGE while SetWindowText runs, so the flag is up exactly when
// FilterTyped would be called. m_edit must exist.
void CHeaderCtrl::SetEditText(const CString& text) {
    // Text put into the field is no typing: no change is announced for it.
    m_settingEditText = true;
    m_edit->SetWindowText(text);
    m_settingEditText = false;
}

// The item's filter follows each keystroke at once; only the announcement waits. Every change sets
// the same timer id anew, so a burst of typing gives one HDN_FILTERCHANGE after the pause. A
// timeout of 0 announces each change directly.
void CHeaderCtrl::FilterTyped() {
    if (m_editing < 0 || !m_edit || m_settingEditText) return;
    CString text;
    m_edit->GetWindowText(text);
    CItem& item = m_items[static_cast<std::size_t>(m_editing)];
    item.filter = text.Left(item.filterMax);
    m_filterPending = true;
    if (m_filterTimeout <= 0)
        SendFilterChange();
    else
        SetTimer(kFilterTimer, static_cast<UINT>(m_filterTimeout));
}

void CHeaderCtrl::SendFilterChange() {
    // Cleared before the owner runs, so a change typed during its handler marks itself pending
    // again and isn't lost.
    m_filterPending = false;
    Notify(HDN_FILTERCHANGE, m_editing, nullptr);
}

void CHeaderCtrl::OnTimer(UINT_PTR id) {
    if (id != kFilterTimer) return;
    // A window timer repeats until killed, and one announcement per pause is wanted.
    KillTimer(kFilterTimer);
    if (m_filterPending) SendFilterChange();
}

// A negative index clears every item, and the owner then gets a single notification carrying that
// same index. When all the filters concerned were empty already, nothing is sent and the result is
// still TRUE.
BOOL CHeaderCtrl::ClearFilter(int index) {
    if (index >= GetItemCount()) return FALSE;
    bool changed = false;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (index >= 0 && i != index) continue;
        CItem& item = m_items[static_cast<std::size_t>(i)];
        changed = changed || !item.filter.IsEmpty();
        item.filter.Empty();
        if (i == m_editing && m_edit) SetEditText(CString());
    }
    if (changed) {
        Invalidate(FALSE);
        Notify(HDN_FILTERCHANGE, index, nullptr);
    }
    return TRUE;
}

// Returns the previous timeout. Negative values become 0, which means no delay.
int CHeaderCtrl::SetFilterChangeTimeout(int timeout) {
    const int old = m_filterTimeout;
    m_filterTimeout = std::max(0, timeout);
    return old;
}

// Return keeps the typed text and Escape restores the old one. Both are caught before the field
// sees them and count as handled, so they go no further.
BOOL CHeaderCtrl::PreTranslateMessage(MSG* msg) {
    if (m_editing >= 0 && m_edit && msg->hwnd == m_edit->m_hWnd && msg->message == WM_KEYDOWN) {
        if (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) {
            EndFilterEdit(msg->wParam == VK_RETURN);
            return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(msg);
}

BOOL CHeaderCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kFilterEditId && m_edit && reinterpret_cast<HWND>(lParam) == m_edit->m_hWnd) {
        if (HIWORD(wParam) == EN_CHANGE)
            FilterTyped();
        else if (HIWORD(wParam) == EN_KILLFOCUS)
            EndFilterEdit(true);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

LRESULT CHeaderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case HDM_GETITEMCOUNT: return GetItemCount();
    case HDM_DELETEITEM: return DeleteItem(static_cast<int>(wParam));
    case HDM_GETITEMRECT: return GetItemRect(static_cast<int>(wParam), reinterpret_cast<RECT*>(lParam));
    case HDM_INSERTITEMW: return InsertItem(static_cast<int>(wParam), reinterpret_cast<const HDITEMW*>(lParam));
    case HDM_GETITEMW: return GetItem(static_cast<int>(wParam), reinterpret_cast<HDITEMW*>(lParam));
    case HDM_SETITEMW: return SetItem(static_cast<int>(wParam), reinterpret_cast<const HDITEMW*>(lParam));
    case HDM_GETORDERARRAY: return GetOrderArray(reinterpret_cast<int*>(lParam), static_cast<int>(wParam));
    case HDM_SETORDERARRAY: return SetOrderArray(static_cast<int>(wParam), reinterpret_cast<const int*>(lParam));
    case HDM_SETFILTERCHANGETIMEOUT: return SetFilterChangeTimeout(static_cast<int>(lParam));
    case HDM_EDITFILTER: return EditFilter(static_cast<int>(wParam), lParam != 0);
    // Goes through the signed type of pointer width so that -1, meaning all items, arrives as -1.
    case HDM_CLEARFILTER: return ClearFilter(static_cast<int>(static_cast<std::intptr_t>(wParam)));
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

// Paints the title cell first, then the filter cell. The text rectangle shrinks as a bitmap or
// sort mark takes its share, and the title text gets what is left. A bitmap rules out the sort
// mark.
void CHeaderCtrl::DrawItem(CDC& dc, int index, const CRect& rect) {
    const CItem& item = m_items[static_cast<std::size_t>(index)];
    const int title = GetTitleHeight();
    CRect face(rect.left, 0, rect.right, title);
    dc.FillSolidRect(&face, ::GetSysColor(COLOR_BTNFACE));
    dc.FillSolidRect(face.right - 1, face.top + 2, 1, face.Height() - 4, ::GetSysColor(COLOR_BTNSHADOW));
    dc.FillSolidRect(face.left, face.bottom - 1, face.Width(), 1, ::GetSysColor(COLOR_BTNSHADOW));
    CRect text(face.left + kTextInset, face.top, face.right - kTextInset, face.bottom);
    // The right-hand bitmap or the sort mark takes the right end of the item.
    if ((item.format & HDF_BITMAP) && item.bitmap && item.bitmap->GetPixels()) {
        const CSize size = item.bitmap->GetSize();
        const int x = (item.format & HDF_BITMAP_ON_RIGHT) ? text.right - size.cx : text.left;
        // A bitmap wider than the space is left out altogether, and the text keeps the full width.
        if (text.Width() >= size.cx) {
            dc.DrawState(CPoint(x, face.top + (face.Height() - size.cy) / 2), size, item.bitmap, DST_BITMAP);
            if (item.format & HDF_BITMAP_ON_RIGHT)
                text.right -= size.cx + 3;
            else
                text.left += size.cx + 3;
        }
    } else if (item.format & (HDF_SORTUP | HDF_SORTDOWN)) {
        const int cx = text.right - 5, cy = face.top + face.Height() / 2;
        const COLORREF mark = ::GetSysColor(COLOR_BTNSHADOW);
        // Four rows 1, 3, 5 and 7 pixels wide form the triangle, from cy - 2 down to cy + 1 for
        // HDF_SORTUP and from cy + 1 upwards for HDF_SORTDOWN. The widest row covers text.right -
        // 8 to text.right - 2, so taking 14 off the text leaves a gap of 6 pixels.
        for (int i = 0; i < 4; ++i) {
            const int y = (item.format & HDF_SORTUP) ? cy - 2 + i : cy + 1 - i;
            dc.FillSolidRect(cx - i, y, 2 * i + 1, 1, mark);
        }
        text.right -= 14;
    }
    if (!item.text.IsEmpty() && text.right > text.left) {
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(::GetSysColor(COLOR_BTNTEXT));
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
        if ((item.format & HDF_JUSTIFYMASK) == HDF_RIGHT) format |= DT_RIGHT;
        if ((item.format & HDF_JUSTIFYMASK) == HDF_CENTER) format |= DT_CENTER;
        dc.DrawText(item.text, &text, format);
    }
    if (!(GetStyle() & HDS_FILTERBAR)) return;
    CRect field(rect.left, title, rect.right, rect.bottom);
    dc.FillSolidRect(&field, ::GetSysColor(COLOR_BTNFACE));
    if (item.filterType == HDFT_HASNOVALUE) return;
    field.DeflateRect(1, 1);
    dc.FillSolidRect(&field, ::GetSysColor(COLOR_WINDOW));
    dc.FillSolidRect(field.left, field.top, field.Width(), 1, ::GetSysColor(COLOR_BTNSHADOW));
    // While an item is edited, the edit control shows its text, so the stored filter isn't drawn
    // beneath it.
    if (index == m_editing || item.filter.IsEmpty()) return;
    CRect value(field.left + 3, field.top, field.right - 3, field.bottom);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    dc.DrawText(item.filter, &value, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CHeaderCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // Also covers the strip right of the last item, which no DrawItem call reaches.
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    for (int index : m_order) {
        CRect rect;
        GetItemRect(index, &rect);
        // Widths are never negative, so left edges only grow along m_order, and all later items
        // lie outside as well.
        if (rect.left >= client.right) break;
        if (dc.RectVisible(&rect)) DrawItem(dc, index, rect);
    }
}

BEGIN_MESSAGE_MAP(CHeaderCtrl, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDBLCLK()
ON_WM_TIMER()
END_MESSAGE_MAP()
