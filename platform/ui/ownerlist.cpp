#include "platform/ui/ownerlist.h"

#include "platform/ui/commctrl.h"
#include "platform/ui/dc.h"
#include "platform/ui/input.h"

#include <algorithm>

namespace NUi {

namespace {

constexpr UINT kHeaderId = 0x7F10;
constexpr UINT kRowsId = 0x7F11;
constexpr int kHeaderHeight = 24;

bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

} // namespace

// The rows under the header: scrolled and painted by the list base, their
// texts and states from the list, owner-drawn rows through DrawItem.
class COwnerListRows : public SECListBaseC {
public:
    explicit COwnerListRows(COwnerList* owner) : m_owner(owner) {}

    int GetRowCount() override { return m_owner->Count(); }
    UINT GetRowState(int row) override {
        UINT state = 0;
        if (row >= 0 && static_cast<std::size_t>(row) < m_owner->m_selected.size() && m_owner->m_selected[static_cast<std::size_t>(row)])
            state |= LVIS_SELECTED_ROW;
        if (row == m_owner->m_focus) state |= LVIS_FOCUSED_ROW;
        return state;
    }
    CString GetRowText(int row, int subItem) override { return m_owner->CellText(row, subItem); }
    int GetFocusRow() override { return m_owner->m_focus; }

    void DrawItem(SECListPaintContext& ctx) override {
        CListCtrl* list = m_owner->m_list;
        if (!(list->GetStyle() & LVS_OWNERDRAWFIXED)) {
            SECListBaseC::DrawItem(ctx);
            return;
        }
        CWnd* parent = list->GetParent();
        if (!parent) return;
        DRAWITEMSTRUCT d;
        d.CtlType = ODT_LISTVIEW;
        d.CtlID = static_cast<UINT>(list->GetDlgCtrlID());
        d.itemID = static_cast<UINT>(ctx.iItem);
        d.itemAction = ODA_DRAWENTIRE;
        const UINT state = GetRowState(ctx.iItem);
        d.itemState = ((state & LVIS_SELECTED_ROW) ? ODS_SELECTED : 0) |
                      ((state & LVIS_FOCUSED_ROW) && GetFocus() == this ? ODS_FOCUS : 0);
        d.hwndItem = list->m_hWnd;
        d.hDC = ctx.pdc;
        d.rcItem = ctx.rect;
        d.itemData = static_cast<UINT_PTR>(m_owner->ItemParam(ctx.iItem));
        const int saved = ctx.pdc->SaveDC();
        parent->SendMessage(WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
        ctx.pdc->RestoreDC(saved);
    }

    void OnScrolled() override { m_owner->Layout(); }

    void MoveFocus(int row, bool shift, bool ctrl) {
        const int count = GetRowCount();
        if (count == 0) return;
        row = std::clamp(row, 0, count - 1);
        if (shift) {
            const int anchor = m_owner->m_anchor >= 0 ? m_owner->m_anchor : std::max(0, m_owner->m_focus);
            m_owner->m_anchor = anchor;
            if (!ctrl) m_owner->ClearSelection();
            for (int r = std::min(anchor, row); r <= std::max(anchor, row); ++r) m_owner->SetSelected(r, true);
        } else if (!ctrl) {
            m_owner->ClearSelection();
            m_owner->SetSelected(row, true);
            m_owner->m_anchor = row;
        }
        m_owner->m_focus = row;
        EnsureRowVisible(row);
        Invalidate(FALSE);
        m_owner->NotifyChanged(row);
    }

    void OnKeyDown(UINT key, UINT, UINT) {
        const bool shift = KeyHeld(VK_SHIFT), ctrl = KeyHeld(VK_CONTROL);
        const int focus = m_owner->m_focus, page = GetCountPerPage();
        switch (key) {
        case VK_UP: MoveFocus(focus - 1, shift, ctrl); break;
        case VK_DOWN: MoveFocus(focus + 1, shift, ctrl); break;
        case VK_HOME: MoveFocus(0, shift, ctrl); break;
        case VK_END: MoveFocus(GetRowCount() - 1, shift, ctrl); break;
        case VK_PRIOR: MoveFocus(focus > m_top ? m_top : focus - page + 1, shift, ctrl); break;
        case VK_NEXT: {
            const int bottom = m_top + page - 1;
            MoveFocus(focus >= 0 && focus < bottom ? bottom : focus + page - 1, shift, ctrl);
            break;
        }
        case VK_SPACE:
            if (ctrl && focus >= 0) {
                m_owner->SetSelected(focus, !(GetRowState(focus) & LVIS_SELECTED_ROW));
                m_owner->m_anchor = focus;
                InvalidateRow(focus);
                m_owner->NotifyChanged(focus);
            }
            break;
        default: break;
        }
    }
    void OnLButtonDown(UINT flags, CPoint point) {
        SetFocus();
        const int row = RowFromPoint(point);
        if (row < 0) return;
        if ((flags & MK_CONTROL) && !(flags & MK_SHIFT)) {
            m_owner->SetSelected(row, !(GetRowState(row) & LVIS_SELECTED_ROW));
            m_owner->m_anchor = m_owner->m_focus = row;
            Invalidate(FALSE);
            m_owner->NotifyChanged(row);
            return;
        }
        MoveFocus(row, (flags & MK_SHIFT) != 0, (flags & MK_CONTROL) != 0);
    }
    void OnLButtonDblClk(UINT, CPoint point) {
        CListCtrl* list = m_owner->m_list;
        if (CWnd* parent = list->GetParent()) {
            NMLISTVIEW note;
            note.hdr.hwndFrom = list->m_hWnd;
            note.hdr.idFrom = static_cast<UINT_PTR>(list->GetDlgCtrlID());
            note.hdr.code = NM_DBLCLK;
            note.iItem = RowFromPoint(point);
            parent->SendMessage(WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note));
        }
    }
    BOOL OnMouseWheel(UINT, short delta, CPoint) {
        m_wheel += delta;
        const int steps = m_wheel / WHEEL_DELTA;
        m_wheel %= WHEEL_DELTA;
        if (steps != 0) SetFirstVisible(m_top - 3 * steps);
        return TRUE;
    }
    void OnSetFocus(CWnd*) { Invalidate(FALSE); }
    void OnKillFocus(CWnd*) { Invalidate(FALSE); }

    DECLARE_MESSAGE_MAP()

private:
    COwnerList* m_owner;
    int m_wheel = 0;
};

BEGIN_MESSAGE_MAP(COwnerListRows, SECListBaseC)
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEWHEEL()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

COwnerList::COwnerList(CListCtrl* list) : m_list(list), m_rows(std::make_unique<COwnerListRows>(this)) {
    CRect client;
    list->GetClientRect(&client);
    m_header.Create(WS_VISIBLE | HDS_BUTTONS | HDS_FULLDRAG, CRect(0, 0, client.Width(), kHeaderHeight), list,
                    kHeaderId);
    m_rows->Create(WC_WND, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                   CRect(0, kHeaderHeight, client.Width(), client.Height()), list, kRowsId);
    m_rows->ModifyListCtrlStyleEx(0, LVXS_FULLROWSELECT, FALSE);
    if (list->GetStyle() & LVS_OWNERDRAWFIXED) Measure();
}

COwnerList::~COwnerList() = default;

CWnd* COwnerList::Rows() { return m_rows.get(); }

int COwnerList::GetLastPaintedRowCount() const { return m_rows->GetLastPaintedRowCount(); }

void COwnerList::Measure() {
    CWnd* parent = m_list->GetParent();
    if (!parent) return;
    MEASUREITEMSTRUCT m;
    m.CtlType = ODT_LISTVIEW;
    m.CtlID = static_cast<UINT>(m_list->GetDlgCtrlID());
    m.itemHeight = static_cast<UINT>(m_rows->GetRowHeight());
    parent->SendMessage(WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
    if (m.itemHeight > 0) m_rows->SetRowHeight(static_cast<int>(m.itemHeight));
}

void COwnerList::Layout() {
    if (!m_list->m_hWnd || !m_rows->m_hWnd) return;
    CRect client;
    m_list->GetClientRect(&client);
    const int width = std::max(static_cast<int>(client.Width()), m_rows->GetContentWidth());
    m_header.MoveWindow(-m_rows->GetHorzOffset(), 0, width + m_rows->GetHorzOffset(), kHeaderHeight, TRUE);
    m_rows->MoveWindow(0, kHeaderHeight, client.Width(), std::max(0, static_cast<int>(client.Height()) - kHeaderHeight),
                       TRUE);
}

int COwnerList::Count() const {
    return (m_list->GetStyle() & LVS_OWNERDATA) ? m_virtualCount : static_cast<int>(m_texts.size());
}

LPARAM COwnerList::ItemParam(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < m_params.size() ? m_params[static_cast<std::size_t>(row)] : 0;
}

CString COwnerList::CellText(int row, int subItem) {
    if (row < 0 || row >= Count() || subItem < 0) return CString();
    if (!(m_list->GetStyle() & LVS_OWNERDATA)) {
        const auto& cells = m_texts[static_cast<std::size_t>(row)];
        return static_cast<std::size_t>(subItem) < cells.size() ? cells[static_cast<std::size_t>(subItem)] : CString();
    }
    CWnd* parent = m_list->GetParent();
    if (!parent) return CString();
    wchar_t buffer[260] = {};
    NMLVDISPINFOW info;
    info.hdr.hwndFrom = m_list->m_hWnd;
    info.hdr.idFrom = static_cast<UINT_PTR>(m_list->GetDlgCtrlID());
    info.hdr.code = LVN_GETDISPINFOW;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = row;
    info.item.iSubItem = subItem;
    info.item.pszText = buffer;
    info.item.cchTextMax = 260;
    parent->SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
    // The parent may point at its own text instead of filling the buffer; an unended buffer is cut.
    if (info.item.pszText == buffer) {
        buffer[259] = L'\0';
        return CString(buffer);
    }
    return info.item.pszText ? CString(info.item.pszText) : CString();
}

void COwnerList::SetSelected(int row, bool selected) {
    if (row < 0 || row >= Count()) return;
    if (m_selected.size() < static_cast<std::size_t>(Count())) m_selected.resize(static_cast<std::size_t>(Count()), 0);
    m_selected[static_cast<std::size_t>(row)] = selected ? 1 : 0;
}

void COwnerList::ClearSelection() { std::fill(m_selected.begin(), m_selected.end(), 0); }

void COwnerList::NotifyChanged(int row) {
    CWnd* parent = m_list->GetParent();
    if (!parent) return;
    NMLISTVIEW note;
    note.hdr.hwndFrom = m_list->m_hWnd;
    note.hdr.idFrom = static_cast<UINT_PTR>(m_list->GetDlgCtrlID());
    note.hdr.code = LVN_ITEMCHANGED;
    note.iItem = row;
    note.uChanged = LVIF_STATE;
    note.uNewState = m_rows->GetRowState(row) & LVIS_SELECTED_ROW ? LVIS_SELECTED : 0;
    parent->SendMessage(WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note));
}

bool COwnerList::Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    const int count = Count();
    const bool ownerData = (m_list->GetStyle() & LVS_OWNERDATA) != 0;
    auto done = [&](LRESULT r) {
        *result = r;
        return true;
    };
    auto changed = [&] {
        m_rows->RecalcScrollBars();
        m_rows->SetFirstVisible(m_rows->GetFirstVisibleIndex());
        m_rows->Invalidate(FALSE);
    };
    switch (message) {
    case LVM_INSERTCOLUMNW: {
        const auto* column = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (!column || index < 0) return done(-1);
        const int width = (column->mask & LVCF_WIDTH) ? column->cx : 100;
        const int at = m_rows->InsertColumn(index, column->pszText, column->fmt, width);
        HDITEMW item;
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        item.pszText = column->pszText;
        item.cxy = width;
        item.fmt = HDF_STRING | (column->fmt & HDF_JUSTIFYMASK);
        m_header.InsertItem(at, &item);
        Layout();
        return done(at);
    }
    case LVM_DELETECOLUMN:
        m_header.DeleteItem(index);
        return done(m_rows->DeleteColumn(index));
    case LVM_GETCOLUMNWIDTH: return done(m_rows->GetColumnWidth(index));
    case LVM_SETCOLUMNWIDTH: {
        const int width = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        HDITEMW item;
        item.mask = HDI_WIDTH;
        item.cxy = width;
        m_header.SetItem(index, &item);
        Layout();
        return done(m_rows->SetColumnWidth(index, width));
    }
    case LVM_GETCOLUMNW: {
        auto* column = reinterpret_cast<LVCOLUMNW*>(lParam);
        const SECListColumn* c = m_rows->GetColumn(index);
        if (!column || !c) return done(FALSE);
        if (column->mask & LVCF_WIDTH) column->cx = c->width;
        if (column->mask & LVCF_FMT) column->fmt = c->format;
        if (column->mask & LVCF_TEXT) CopyTextOut(c->heading, column->pszText, column->cchTextMax);
        return done(TRUE);
    }
    case LVM_SETITEMCOUNT:
        if (!ownerData || index < 0) return done(FALSE);
        m_virtualCount = index;
        m_selected.assign(static_cast<std::size_t>(index), 0);
        m_focus = m_anchor = -1;
        changed();
        return done(TRUE);
    case LVM_GETITEMCOUNT: return done(count);
    case LVM_INSERTITEMW: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        if (ownerData || !item || item->iItem < 0) return done(-1);
        const int at = std::min(item->iItem, count);
        m_texts.insert(m_texts.begin() + at, std::vector<CString>(1, (item->mask & LVIF_TEXT) && item->pszText ? CString(item->pszText) : CString()));
        m_params.insert(m_params.begin() + at, (item->mask & LVIF_PARAM) ? item->lParam : 0);
        if (m_selected.size() >= static_cast<std::size_t>(at)) m_selected.insert(m_selected.begin() + at, 0);
        // The focus and the anchor stay on their rows, which moved down.
        if (m_focus >= at) ++m_focus;
        if (m_anchor >= at) ++m_anchor;
        changed();
        return done(at);
    }
    case LVM_SETITEMTEXTW:
    case LVM_GETITEMTEXTW: {
        auto* item = reinterpret_cast<LVITEMW*>(lParam);
        if (!item || index < 0 || index >= count || item->iSubItem < 0) return done(0);
        if (message == LVM_GETITEMTEXTW) {
            const CString text = CellText(index, item->iSubItem);
            CopyTextOut(text, item->pszText, item->cchTextMax);
            return done(text.GetLength());
        }
        if (ownerData) return done(FALSE);
        auto& cells = m_texts[static_cast<std::size_t>(index)];
        if (static_cast<std::size_t>(item->iSubItem) >= cells.size()) cells.resize(static_cast<std::size_t>(item->iSubItem) + 1);
        cells[static_cast<std::size_t>(item->iSubItem)] = item->pszText ? item->pszText : L"";
        m_rows->InvalidateRow(index);
        return done(TRUE);
    }
    case LVM_GETITEMW:
    case LVM_SETITEMW: {
        auto* item = reinterpret_cast<LVITEMW*>(lParam);
        if (!item || item->iItem < 0 || item->iItem >= count) return done(FALSE);
        if (message == LVM_GETITEMW) {
            if (item->mask & LVIF_PARAM) item->lParam = ItemParam(item->iItem);
            if (item->mask & LVIF_STATE) {
                const UINT state = m_rows->GetRowState(item->iItem);
                item->state = (((state & LVIS_SELECTED_ROW) ? LVIS_SELECTED : 0) |
                               ((state & LVIS_FOCUSED_ROW) ? LVIS_FOCUSED : 0)) &
                              item->stateMask;
            }
            return done(TRUE);
        }
        if ((item->mask & LVIF_PARAM) && !ownerData) m_params[static_cast<std::size_t>(item->iItem)] = item->lParam;
        if (item->mask & LVIF_STATE) return Handle(LVM_SETITEMSTATE, static_cast<WPARAM>(item->iItem), lParam, result);
        return done(TRUE);
    }
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        if (!item || index < -1 || index >= count) return done(FALSE);
        if (item->stateMask & LVIS_SELECTED) {
            const bool on = (item->state & LVIS_SELECTED) != 0;
            if (index == -1) {
                m_selected.assign(static_cast<std::size_t>(count), on ? 1 : 0);
            } else {
                SetSelected(index, on);
            }
        }
        if ((item->stateMask & LVIS_FOCUSED) && index >= 0) m_focus = (item->state & LVIS_FOCUSED) ? index : -1;
        m_rows->Invalidate(FALSE);
        return done(TRUE);
    }
    case LVM_GETITEMSTATE: {
        const UINT state = m_rows->GetRowState(index);
        return done((((state & LVIS_SELECTED_ROW) ? LVIS_SELECTED : 0) | ((state & LVIS_FOCUSED_ROW) ? LVIS_FOCUSED : 0)) &
                    static_cast<UINT>(lParam));
    }
    case LVM_GETNEXTITEM: {
        const UINT want = static_cast<UINT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        for (int r = std::max(0, index + 1); r < count; ++r) {
            const UINT state = m_rows->GetRowState(r);
            if ((want & LVNI_SELECTED) && !(state & LVIS_SELECTED_ROW)) continue;
            if ((want & LVNI_FOCUSED) && !(state & LVIS_FOCUSED_ROW)) continue;
            return done(r);
        }
        return done(-1);
    }
    case LVM_DELETEALLITEMS:
        m_texts.clear();
        m_params.clear();
        m_selected.clear();
        m_virtualCount = 0;
        m_focus = m_anchor = -1;
        changed();
        return done(TRUE);
    case LVM_GETTOPINDEX: return done(m_rows->GetFirstVisibleIndex());
    case LVM_GETCOUNTPERPAGE: return done(m_rows->GetCountPerPage());
    case LVM_ENSUREVISIBLE: return done(m_rows->EnsureRowVisible(index));
    case LVM_GETHEADER: return done(reinterpret_cast<LRESULT>(m_header.m_hWnd));
    case WM_SETREDRAW: m_rows->SendMessage(WM_SETREDRAW, wParam, lParam); return done(0);
    case WM_SETFONT:
        m_header.SendMessage(WM_SETFONT, wParam, lParam);
        m_rows->SendMessage(WM_SETFONT, wParam, lParam);
        if (m_list->GetStyle() & LVS_OWNERDRAWFIXED) Measure();
        return false;
    case WM_SIZE: Layout(); return false;
    case WM_SETFOCUS: m_rows->SetFocus(); return done(0);
    case WM_NOTIFY: {
        const auto* nm = reinterpret_cast<const NMHEADERW*>(lParam);
        if (!nm || nm->hdr.hwndFrom != m_header.m_hWnd) return false;
        if (nm->hdr.code == HDN_ITEMCHANGEDW && nm->pitem && (nm->pitem->mask & HDI_WIDTH)) {
            m_rows->SetColumnWidth(nm->iItem, nm->pitem->cxy);
            Layout();
        } else if (nm->hdr.code == HDN_ITEMCLICKW) {
            if (CWnd* parent = m_list->GetParent()) {
                NMLISTVIEW note;
                note.hdr.hwndFrom = m_list->m_hWnd;
                note.hdr.idFrom = static_cast<UINT_PTR>(m_list->GetDlgCtrlID());
                note.hdr.code = LVN_COLUMNCLICK;
                note.iSubItem = nm->iItem;
                parent->SendMessage(WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note));
            }
        }
        return done(0);
    }
    default: return false;
    }
}

} // namespace NUi
