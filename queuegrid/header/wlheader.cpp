// The header of one item kind: its items built from the view's columns, the
// sort mark, what the user does to the items (sizing, moving, clicking),
// its context menus and the column commands.
#include "queuegrid/header/wlheaderctrl.h"

#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/dialogs/dlgeditcolumn.h"
#include "queuegrid/dialogs/querykeeper.h"
#include "queuegrid/dialogs/dlgsortextended.h"
#include "queuegrid/header/wlheaderdata.h"
#include "queuegrid/header/wlqueryctrl.h"
#include "queuegrid/header/wlquerymsg.h"
#include "queuegrid/tree/wltreectrl.h"

#include "paneforge/framework/menuutils.h"
#include "paneforge/framework/uiutils.h"
#include "paneforge/framework/uiwinapp.h"
#include "basecraft/strutil.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "platform/oledatetime.h"
#include "tagstream/dictionary.h"
#include "tagstream/set.h"
#include "platform/nls.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "widgetry/bitmapfile.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <algorithm>
#include <cwchar>
#include <mutex>

namespace {

// Least width of item 0, the lead item in front of the columns. Rebuild and OnRButtonDown both
// apply it, so that the hit test agrees with what is drawn.
constexpr int kLeadingMinWidth = 30;
constexpr int kHeaderContentMargin = 50;
// Characters a filter field can hold; the buffers are one longer for the terminating zero.
constexpr int kFilterChars = 64;
constexpr UINT kCustomizeMenuId = 10015;
constexpr UINT kPlainMenuId = 10522;
constexpr UINT kAddColumnTextId = 10197;
constexpr UINT kRemoveAskTextId = 10198;
constexpr UINT kRemoveAskCaptionId = 10199;
constexpr UINT kResetTextId = 10998;
constexpr UINT kEmptyQueryTextId = 10156;
using NWLQueryMsg::kBadDateTextId;
using NWLQueryMsg::kExclamation;
using NWLQueryMsg::kQueryCaptionId;
using NWLQueryMsg::kUserLocale;
// Keys the filter row handles itself.
constexpr WPARAM kDeleteOrDot = 46;
constexpr WPARAM kReturn = 13;
// The message box's Yes and No buttons with the exclamation sign.
constexpr unsigned int kAskRemoveStyle = 0x04 | 0x30;
constexpr UINT kAscendingMarkId = 10035;
constexpr UINT kDescendingMarkId = 10036;
// The mark bitmaps' grey stands for the header's face colour.
constexpr std::uint32_t kMarkFaceGrey = 0xFFC0C0C0u;

// The kinds of tag the column dialog's tag edit offers for a level.
unsigned long GetColumnEditOptions(ERisItem kind) {
    // The four levels have one bit each, and the default 15 is 1 + 2 + 4 + 8, so other kinds are
    // offered all of them.
    switch (kind) {
    case RIS_ITEM_PATIENT: return 1;
    case RIS_ITEM_STUDY: return 2;
    case RIS_ITEM_SERIES: return 4;
    case RIS_ITEM_IMAGE: return 8;
    default: return 15;
    }
}

CString HeaderText(UINT id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text;
}

// What the query row's field of the tag shows of the running query.
CString FilterTextOf(const NDcm::CSet& query, unsigned long tag) {
    CString text;
    // A date key shows only when its first date is valid, in the user's own format; otherwise the
    // field stays empty.
    if (NDcm::GetVR(tag, true, nullptr) == NDcm::EVR_DA) {
        RG<COleDateTime> dates;
        if (query.GetValue(tag, &dates) && dates.GetSize() > 0 && dates[0].GetStatus() == COleDateTime::valid)
            text = NGStrUtil::GetFormattedDate(dates[0], kUserLocale, 0);
    } else {
        text = query.GetString(tag);
        // A lone asterisk restricts nothing, so the field looks the same as one without a key.
        if (text == L"*") text.Empty();
    }
    return text.Left(kFilterChars);
}

} // namespace

BEGIN_MESSAGE_MAP(CUIWLHeader, CUIControl<CHeaderCtrl>)
ON_WM_SETFOCUS()
ON_WM_RBUTTONDOWN()
ON_WM_SETCURSOR()
ON_COMMAND(CUIWLHeader::kEditColumnId, OnEditColumn)
ON_COMMAND(CUIWLHeader::kRemoveColumnId, OnRemoveColumn)
ON_COMMAND(CUIWLHeader::kAddColumnId, OnAddColumn)
ON_COMMAND(CUIWLHeader::kExtendedSortId, OnExtendedSort)
ON_COMMAND(CUIWLHeader::kResetQueryId, OnResetQuery)
ON_MESSAGE(WM_USER + 1, OnRunQuery)
END_MESSAGE_MAP()

CUIWLHeader::CUIWLHeader(CUIQueueGrid* grid, CUIWLHeaderCtrl* strip, ERisItem kind)
    : m_kind(kind), m_strip(strip), m_grid(grid) {}

CUIWLHeader::~CUIWLHeader() {
    m_resetButton.reset();
    ClearFilterBuffers();
}

CBitmap* const* CUIWLHeader::GetSortMarkBitmaps() {
    // Loaded once for every header of the process; kept until exit.
    static CBitmapFromFile marks[2];
    // The order is descending, then ascending, so that a sort key's flag can serve as the index:
    // marks[ascending ? 1 : 0].
    static CBitmap* const pointers[2] = {&marks[0], &marks[1]};
    static std::once_flag loaded;
    // Headers share the bitmaps, so loading and recolouring must happen once; a second caller
    // waits here until the first has finished.
    std::call_once(loaded, [] {
        const UINT ids[2] = {kDescendingMarkId, kAscendingMarkId};
        for (int i = 0; i < 2; ++i) {
            // A mark that does not load stays without pixels, which SetItemSortMark tests before
            // it uses the bitmap.
            if (!marks[i].LoadResource(ids[i])) continue;
            NUi::CPixels* pixels = marks[i].GetPixels();
            const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
            // A COLORREF keeps red in its lowest byte, the pixels keep blue there, so the channels
            // change places: red 212, green 208, blue 200 is 0x00C8D0D4 as a COLORREF and
            // 0xFFD4D0C8 as a pixel.
            const std::uint32_t faceRgb =
                0xFF000000u | (GetRValue(face) << 16) | (GetGValue(face) << 8) | static_cast<std::uint32_t>(GetBValue(face));
            for (int y = 0; y < pixels->height; ++y)
                for (int x = 0; x < pixels->width; ++x)
                    if (pixels->GetRgb(x, y) == kMarkFaceGrey) pixels->SetRgb(x, y, faceRgb);
        }
    });
    return pointers;
}

void CUIWLHeader::Setup(int left, int top, int right, int bottom) {
    InitSizing(left, top, right, bottom);
    CRect client;
    GetClientRect(&client);
    m_resetButton = std::make_unique<CUIControl<CButton>>();
    // Created without WS_VISIBLE: PlaceResetButton decides whether it shows. If creation fails the
    // pointer becomes null, and the header works on without the button.
    if (!m_resetButton->Create(HeaderText(kResetTextId), WS_CHILD, client, this, kResetQueryId)) m_resetButton.reset();
    if (m_resetButton) m_resetButton->SetFont(GetFont(), FALSE);
    // Read before any query can run, because OnRunQuery needs the separator to parse typed dates.
    m_dateSeparator = NPlat::GetDateSeparator();
    // Comes last, since Rebuild also places the button made above.
    Rebuild();
}

CUIWLTreeCtrl* CUIWLHeader::GetTree() const { return m_strip ? m_strip->GetTree() : nullptr; }

ref_ptr<IUIWLView> CUIWLHeader::GetView() const { return m_grid ? m_grid->GetView() : ref_ptr<IUIWLView>(); }

// Looked up through the grid's current view at each call, so no stale columns are held when the
// view changes. The result is null without a grid, a view or a header for this kind, and callers
// must test it.
ref_ptr<CUIWLHeaderData> CUIWLHeader::GetHeaderData() {
    const ref_ptr<IUIWLView> view = GetView();
    return view ? view->GetHeader(m_kind) : ref_ptr<CUIWLHeaderData>();
}

void CUIWLHeader::ActivateTree() {
    if (CUIWLTreeCtrl* tree = GetTree(); tree && tree->GetSafeHwnd()) tree->Activate();
}

void CUIWLHeader::ClearFilterBuffers() { m_filterBuffers.clear(); }

// Makes the control's items anew from the view's columns. Item 0 is the lead item and belongs to
// no column, so column i is item i + 1: column 2 is item 3. The other methods convert between the
// two numbers on this rule.
void CUIWLHeader::Rebuild() {
    if (!GetSafeHwnd()) return;
    while (GetItemCount() > 0) DeleteItem(0);
    // The fresh items carry no mark.
    m_sortColumn = -1;
    const ref_ptr<CUIWLHeaderData> header = GetHeaderData();
    if (!header) {
        ClearFilterBuffers();
        PlaceResetButton();
        return;
    }
    // The item structure wants a writable text pointer, so the empty caption is a local array
    // instead of a literal.
    wchar_t empty[1] = {0};
    HDITEMW lead;
    lead.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_ORDER;
    // The stored width may be smaller than the lead item is allowed to be, hence the lower bound.
    lead.cxy = std::max(header->GetLeadingWidth(), kLeadingMinWidth);
    lead.pszText = empty;
    lead.fmt = HDF_STRING;
    lead.iOrder = 0;
    InsertItem(0, &lead);
    const int count = header->GetColumnCount();
    // One slot more than there are columns, so that a buffer has the same index as its item; slot
    // 0 stays null for the lead item.
    m_filterBuffers.resize(static_cast<std::size_t>(count) + 1);
    IRisListCtrl* list = m_grid ? m_grid->GetListCtrl() : nullptr;
    // Without a list control there is no query to show or run. The buffers then stay null, and
    // OnRunQuery passes over such items.
    const bool queries = list != nullptr;
    for (int i = 0; i < count; ++i) {
        const CUIWLColumn* column = header->GetColumn(i);
        // The item below points into this string, so it must live until InsertItem has returned.
        const CString caption = column->GetCaption();
        HDITEMW item;
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_ORDER | HDI_FILTER;
        item.cxy = column->m_width;
        item.pszText = const_cast<wchar_t*>(caption.Str().c_str());
        item.cchTextMax = caption.GetLength() + 1;
        item.fmt = column->m_format | HDF_STRING;
        item.iOrder = i + 1;
        HD_TEXTFILTERW filter;
        auto& buffer = m_filterBuffers[static_cast<std::size_t>(i) + 1];
        if (queries) {
            // The field shows the running query's value of the column.
            buffer = std::make_unique<wchar_t[]>(kFilterChars + 1);
            const CString text = FilterTextOf(list->GetQuery(), column->GetTag());
            std::wcsncpy(buffer.get(), text.Str().c_str(), kFilterChars);
            // wcsncpy writes no terminating zero when the text fills all 64 characters, so the
            // last place is closed by hand.
            buffer[kFilterChars] = 0;
            filter.pszText = buffer.get();
            filter.cchTextMax = kFilterChars;
            item.type = HDFT_ISSTRING;
            item.pvFilter = &filter;
        } else {
            buffer.reset();
            item.type = HDFT_HASNOVALUE;
        }
        InsertItem(i + 1, &item);
    }
    // Runs after the loop because SetItemSortMark ignores a column whose item does not exist yet.
    ShowSortMarks();
    PlaceResetButton();
}

void CUIWLHeader::PlaceResetButton() {
    if (!m_resetButton || !m_resetButton->GetSafeHwnd()) return;
    CRect lead;
    if (GetItemCount() > 0 && GetItemRect(0, &lead)) {
        // The button takes the lower half of the lead item, beside the filter fields. With a
        // height of 41 it starts at 20 and is 21 high, so an odd pixel goes to the button.
        const int top = lead.Height() / 2;
        m_resetButton->MoveWindow(lead.left, top, lead.Width(), lead.Height() - top);
    }
    // Without the filter bar or without items there is nothing to reset, so the button is hidden.
    m_resetButton->ShowWindow((GetStyle() & HDS_FILTERBAR) && GetItemCount() > 0 ? SW_SHOW : SW_HIDE);
}

int CUIWLHeader::GetContentWidth() {
    // Zero means "not cached". While a divider is dragged this answers with the width from the
    // start of the drag, although the columns are already changing.
    if (m_cachedWidth != 0) return m_cachedWidth;
    const ref_ptr<CUIWLHeaderData> header = GetHeaderData();
    return header ? header->GetTotalWidth() + kHeaderContentMargin : 0;
}

// Brings the mark in line with the first sort key; further keys get none. m_sortColumn remembers
// the marked column, counted without the lead item, so that the old mark can be taken off later.
void CUIWLHeader::ShowSortMarks() {
    const ref_ptr<CUIWLHeaderData> header = GetHeaderData();
    if (!header) return;
    const int count = header->GetColumnCount();
    // A mark left on a column that no longer exists has gone with its item.
    if (m_sortColumn >= count) m_sortColumn = -1;
    const RG<CWLSortInfo>& keys = header->GetSortKeys();
    // No sort key: the old mark goes and nothing replaces it.
    if (keys.GetSize() == 0) {
        if (m_sortColumn >= 0) SetItemSortMark(m_sortColumn, header->GetColumn(m_sortColumn), nullptr);
        m_sortColumn = -1;
        return;
    }
    const CWLSortInfo& first = keys[0];
    // Stays -1 when the first key's tag has no column in this header. The code below then only
    // removes the old mark.
    int marked = -1;
    for (int i = 0; i < count; ++i)
        if (header->GetColumn(i)->GetTag() == first.tag) {
            marked = i;
            break;
        }
    if (marked >= 0) {
        CBitmap* const* marks = GetSortMarkBitmaps();
        // Set even when the column was marked before, because its direction may have changed.
        SetItemSortMark(marked, header->GetColumn(marked), marks[first.ascending ? 1 : 0]);
    }
    // The old mark is removed only if it sits on another column; otherwise this would wipe out the
    // mark just set.
    if (m_sortColumn >= 0 && m_sortColumn != marked)
        SetItemSortMark(m_sortColumn, header->GetColumn(m_sortColumn), nullptr);
    m_sortColumn = marked;
}

// Writes the whole item again from its column. A null bitmap removes the mark, because the format
// is then set without the bitmap flags.
void CUIWLHeader::SetItemSortMark(int column, CUIWLColumn* col, CBitmap* bitmap) {
    // The item is one place behind the column number, so the range test uses column + 1.
    if (!col || column + 1 >= GetItemCount()) return;
    const CString caption = col->GetCaption();
    HDITEMW item;
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_ORDER;
    item.cxy = col->m_width;
    item.pszText = const_cast<wchar_t*>(caption.Str().c_str());
    item.cchTextMax = caption.GetLength() + 1;
    item.iOrder = column + 1;
    item.fmt = col->m_format | HDF_STRING;
    if (bitmap && bitmap->GetPixels()) {
        item.mask |= HDI_BITMAP;
        item.fmt |= HDF_BITMAP | HDF_BITMAP_ON_RIGHT;
        item.hbm = bitmap;
    }
    SetItem(column + 1, &item);
}

// Turns a click into new sort keys. A sole key on the same tag flips its direction; with locked
// items only the last key changes and those before it stay; in other cases the clicked column
// becomes the one ascending key.
void CUIWLHeader::OnColumnClick(int column) {
    const ref_ptr<IUIWLView> view = GetView();
    const ref_ptr<CUIWLHeaderData> header = view ? view->GetHeader(m_kind) : ref_ptr<CUIWLHeaderData>();
    if (!header || column < 0 || column >= header->GetColumnCount()) return;
    const unsigned long tag = header->GetColumn(column)->GetTag();
    // A copy is edited, and it takes effect only through SetSortKeys below.
    RG<CWLSortInfo> keys = header->GetSortKeys();
    const int n = keys.GetSize();
    if (n == 1 && keys[0].tag == tag) {
        keys[0].ascending = !keys[0].ascending;
    } else if (view->IsItemsLocked() && n > 0) {
        CWLSortInfo& last = keys[n - 1];
        // The direction is worked out before the tag is overwritten, since it compares with the
        // old tag. A last key "A ascending" becomes descending on a click on A; "A descending"
        // becomes ascending; a click on B gives B ascending.
        last.ascending = !(last.tag == tag && last.ascending);
        last.tag = tag;
    } else {
        keys.RemoveAll();
        CWLSortInfo key;
        key.tag = tag;
        key.ascending = true;
        keys.Add(key);
    }
    // The keys must be in the header before the next calls: ShowSortMarks reads them from there.
    header->SetSortKeys(keys);
    ShowSortMarks();
    Resort();
    view->Store();
}

void CUIWLHeader::Resort() {
    if (CUIWLTreeCtrl* tree = GetTree(); tree && tree->GetSafeHwnd()) tree->Resort();
    if (m_grid) m_grid->SendEventSortOrderChanged();
}

// Common end of the column commands and of a finished move: saves the view, makes the items anew,
// then has the strip lay itself out around the new items.
void CUIWLHeader::StoreAndRebuild() {
    if (const ref_ptr<IUIWLView> view = GetView()) view->Store();
    Rebuild();
    if (m_strip) m_strip->UpdateLayout(this);
}

// Moves a header that is scrolled too far left back to where its content ends at the strip's right
// edge. With content 800 and a strip 600 wide the shift is 200: a header at -300 moves to -200,
// one at -150 stays.
void CUIWLHeader::FitAfterShrink() {
    if (!m_strip || !m_strip->GetSafeHwnd() || !GetSafeHwnd()) return;
    const int content = GetContentWidth();
    CRect client;
    m_strip->GetClientRect(&client);
    int shift = content - client.Width();
    if (shift < 0) return;
    // The tree's scroll bars are part of its window: their room counts when they show.
    if (CUIWLTreeCtrl* tree = GetTree(); tree && tree->GetSafeHwnd()) {
        // One pixel less than the bar's size is added, so a bar of 17 raises a shift of 200 to
        // 216.
        if (tree->GetStyle() & WS_VSCROLL) shift += GetSystemMetrics(SM_CXVSCROLL) - 1;
        if (tree->GetStyle() & WS_HSCROLL) shift += GetSystemMetrics(SM_CYHSCROLL) - 1;
    }
    CRect place;
    GetWindowRect(&place);
    // GetWindowRect gives screen coordinates, while the comparison and MoveWindow need the
    // strip's.
    m_strip->ScreenToClient(&place);
    if (place.left >= -shift) return;
    MoveWindow(-shift, place.top, std::max(static_cast<int>(place.right), content - shift) + shift, place.Height());
    InitSizing(0, 0, 100, 100);
}

ref_ptr<CUIWLColumn> CUIWLHeader::GetContextColumn() {
    const ref_ptr<CUIWLHeaderData> header = GetHeaderData();
    // The index may equal the column count, when the click fell behind the last column; there is
    // no column then, and the caller gets null.
    if (!header || m_contextIndex < 0 || m_contextIndex >= header->GetColumnCount()) return {};
    return ref_ptr<CUIWLColumn>(header->GetColumn(m_contextIndex));
}

// Answers the header's own notifications, which its parent hands back to it. Whatever HandleNotify
// declines goes on to the base class with the result untouched.
BOOL CUIWLHeader::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message != WM_NOTIFY || !lParam || !result)
        return CUIControl<CHeaderCtrl>::OnChildNotify(message, wParam, lParam, result);
    const auto* nm = reinterpret_cast<const NMHEADERW*>(lParam);
    LRESULT answer = 0;
    if (!HandleNotify(nm->hdr.code, nm->iItem, nm->pitem, &answer))
        return CUIControl<CHeaderCtrl>::OnChildNotify(message, wParam, lParam, result);
    *result = answer;
    return TRUE;
}

// Returns true when the notification is dealt with and the result holds the answer, false to leave
// it to the base class. The item numbers count the lead item, so column = item - 1.
bool CUIWLHeader::HandleNotify(UINT code, int item, HDITEMW* data, LRESULT* result) {
    switch (code) {
    case HDN_BEGINTRACKW:
        // A click in the header also makes the tree the active one; a drag of a divider or an item
        // does the same.
        ActivateTree();
        if (item == 0) {
            *result = TRUE;
            return true;
        }
        SendMessage(WM_SETREDRAW, FALSE);
        // The cache must be zero first, or GetContentWidth would return the old cached value
        // instead of adding up the columns.
        m_cachedWidth = 0;
        m_cachedWidth = GetContentWidth();
        SendMessage(WM_SETREDRAW, TRUE);
        *result = FALSE;
        return true;
    case HDN_ENDTRACKW:
        // Cleared before the layout, so that the strip and FitAfterShrink get the new width and
        // not the one from the start of the drag.
        m_cachedWidth = 0;
        if (m_strip) m_strip->UpdateLayout(this);
        FitAfterShrink();
        *result = FALSE;
        return true;
    case HDN_DIVIDERDBLCLICKW: {
        *result = FALSE;
        // The lead item has no column to fit, so a double click on its divider does nothing.
        if (item <= 0) return true;
        const ref_ptr<IUIWLView> view = GetView();
        const ref_ptr<CUIWLHeaderData> header = view ? view->GetHeader(m_kind) : ref_ptr<CUIWLHeaderData>();
        CUIWLTreeCtrl* tree = GetTree();
        if (!header || !tree || item > header->GetColumnCount()) return true;
        CUIWLColumn* column = header->GetColumn(item - 1);
        // The tree measures what this column shows; an empty or narrow column still keeps the
        // minimum width.
        const int width = std::max(tree->GetColumnContentWidth(m_kind, column->GetTag()), kMinColumnWidth);
        if (width != column->m_width) {
            // The column takes the width before the control does. If SetItem is then reported as a
            // change, the handler below finds both widths equal and does not store again.
            column->m_width = width;
            view->Store();
            HDITEMW size;
            size.mask = HDI_WIDTH;
            size.cxy = width;
            SetItem(item, &size);
            m_cachedWidth = 0;
            if (m_strip) m_strip->UpdateLayout(this);
        }
        return true;
    }
    case HDN_ITEMCLICKW: {
        ActivateTree();
        m_cachedWidth = 0;
        const ref_ptr<IUIWLView> view = GetView();
        // Clicks on the lead item or in a view that forbids sorting only activate the tree.
        if (item >= 1 && view && view->IsSortAllowed()) {
            OnColumnClick(item - 1);
            if (m_strip) m_strip->UpdateLayout(this);
        }
        *result = FALSE;
        return true;
    }
    case HDN_ITEMCHANGEDW: {
        if (item == 0) {
            *result = TRUE;
            return true;
        }
        if (!data) return false;
        if (data->mask & HDI_FILTER) {
            HDITEMW filter;
            filter.mask = HDI_FILTER;
            // A field marked as having no value becomes a text field once its filter changes. The
            // notification is still left to the base class.
            if (GetItem(item, &filter) && filter.type == HDFT_HASNOVALUE) {
                filter.type = HDFT_ISSTRING;
                SetItem(item, &filter);
            }
            return false;
        }
        if (!(data->mask & HDI_WIDTH)) {
            *result = FALSE;
            return true;
        }
        int width = data->cxy;
        // A width dragged below the minimum is put right in the control as well, so that item and
        // column agree.
        if (width < kMinColumnWidth) {
            width = kMinColumnWidth;
            HDITEMW size;
            size.mask = HDI_WIDTH;
            size.cxy = width;
            SetItem(item, &size);
        }
        const ref_ptr<IUIWLView> view = GetView();
        const ref_ptr<CUIWLHeaderData> header = view ? view->GetHeader(m_kind) : ref_ptr<CUIWLHeaderData>();
        if (header && item <= header->GetColumnCount()) {
            CUIWLColumn* column = header->GetColumn(item - 1);
            // Storing only a real change keeps repeated notifications with the same width from
            // saving the view again.
            if (column->m_width != width) {
                column->m_width = width;
                view->Store();
                if (m_strip) m_strip->UpdateLayout(this);
            }
        }
        *result = TRUE;
        return true;
    }
    case HDN_BEGINDRAG:
        ActivateTree();
        // TRUE refuses the drag: the lead item must stay in front, or the item and column numbers
        // would no longer match.
        if (item == 0) {
            *result = TRUE;
            return true;
        }
        m_cachedWidth = 0;
        *result = FALSE;
        return true;
    case HDN_ENDDRAG: {
        // The control never reorders by itself: the columns move and the items follow.
        *result = TRUE;
        const int order = data ? data->iOrder : 0;
        const ref_ptr<IUIWLView> view = GetView();
        const ref_ptr<CUIWLHeaderData> header = view ? view->GetHeader(m_kind) : ref_ptr<CUIWLHeaderData>();
        if (!header) return true;
        const int count = header->GetColumnCount();
        // Position 0 belongs to the lead item, so only 1 to count is accepted; a drop outside or
        // on the item's own place changes nothing.
        if (item >= 1 && item <= count && order >= 1 && order <= count && item != order) {
            // The reference keeps the column alive between removal and insertion. Item 1 dropped
            // at position 3 is taken from index 0 and put at index 2 of the shortened list, which
            // makes it the third column.
            ref_ptr<CUIWLColumn> column = header->RemoveColumn(item - 1);
            header->InsertColumn(order - 1, column);
            StoreAndRebuild();
        }
        return true;
    }
    default:
        return false;
    }
}

void CUIWLHeader::OnSetFocus(CWnd* oldWnd) {
    CHeaderCtrl::OnSetFocus(oldWnd);
    if (m_grid) m_grid->SendEvent(CUIWLEvent::activated);
}

void CUIWLHeader::OnRButtonDown(UINT flags, CPoint point) {
    (void)flags;
    // The context menus are offered only by a header whose style lets its columns be moved.
    if (!(GetStyle() & HDS_DRAGDROP)) return;
    const ref_ptr<CUIWLHeaderData> header = GetHeaderData();
    if (!header) return;
    const int lead = std::max(header->GetLeadingWidth(), kLeadingMinWidth);
    if (point.x < lead) return;
    const bool customize = CUIWinApp::HasPermissionCustomizeUI();
    CPoint screen = point;
    ClientToScreen(&screen);
    // Finds the column by adding up widths. With a lead of 30 and columns of 100 and 80 the right
    // edges are 130 and 210, so x = 150 is column 1 and x = 250 lies behind the last.
    int right = lead;
    for (int i = 0; i < header->GetColumnCount(); ++i) {
        right += header->GetColumn(i)->m_width;
        if (point.x < right) {
            // The menu commands act on this index, so it is set before the menu opens.
            m_contextIndex = i;
            CMenu menu;
            if (!menu.LoadMenu(customize ? kCustomizeMenuId : kPlainMenuId)) return;
            if (CMenu* popup = menu.GetSubMenu(0))
                popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
            return;
        }
    }
    if (!customize) return;
    // One past the last column: OnAddColumn then appends, and GetContextColumn finds no column to
    // edit or remove.
    m_contextIndex = header->GetColumnCount();
    CMenu popup;
    if (!popup.CreatePopupMenu()) return;
    NUIMenuUtils::AddMenuItem(&popup, kAddColumnId, kAddColumnTextId, -1);
    popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

BOOL CUIWLHeader::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    if (hitTest == HTCLIENT) {
        CUIWLTreeCtrl* tree = GetTree();
        // The wait cursor shows over the header too while the tree is working on a command.
        SetCursor(LoadCursor(nullptr, tree && tree->IsProcessingCommand() ? IDC_WAIT : IDC_ARROW));
        return TRUE;
    }
    return CHeaderCtrl::OnSetCursor(wnd, hitTest, message);
}

void CUIWLHeader::OnEditColumn() {
    const ref_ptr<IUIWLView> view = GetView();
    const ref_ptr<CUIWLHeaderData> header = view ? view->GetHeader(m_kind) : ref_ptr<CUIWLHeaderData>();
    // The counted reference keeps the column valid while the dialog is open, even if the header
    // loses it meanwhile.
    const ref_ptr<CUIWLColumn> column = GetContextColumn();
    if (!header || !column) return;
    CDlgEditColumn dialog(this, column->GetTag(), column->GetCaption() + column->GetTemplate(), column->m_format,
                          GetColumnEditOptions(m_kind));
    if (dialog.DoModal() != IDOK) return;
    // Compared before SetTag, after which both tags would be equal. A new title or alignment alone
    // sends no event.
    const bool tagChanged = dialog.GetTag() != column->GetTag();
    column->SetTag(dialog.GetTag());
    column->SetText(dialog.GetTitle());
    column->m_format = dialog.GetAlignment();
    StoreAndRebuild();
    if (tagChanged && m_grid) m_grid->SendEvent(CUIWLEvent::columnsChanged);
}

void CUIWLHeader::OnRemoveColumn() {
    const ref_ptr<IUIWLView> view = GetView();
    const ref_ptr<CUIWLHeaderData> header = view ? view->GetHeader(m_kind) : ref_ptr<CUIWLHeaderData>();
    if (!header || !GetContextColumn()) return;
    if (NUIWndUtils::MessageBoxW(kRemoveAskTextId, kRemoveAskCaptionId, kAskRemoveStyle, this) != IDYES)
        return;
    // The answer may come after the columns changed: remove only what still stands there.
    if (m_contextIndex < 0 || m_contextIndex >= header->GetColumnCount()) return;
    header->RemoveColumn(m_contextIndex);
    StoreAndRebuild();
    // Needs the rebuilt items and the new total width, so it comes after StoreAndRebuild.
    FitAfterShrink();
}

void CUIWLHeader::OnAddColumn() {
    const ref_ptr<IUIWLView> view = GetView();
    const ref_ptr<CUIWLHeaderData> header = view ? view->GetHeader(m_kind) : ref_ptr<CUIWLHeaderData>();
    if (!header || m_contextIndex < 0) return;
    CDlgEditColumn dialog(this, GetColumnEditOptions(m_kind));
    if (dialog.DoModal() != IDOK) return;
    // The header may have fewer columns once the dialog closes, so the place is limited again:
    // index 5 with 3 columns left inserts at 3, the end.
    const int at = std::min(m_contextIndex, header->GetColumnCount());
    header->InsertColumn(at, ref_ptr<CUIWLColumn>(
                                 new CUIWLColumn(dialog.GetTag(), dialog.GetTitle(), 100, dialog.GetAlignment())));
    StoreAndRebuild();
    if (m_grid) m_grid->SendEvent(CUIWLEvent::columnsChanged);
}

void CUIWLHeader::OnExtendedSort() {
    const ref_ptr<IUIWLView> view = GetView();
    if (!view || !view->GetHeader(m_kind)) return;
    CUIDlgSortExtended dialog(this, view.get(), this);
    // The lock decides how later clicks act: with it OnColumnClick changes only the last key.
    // Cancel leaves it as it was.
    if (dialog.DoModal() == IDOK) view->EnableLockItems(dialog.IsItemsLocked());
    Resort();
    ShowSortMarks();
}

BOOL CUIWLHeader::PreTranslateMessage(MSG* msg) {
    // The value 46 is the Delete key in WM_KEYDOWN and the character "." in WM_CHAR, so one test
    // covers both.
    if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) {
        // Delete and "." belong to the filter field being edited, not to an accelerator.
        if (msg->wParam == kDeleteOrDot && msg->hwnd != m_hWnd) {
            if (CWnd* target = CWnd::FromHandle(msg->hwnd)) target->SendMessage(msg->message, msg->wParam, msg->lParam);
            return TRUE;
        }
        // Posted and not called, so that the filter field can deal with Enter itself before
        // OnRunQuery reads the fields.
        if (msg->wParam == kReturn) PostMessage(WM_USER + 1);
    }
    return CUIControl<CHeaderCtrl>::PreTranslateMessage(msg);
}

void CUIWLHeader::OnResetQuery() {
    IRisListCtrl* list = m_grid ? m_grid->GetListCtrl() : nullptr;
    if (!list) return;
    list->ResetQuery(true);
    const ref_ptr<IUIWLView> view = GetView();
    NDcm::CSet keys;
    // A view without an initial query is only reset; no new query is sent.
    if (view && view->GetInitialQuery(&keys)) RunQuery(keys);
}

// Collects the filter fields into query keys and hands them to RunQuery. It reads the control and
// not the columns, so it needs the buffers that Rebuild made.
LRESULT CUIWLHeader::OnRunQuery(WPARAM, LPARAM) {
    const ref_ptr<IUIWLView> view = GetView();
    const ref_ptr<CUIWLHeaderData> header = view ? view->GetHeader(m_kind) : ref_ptr<CUIWLHeaderData>();
    if (!header) return 1;
    NDcm::CSet keys;
    // The smaller of the two counts keeps both the item and the buffer index in range.
    const int count = std::min(GetItemCount(), static_cast<int>(m_filterBuffers.size()));
    for (int i = 1; i < count && i <= header->GetColumnCount(); ++i) {
        wchar_t* buffer = m_filterBuffers[static_cast<std::size_t>(i)].get();
        if (!buffer) continue;
        HD_TEXTFILTERW filter;
        // GetItem copies the typed text into this buffer, so the length given includes the
        // terminating zero.
        filter.pszText = buffer;
        filter.cchTextMax = kFilterChars + 1;
        HDITEMW item;
        item.mask = HDI_FILTER;
        item.type = HDFT_ISSTRING;
        item.pvFilter = &filter;
        GetItem(i, &item);
        buffer[kFilterChars] = 0;
        const NDcm::CTag tag(header->GetColumn(i - 1)->GetTag());
        CString text = buffer;
        // A lone asterisk matches everything: it adds no key, whatever the column's kind.
        if (text == L"*") text.Empty();
        switch (NDcm::GetVR(tag, true, nullptr)) {
        case NDcm::EVR_DA: {
            CString date;
            // Turns the user's date into the DICOM form. If it does not read, a message shows the
            // expected pattern, the field opens again for editing, and no query runs, not even
            // with the other fields.
            if (!NLVUilUtils::GetDateDicom(m_dateSeparator.Str().c_str(), &text, &date)) {
                NUIWndUtils::MessageBoxW(CUIMsgStr(kBadDateTextId, 1) << NPlat::GetShortDatePattern(),
                                         kQueryCaptionId, kExclamation, this);
                EditFilter(i, FALSE);
                return 1;
            }
            text = date;
            break;
        }
        case NDcm::EVR_PN: text = NWLQuery::ApplyPersonNameWildcard(text); break;
        default: break;
        }
        // An empty field adds no key here; RunQuery may still add its tag as an empty return key.
        if (!text.IsEmpty()) keys.InsertValue(tag, text);
    }
    RunQuery(keys);
    return 1;
}

void CUIWLHeader::RunQuery(const NDcm::CSet& keys) {
    NDcm::CSet query;
    // Works on a copy, because return keys are added below and the caller's set is constant.
    query.Copy(keys);
    const ref_ptr<IUIWLView> view = GetView();
    IRisListCtrl* list = m_grid ? m_grid->GetListCtrl() : nullptr;
    if (!view || !list) return;
    if (!view->GetQueryAllowed()) {
        // A view that fixes its query issues it whatever was typed.
        query.RemoveAll();
        // The typed keys are dropped first, so none of them mixes with the view's own query.
        view->GetInitialQuery(&query);
    } else if (query.IsEmpty() && !view->GetQueryEmptyAllowed()) {
        NUIWndUtils::MessageBoxW(kEmptyQueryTextId, kQueryCaptionId, kExclamation, this);
        return;
    }
    RG<unsigned long> returns;
    view->GetTagItemType(&returns, m_kind);
    // In a DICOM query an empty key asks for the attribute to be returned without restricting the
    // match. Tags that already have a key are skipped, so a typed value is not replaced by an
    // empty one.
    for (int i = 0; i < returns.GetSize(); ++i)
        if (!query.FindValue(NDcm::CTag(returns[i]))) query.InsertEmptyValue(NDcm::CTag(returns[i]));
    list->DoQuery(query, true);
    // The next query dialog offers what was typed here, when the user keeps queries.
    CQueryKeeper* keeper = CQueryKeeper::Instance();
    // The query already holds the empty return keys at this point, not just the filled fields.
    if (keeper->IsKeepQuery()) keeper->StoreQueryValues(query);
}
