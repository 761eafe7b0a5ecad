/*
 * Implements tab, progress, animation and report list controls as window procedures that keep
 * their state in class data attached to the window. The CTabCtrl, CProgressCtrl, CAnimateCtrl and
 * CListCtrl methods mostly pack their arguments into a message, and the procedure unpacks it,
 * changes the state and tells the window's peer, if there is one, what to refresh. A list made
 * with an owner-data or owner-drawn style first offers its messages to a COwnerList. Image lists,
 * edge drawing and scroll bar state stand beside these, and RegisterCommonControlClasses ties the
 * class names to the procedures.
 */
#include "platform/ui/commctrl.h"
#include "platform/ui/ownerlist.h"

#include "platform/ui/backend.h"
#include "platform/ui/dc.h"
#include "platform/ui/resources.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/trackbar.h"
#include "platform/ui/updown.h"
#include "platform/ui/webbrowser.h"
#include "platform/ui/wndstate.h"

#include <algorithm>
#include <cwchar>

namespace {

using NUi::ESync;

// A window without a peer skips this without loss, because the state itself lives in the class
// data or window state and not in the peer.
void SyncPeer(CWnd* wnd, ESync what) {
    if (NUi::IWndPeer* peer = wnd->GetPeer()) peer->Sync(what);
}

template <class T>
T& DataOf(CWnd* wnd) {
    // The cast gives null both when the window has no class data and when it has data of another
    // type; either way a fresh T takes its place. The first message to reach a control thus
    // creates its state with the default values.
    auto* data = dynamic_cast<T*>(NUi::GetClassData(wnd));
    if (!data) {
        NUi::SetClassData(wnd, std::make_unique<T>());
        // Ownership went into the window with the call above, so the pointer is read back from
        // there. The reference returned is good only while the window keeps this data.
        data = static_cast<T*>(NUi::GetClassData(wnd));
    }
    return *data;
}

CString CopyText(const wchar_t* text) { return text ? CString(text) : CString(); }

void CopyOut(const CString& text, wchar_t* buffer, int size) { NUi::CopyTextOut(text, buffer, size); }

// Tab controls.

class CTabData : public NUi::CClassData {
public:
    // An image of -1 means that the tab has no picture; param is the caller's own value, handed
    // back on request and passed along as itemData when the tab is owner-drawn.
    struct CItem {
        CString text;
        int image = -1;
        LPARAM param = 0;
    };
    std::vector<CItem> items;
    // The index of the selected tab, or -1 for none. Inserting and deleting adjust it so that it
    // keeps pointing at the same tab.
    int selection = -1;
    // The list is not owned: the handle is stored as given and followed when tabs are measured, so
    // the image list must live as long as it is set here.
    HIMAGELIST images = nullptr;
};

CSize MeasureText(CWnd* wnd, const CString& text) {
    CDC dc;
    if (CFont* font = wnd->GetFont()) dc.SelectObject(font);
    // An empty text is measured as a single X, so the result still has the size of a letter.
    return dc.GetTextExtent(text.IsEmpty() ? CString(L"X") : text);
}

// The thickness of the column of vertical tabs: a row's height, or an
// image's width with its margins when that is more.
int TabColumnWidth(CWnd* wnd) {
    const CTabData& data = DataOf<CTabData>(wnd);
    int thickness = NUi::TabRowHeight(wnd);
    if (CImageList* images = CImageList::FromHandle(data.images)) {
        int cx = 0, cy = 0;
        images->GetImageSize(&cx, &cy);
        // With a row height of 21, a 16 pixel image needs 24 and makes the column 24 thick, while
        // a 10 pixel image needs 18 and leaves it at 21.
        thickness = std::max(thickness, cx + 8);
    }
    return thickness;
}

// The tabs stand in one row from the left, 2 pixels in from the top (with
// TCS_VERTICAL in one column down a side); owner-drawn tabs are all as
// long as the longest. Tabs a toolkit draws itself are where it draws them.
std::vector<CRect> TabRects(CWnd* wnd) {
    const CTabData& data = DataOf<CTabData>(wnd);
    if (const NUi::IWndPeer* peer = wnd->GetPeer()) {
        // The peer's rectangles are used only when it supplies one for every tab. If it stops part
        // way, all of them are computed below, so that the two layouts are never mixed.
        std::vector<CRect> drawn(data.items.size());
        std::size_t found = 0;
        while (found < drawn.size() && peer->GetItemRect(static_cast<int>(found), &drawn[found])) ++found;
        if (found == drawn.size() && found > 0) return drawn;
    }
    const int height = NUi::TabRowHeight(wnd);
    CImageList* images = CImageList::FromHandle(data.images);
    std::vector<int> widths;
    for (const CTabData::CItem& item : data.items) {
        // A tab is as wide as its text, its image, 4 pixels between the two when both are there,
        // and 12 pixels of margin. Text of 40 with a 16 pixel image gives 40 + 16 + 4 + 12 = 72.
        int w = item.text.IsEmpty() ? 0 : MeasureText(wnd, item.text).cx;
        if (images && item.image >= 0) {
            int cx = 0, cy = 0;
            images->GetImageSize(&cx, &cy);
            w += cx + (item.text.IsEmpty() ? 0 : 4);
        }
        widths.push_back(w + 12);
    }
    if (wnd->GetStyle() & TCS_OWNERDRAWFIXED) {
        // max_element on an empty range gives the end iterator, which must not be read, hence the
        // test for no tabs.
        const int widest = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
        std::fill(widths.begin(), widths.end(), widest);
    }
    std::vector<CRect> rects;
    if (wnd->GetStyle() & TCS_VERTICAL) {
        // One column down the left (or, with TCS_RIGHT, the right) edge: each
        // tab is as long as its contents and as thick as the column.
        const int thickness = TabColumnWidth(wnd);
        CRect client;
        wnd->GetClientRect(&client);
        // The column hugs the right edge with TCS_RIGHT: in a client area 200 wide with a
        // thickness of 24 it starts at 176.
        const int left = (wnd->GetStyle() & TCS_RIGHT) ? client.right - thickness : 0;
        int y = 2;
        for (int w : widths) {
            // The measured width runs downwards here: it becomes the tab's height, and the
            // column's thickness becomes its width.
            rects.emplace_back(left, y, left + thickness, y + w);
            y += w;
        }
        return rects;
    }
    int x = 2;
    for (int w : widths) {
        // The bottom is the row height itself, not 2 plus the height, so the tabs end where
        // PaintTabs starts the frame. Widths of 72 and 50 give tabs from 2 to 74 and from 74 to
        // 124.
        rects.emplace_back(x, 2, x + w, height);
        x += w;
    }
    return rects;
}

void NotifyParent(CWnd* wnd, UINT code) {
    CWnd* parent = wnd->GetParent();
    if (!parent) return;
    NMHDR header;
    header.hwndFrom = wnd->m_hWnd;
    header.idFrom = static_cast<UINT_PTR>(wnd->GetDlgCtrlID());
    header.code = code;
    // SendMessage returns only after the parent has handled the message, so the header can live on
    // this stack frame; a handler must not keep its address.
    parent->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void PaintTabs(CWnd* wnd) {
    CPaintDC dc(wnd);
    // The background is painted first, through the same DC, whose address travels in wParam; the
    // WM_ERASEBKGND case of TabProc casts it back.
    wnd->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc));
    CRect client;
    wnd->GetClientRect(&client);
    // The frame surrounds the page area only, so the side taken by the tabs is cut off: the top
    // for a row, the left or right for a column.
    CRect frame = client;
    if (!(wnd->GetStyle() & TCS_VERTICAL))
        frame.top = NUi::TabRowHeight(wnd);
    else if (wnd->GetStyle() & TCS_RIGHT)
        frame.right -= TabColumnWidth(wnd);
    else
        frame.left += TabColumnWidth(wnd);
    DrawEdge(&dc, &frame, EDGE_RAISED, BF_RECT);
    const CTabData& data = DataOf<CTabData>(wnd);
    // TabRects gives one rectangle for each item in the same order, which is why the index i
    // serves for both lists below.
    const std::vector<CRect> rects = TabRects(wnd);
    CWnd* parent = wnd->GetParent();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const bool current = static_cast<int>(i) == data.selection;
        if (wnd->GetStyle() & TCS_OWNERDRAWFIXED) {
            // Owner-drawn tabs are painted by whoever answers WM_DRAWITEM, so without a parent
            // there is nobody to ask.
            if (!parent) continue;
            DRAWITEMSTRUCT item;
            item.CtlType = ODT_TAB;
            item.CtlID = static_cast<UINT>(wnd->GetDlgCtrlID());
            item.itemID = static_cast<UINT>(i);
            item.itemState = current ? ODS_SELECTED : 0;
            item.hwndItem = wnd->m_hWnd;
            item.hDC = &dc;
            item.rcItem = rects[i];
            item.itemData = static_cast<UINT_PTR>(data.items[i].param);
            parent->SendMessage(WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
            continue;
        }
        CRect r = rects[i];
        // The selected tab grows by 2 pixels to the left, top and right, so it stands out over its
        // neighbours. The 2 pixel offset in TabRects leaves room for this: the first tab's left
        // edge moves from 2 to 0.
        if (current) r = CRect(r.left - 2, r.top - 2, r.right + 2, r.bottom);
        // The bottom edge is left out, so that the tab stays open towards the page below it.
        DrawEdge(&dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
        dc.DrawText(data.items[i].text, &r, DT_CENTER | DT_VCENTER);
    }
}

LRESULT TabProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CTabData& data = DataOf<CTabData>(wnd);
    const int count = static_cast<int>(data.items.size());
    // Going through intptr_t brings a negative index back unchanged: the wrappers widen -1 to a
    // WPARAM, and it is -1 again here.
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    const bool valid = index >= 0 && index < count;
    switch (message) {
    case TCM_GETITEMCOUNT: return count;
    case TCM_INSERTITEMW: {
        const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        if (!item || index < 0) return -1;
        CTabData::CItem added;
        if (item->mask & TCIF_TEXT) added.text = CopyText(item->pszText);
        if (item->mask & TCIF_IMAGE) added.image = item->iImage;
        if (item->mask & TCIF_PARAM) added.param = item->lParam;
        // An index past the end appends: asking for 10 in a control with 3 tabs inserts at 3, and
        // 3 is returned.
        const int at = std::min(index, count);
        data.items.insert(data.items.begin() + at, added);
        // The selection follows its tab: with tab 1 selected, an insertion at 0 or 1 moves it to
        // 2, and one at 2 leaves it alone.
        if (data.selection >= at) ++data.selection;
        // Without a selection, an insertion selects tab 0, so the first tab added to an empty
        // control becomes the current one. No TCN_SELCHANGE is sent for this.
        if (data.selection < 0) data.selection = 0;
        SyncPeer(wnd, ESync::Items);
        wnd->Invalidate();
        return at;
    }
    case TCM_DELETEITEM:
        if (!valid) return FALSE;
        data.items.erase(data.items.begin() + index);
        // Deleting the selected tab leaves none selected, and no neighbour takes over. Deleting an
        // earlier one shifts the index: with 3 selected, removing 1 gives 2.
        if (data.selection == index)
            data.selection = -1;
        else if (data.selection > index)
            --data.selection;
        SyncPeer(wnd, ESync::Items);
        wnd->Invalidate();
        return TRUE;
    case TCM_DELETEALLITEMS:
        data.items.clear();
        data.selection = -1;
        SyncPeer(wnd, ESync::Items);
        wnd->Invalidate();
        return TRUE;
    case TCM_GETITEMW:
    case TCM_SETITEMW: {
        auto* item = reinterpret_cast<TCITEMW*>(lParam);
        if (!valid || !item) return FALSE;
        CTabData::CItem& at = data.items[static_cast<std::size_t>(index)];
        if (message == TCM_GETITEMW) {
            // Only the fields named in the mask are touched, here and when setting, so a caller
            // can read or change one of them without filling in the others.
            if (item->mask & TCIF_TEXT) CopyOut(at.text, item->pszText, item->cchTextMax);
            if (item->mask & TCIF_IMAGE) item->iImage = at.image;
            if (item->mask & TCIF_PARAM) item->lParam = at.param;
            return TRUE;
        }
        if (item->mask & TCIF_TEXT) at.text = CopyText(item->pszText);
        if (item->mask & TCIF_IMAGE) at.image = item->iImage;
        if (item->mask & TCIF_PARAM) at.param = item->lParam;
        SyncPeer(wnd, ESync::Items);
        wnd->Invalidate();
        return TRUE;
    }
    case TCM_GETITEMRECT: {
        if (!valid || !lParam) return FALSE;
        *reinterpret_cast<RECT*>(lParam) = TabRects(wnd)[static_cast<std::size_t>(index)];
        return TRUE;
    }
    case TCM_GETCURSEL: return data.selection;
    case TCM_SETCURSEL: {
        const int previous = data.selection;
        // An invalid index keeps the present selection and returns -1, which is also the answer
        // when a valid call found nothing selected before.
        if (!valid) return -1;
        data.selection = index;
        SyncPeer(wnd, ESync::Selection);
        // The parent is not notified when a program selects a tab; only the mouse click below
        // sends TCN_SELCHANGE.
        wnd->Invalidate();
        return previous;
    }
    case TCM_HITTEST: {
        const CPoint* at = reinterpret_cast<const CPoint*>(lParam);
        if (!at) return -1;
        const std::vector<CRect> rects = TabRects(wnd);
        for (std::size_t i = 0; i < rects.size(); ++i)
            if (rects[i].PtInRect(*at)) return static_cast<LRESULT>(i);
        return -1;
    }
    case TCM_ADJUSTRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) return 0;
        // A zero wParam turns the window's rectangle into the page area, and any other value does
        // the reverse. With a row height of 21, (0, 0, 200, 100) shrinks to (4, 23, 196, 96), and
        // enlarging that gives the first rectangle back.
        const int sign = wParam ? -1 : 1;
        if (wnd->GetStyle() & TCS_VERTICAL) {
            const int side = TabColumnWidth(wnd);
            const bool right = (wnd->GetStyle() & TCS_RIGHT) != 0;
            r->left += sign * (right ? 4 : side + 2);
            r->top += sign * 4;
            // The side with the tabs gives up the column and 2 pixels more; the three other sides
            // give up 4 each.
            r->right -= sign * (right ? side + 2 : 4);
            r->bottom -= sign * 4;
            return 0;
        }
        const int top = NUi::TabRowHeight(wnd);
        r->left += sign * 4;
        r->top += sign * (top + 2);
        r->right -= sign * 4;
        r->bottom -= sign * 4;
        return 0;
    }
    case TCM_SETIMAGELIST: {
        // The old handle is returned so that the caller can get hold of the list it replaces;
        // nothing is deleted here.
        const HIMAGELIST previous = data.images;
        data.images = reinterpret_cast<HIMAGELIST>(lParam);
        SyncPeer(wnd, ESync::Items);
        return reinterpret_cast<LRESULT>(previous);
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(data.images);
    case WM_LBUTTONDOWN: {
        const CPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        const int hit = static_cast<int>(TabProc(wnd, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&at)));
        // A click beside the tabs or on the current one changes nothing, so the parent hears
        // nothing.
        if (hit < 0 || hit == data.selection) return 0;
        // The handle is copied first, because wnd may be used again only if the window still
        // exists after the selection has changed. The parent is told last, when TCM_GETCURSEL
        // already gives the new tab.
        const HWND hwnd = wnd->m_hWnd;
        TabProc(wnd, TCM_SETCURSEL, static_cast<WPARAM>(hit), 0);
        if (IsWindow(hwnd)) NotifyParent(wnd, TCN_SELCHANGE);
        return 0;
    }
    case WM_ERASEBKGND: {
        CDC* dc = reinterpret_cast<CDC*>(wParam);
        if (!dc) return FALSE;
        CRect client;
        wnd->GetClientRect(&client);
        dc->FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
        return TRUE;
    }
    case WM_PAINT: PaintTabs(wnd); return 0;
    default: return NUi::DefaultClassProc(wnd, message, wParam, lParam);
    }
}

// Progress bars.

class CProgressData : public NUi::CClassData {
public:
    int lower = 0;
    int upper = 100;
    int pos = 0;
};

LRESULT ProgressProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CProgressData& data = DataOf<CProgressData>(wnd);
    switch (message) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        // The old range is returned in two 16 bit halves, so limits beyond that size come back cut
        // off; PBM_GETRANGE gives them whole.
        const LRESULT previous = MAKELPARAM(static_cast<WORD>(data.lower), static_cast<WORD>(data.upper));
        if (message == PBM_SETRANGE) {
            // The short form packs both limits into lParam as unsigned words, which allows 0 to
            // 65535; the 32 bit form takes one limit from each parameter and may be negative.
            data.lower = LOWORD(lParam);
            data.upper = HIWORD(lParam);
        } else {
            data.lower = static_cast<int>(static_cast<std::intptr_t>(wParam));
            data.upper = static_cast<int>(lParam);
        }
        // The position is pulled into the new range, so 80 becomes 50 when the range turns into 0
        // to 50. The min and max are needed because the limits may be given in reverse, and
        // std::clamp requires its lower bound first.
        data.pos = std::clamp(data.pos, std::min(data.lower, data.upper), std::max(data.lower, data.upper));
        SyncPeer(wnd, ESync::Items);
        return previous;
    }
    case PBM_GETRANGE:
        if (lParam) {
            auto* range = reinterpret_cast<int*>(lParam);
            range[0] = data.lower;
            range[1] = data.upper;
        }
        // The return value holds one limit only, the lower one when wParam is set; a caller that
        // wants both passes an array of two ints in lParam.
        return wParam ? data.lower : data.upper;
    case PBM_SETPOS: {
        const int previous = data.pos;
        // A position outside the range is moved to the nearer limit instead of being refused: 150
        // in a range of 0 to 100 becomes 100.
        data.pos = std::clamp(static_cast<int>(static_cast<std::intptr_t>(wParam)), std::min(data.lower, data.upper),
                              std::max(data.lower, data.upper));
        SyncPeer(wnd, ESync::Selection);
        return previous;
    }
    case PBM_GETPOS: return data.pos;
    default: return NUi::DefaultClassProc(wnd, message, wParam, lParam);
    }
}

// Animation controls.

class CAnimateData : public NUi::CClassData {
public:
    // Shared, so bytes handed out by GetAnimation stay valid after the control opens another
    // animation or goes away.
    std::shared_ptr<const std::vector<unsigned char>> animation;
    bool playing = false;
};

LRESULT AnimateProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CAnimateData& data = DataOf<CAnimateData>(wnd);
    switch (message) {
    case ACM_OPENW: {
        const UINT id = static_cast<UINT>(lParam);
        // Id 0 is the way to close: it drops the animation, and the next line then also clears the
        // playing state.
        data.animation = id ? NUi::FindResourceAnimation(id) : nullptr;
        data.playing = data.animation && (wnd->GetStyle() & ACS_AUTOPLAY);
        SyncPeer(wnd, ESync::Image);
        return data.animation ? TRUE : FALSE;
    }
    case ACM_PLAY:
    case ACM_STOP:
        // Nothing can play or stop before an animation is open, so playing is never set without
        // one.
        if (!data.animation) return FALSE;
        data.playing = message == ACM_PLAY;
        SyncPeer(wnd, ESync::Image);
        return TRUE;
    case ACM_ISPLAYING: return data.playing ? TRUE : FALSE;
    default: return NUi::DefaultClassProc(wnd, message, wParam, lParam);
    }
}

// Report lists.

class CListViewData : public NUi::CClassData {
public:
    struct CColumn {
        CString text;
        int width = 0;
        int format = LVCFMT_LEFT;
    };
    // A row can hold fewer or more cells than there are columns, so the code checks the length
    // before it reads a cell. The state holds the selected and focused flags and, from bit 12 up,
    // the number of the state image that serves as the check box.
    struct CRow {
        std::vector<CString> cells;
        LPARAM data = 0;
        UINT state = 0;
    };
    std::vector<CColumn> columns;
    std::vector<CRow> rows;
    std::vector<int> order; // empty: the columns' own order
    DWORD extended = 0;
    bool redraw = true;
    // Set when a change was made while redraw was off; turning redraw on again then refreshes the
    // peer once and clears it.
    bool pending = false;
};

// The pixel width of the widest text, with the margins a cell shows around it.
int TextWidth(CWnd* wnd, const std::vector<CString>& texts) {
    CClientDC dc(wnd);
    CFont* font = wnd->GetFont();
    CFont* previous = font ? dc.SelectObject(font) : nullptr;
    int widest = 0;
    for (const CString& text : texts) widest = std::max(widest, static_cast<int>(dc.GetTextExtent(text).cx));
    if (previous) dc.SelectObject(previous);
    // The margins are added even when there are no texts, so the result is at least 14.
    return widest + 14;
}

std::vector<int> ShownOrder(const CListViewData& data) {
    std::vector<int> order = data.order;
    // A stored order counts only while it names as many columns as there are; otherwise the
    // columns are shown as 0, 1, 2 and so on.
    if (order.size() != data.columns.size()) {
        order.resize(data.columns.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    }
    return order;
}

int AutoWidth(CWnd* wnd, const CListViewData& data, int index, bool useHeader) {
    std::vector<CString> texts;
    // Rows too short to have this cell are left out and do not affect the width.
    for (const auto& row : data.rows)
        if (static_cast<std::size_t>(index) < row.cells.size()) texts.push_back(row.cells[static_cast<std::size_t>(index)]);
    if (useHeader) texts.push_back(data.columns[static_cast<std::size_t>(index)].text);
    int width = TextWidth(wnd, texts);
    const std::vector<int> order = ShownOrder(data);
    if (useHeader && !order.empty() && order.back() == index) {
        // The last column shown takes what the others leave.
        CRect client;
        wnd->GetClientRect(&client);
        int others = 0;
        for (int c : order)
            if (c != index) others += data.columns[static_cast<std::size_t>(c)].width;
        // With a client width of 300 and other columns of 80 and 100, the last column gets at
        // least 120, or more when its own texts need it. Once the others fill the client area, the
        // texts alone decide.
        width = std::max(width, static_cast<int>(client.Width()) - others);
    }
    return width;
}

// Reports an event that is not a change of state, such as a double click or a click on a column
// heading; the caller gives -1 for an item that does not apply.
void NotifyListParent(CWnd* wnd, UINT code, int item, int subItem) {
    CWnd* parent = wnd->GetParent();
    if (!parent) return;
    NMLISTVIEW note;
    note.hdr.hwndFrom = wnd->m_hWnd;
    note.hdr.idFrom = static_cast<UINT_PTR>(wnd->GetDlgCtrlID());
    note.hdr.code = code;
    note.iItem = item;
    note.iSubItem = subItem;
    parent->SendMessage(WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note));
}

// Gives the rows their new states (one per row), then the peer follows unless
// it reported the change itself, and the parent hears of each row that
// changed, after all of them changed, so that it may change the list again.
void ChangeRowStates(CWnd* wnd, CListViewData& data, const std::vector<UINT>& states, bool syncPeer) {
    // A copy of what each notification needs, so that sending them does not depend on rows that a
    // handler may have sorted or removed meanwhile.
    struct CChange {
        int row;
        UINT before, after;
        LPARAM param;
    };
    std::vector<CChange> changes;
    UINT changed = 0;
    for (std::size_t r = 0; r < data.rows.size() && r < states.size(); ++r) {
        CListViewData::CRow& row = data.rows[r];
        // A row whose state stays the same produces no notification, so setting a state twice is
        // silent the second time.
        if (row.state == states[r]) continue;
        changes.push_back({static_cast<int>(r), row.state, states[r], row.data});
        // Collects the bits that differ in any row, to choose what the peer must refresh. Moving
        // the selection from row 2 to row 5 records two changes but needs a single selection
        // refresh.
        changed |= row.state ^ states[r];
        row.state = states[r];
    }
    if (changes.empty()) return;
    if (syncPeer) {
        // With redraw off the peer waits, but the parent is still notified below.
        if (!data.redraw) {
            data.pending = true;
        } else {
            if (changed & (LVIS_SELECTED | LVIS_FOCUSED)) SyncPeer(wnd, ESync::Selection);
            if (changed & LVIS_STATEIMAGEMASK) SyncPeer(wnd, ESync::Check);
        }
    }
    CWnd* parent = wnd->GetParent();
    const HWND hwnd = wnd->m_hWnd;
    for (const CChange& change : changes) {
        // Checked before each message, because a handler may have destroyed the list while dealing
        // with the one before.
        if (!parent || !IsWindow(hwnd)) return;
        NMLISTVIEW note;
        note.hdr.hwndFrom = hwnd;
        note.hdr.idFrom = static_cast<UINT_PTR>(wnd->GetDlgCtrlID());
        note.hdr.code = LVN_ITEMCHANGED;
        note.iItem = change.row;
        note.uChanged = LVIF_STATE;
        note.uOldState = change.before;
        note.uNewState = change.after;
        note.lParam = change.param;
        parent->SendMessage(WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note));
    }
}

// A row of a list with check boxes starts unchecked.
UINT WithCheckBox(const CListViewData& data, UINT state) {
    // State image 1 is the empty box and 2 the ticked one, and no image bits at all means no box.
    // Only the last case is changed, so a row that already has a tick keeps it.
    if ((data.extended & LVS_EX_CHECKBOXES) && !(state & LVIS_STATEIMAGEMASK)) state |= INDEXTOSTATEIMAGEMASK(1);
    return state;
}

LRESULT ListViewProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CListViewData& data = DataOf<CListViewData>(wnd);
    const int columns = static_cast<int>(data.columns.size());
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    const int rowCount = static_cast<int>(data.rows.size());
    // While redrawing is off, the peer hears of the changes only once it is back on.
    const auto sync = [&](ESync what) {
        if (data.redraw) SyncPeer(wnd, what);
        else data.pending = true;
    };
    switch (message) {
    case LVM_INSERTCOLUMNW: {
        const auto* column = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (!column || index < 0) return -1;
        // A missing or negative width gives a column 0 pixels wide, left for a later
        // LVM_SETCOLUMNWIDTH.
        CListViewData::CColumn added;
        if (column->mask & LVCF_TEXT) added.text = CopyText(column->pszText);
        if (column->mask & LVCF_FMT) added.format = column->fmt;
        added.width = (column->mask & LVCF_WIDTH) && column->cx >= 0 ? column->cx : 0;
        const int at = std::min(index, columns);
        data.columns.insert(data.columns.begin() + at, added);
        // Each row gets an empty cell at the same place, so its texts stay under their own
        // headings: cells a, b become a, empty, b for a new column 1. A row too short for that
        // place gets the cell at its end.
        for (auto& row : data.rows)
            row.cells.insert(row.cells.begin() + std::min<int>(at, static_cast<int>(row.cells.size())), CString());
        // The stored order names columns by index, and those indices have just shifted, so it is
        // dropped and the columns return to their natural order.
        data.order.clear();
        sync(ESync::Items);
        return at;
    }
    case LVM_DELETECOLUMN:
        if (index < 0 || index >= columns) return FALSE;
        // The column goes together with its cell in each row; leaving the cells would move later
        // texts under the wrong headings.
        data.columns.erase(data.columns.begin() + index);
        for (auto& row : data.rows)
            if (index < static_cast<int>(row.cells.size())) row.cells.erase(row.cells.begin() + index);
        data.order.clear();
        sync(ESync::Items);
        return TRUE;
    case LVM_GETCOLUMNWIDTH: return index >= 0 && index < columns ? data.columns[static_cast<std::size_t>(index)].width : 0;
    case LVM_SETCOLUMNWIDTH: {
        if (index < 0 || index >= columns) return FALSE;
        // The width arrives in the low word only, and the cast to short restores its sign, so the
        // negative codes for automatic width are recognised. It also limits a plain width to
        // 32767.
        const int asked = static_cast<short>(LOWORD(lParam));
        const int width = asked == LVSCW_AUTOSIZE || asked == LVSCW_AUTOSIZE_USEHEADER
                              ? AutoWidth(wnd, data, index, asked == LVSCW_AUTOSIZE_USEHEADER)
                              : std::max(0, asked);
        // An unchanged width does not bother the peer.
        if (data.columns[static_cast<std::size_t>(index)].width == width) return TRUE;
        data.columns[static_cast<std::size_t>(index)].width = width;
        sync(ESync::Style);
        return TRUE;
    }
    case LVM_GETCOLUMNW: {
        auto* column = reinterpret_cast<LVCOLUMNW*>(lParam);
        if (!column || index < 0 || index >= columns) return FALSE;
        const CListViewData::CColumn& c = data.columns[static_cast<std::size_t>(index)];
        if (column->mask & LVCF_TEXT) CopyOut(c.text, column->pszText, column->cchTextMax);
        if (column->mask & LVCF_WIDTH) column->cx = c.width;
        if (column->mask & LVCF_FMT) column->fmt = c.format;
        return TRUE;
    }
    case LVM_SETCOLUMNORDERARRAY: {
        const auto* order = reinterpret_cast<const int*>(lParam);
        if (!order || index != columns) return FALSE;
        std::vector<int> wanted(order, order + columns);
        // A sorted copy of a permutation reads 0, 1, 2 and so on. The order 2, 0, 1 passes, while
        // 0, 0, 2 fails at the second place and leaves the old order in force.
        std::vector<int> sorted = wanted;
        std::sort(sorted.begin(), sorted.end());
        for (int c = 0; c < columns; ++c)
            if (sorted[static_cast<std::size_t>(c)] != c) return FALSE; // not a permutation
        data.order = std::move(wanted);
        sync(ESync::Style);
        return TRUE;
    }
    case LVM_GETCOLUMNORDERARRAY: {
        auto* order = reinterpret_cast<int*>(lParam);
        // The count in wParam is the room in the caller's array. More than needed is fine, and
        // just one entry for each column is written.
        if (!order || index < columns) return FALSE;
        const std::vector<int> shown = ShownOrder(data);
        std::copy(shown.begin(), shown.end(), order);
        return TRUE;
    }
    case LVM_INSERTITEMW: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        if (!item || item->iItem < 0) return -1;
        const int at = std::min<int>(item->iItem, rowCount);
        CListViewData::CRow row;
        // At least one cell is made, so the item's text has a place in cells[0] even before the
        // first column exists.
        row.cells.resize(static_cast<std::size_t>(std::max(1, columns)));
        if (item->mask & LVIF_TEXT) row.cells[0] = CopyText(item->pszText);
        if (item->mask & LVIF_PARAM) row.data = item->lParam;
        // Bits outside stateMask are ignored, and no LVN_ITEMCHANGED is sent for the state a row
        // starts with.
        if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask;
        row.state = WithCheckBox(data, row.state);
        data.rows.insert(data.rows.begin() + at, std::move(row));
        sync(ESync::Items);
        return at;
    }
    case LVM_SETITEMTEXTW:
    case LVM_GETITEMTEXTW: {
        auto* item = reinterpret_cast<LVITEMW*>(lParam);
        if (!item || index < 0 || index >= rowCount || item->iSubItem < 0) return FALSE;
        std::vector<CString>& row = data.rows[static_cast<std::size_t>(index)].cells;
        const auto sub = static_cast<std::size_t>(item->iSubItem);
        if (message == LVM_GETITEMTEXTW) {
            const CString text = sub < row.size() ? row[sub] : CString();
            CopyOut(text, item->pszText, item->cchTextMax);
            // The full length is returned even when the buffer was too small and the copied text
            // was cut.
            return text.GetLength();
        }
        // Setting a text beyond the row's last cell adds empty cells up to it: a row of 1 cell
        // given sub-item 3 grows to 4.
        if (sub >= row.size()) row.resize(sub + 1);
        row[sub] = CopyText(item->pszText);
        sync(ESync::Items);
        return TRUE;
    }
    case LVM_GETITEMW:
    case LVM_SETITEMW: {
        auto* item = reinterpret_cast<LVITEMW*>(lParam);
        if (!item || item->iItem < 0 || item->iItem >= rowCount) return FALSE;
        CListViewData::CRow& row = data.rows[static_cast<std::size_t>(item->iItem)];
        if (message == LVM_GETITEMW) {
            if (item->mask & LVIF_PARAM) item->lParam = row.data;
            if (item->mask & LVIF_STATE) item->state = row.state & item->stateMask;
            return TRUE;
        }
        // The data is stored before the state, so a notification caused by the state change
        // already carries the new value.
        if (item->mask & LVIF_PARAM) row.data = item->lParam;
        // The state takes the same way as LVM_SETITEMSTATE, which keeps the focus rule and the
        // notifications in one place. That case reads the row from wParam, hence the item's index
        // is passed there.
        if (item->mask & LVIF_STATE) return ListViewProc(wnd, LVM_SETITEMSTATE, static_cast<WPARAM>(item->iItem), lParam);
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        // Index -1 is allowed here and means all the rows, for instance to clear the selection of
        // the whole list.
        if (!item || index < -1 || index >= rowCount) return FALSE;
        // Other bits of the request are dropped, so just the selection, the focus and the check
        // box can change this way.
        const UINT mask = item->stateMask & (LVIS_SELECTED | LVIS_FOCUSED | LVIS_STATEIMAGEMASK);
        std::vector<UINT> states;
        for (int r = 0; r < rowCount; ++r) {
            UINT state = data.rows[static_cast<std::size_t>(r)].state;
            if (r == index || index == -1) {
                state = (state & ~mask) | (item->state & mask);
            } else if ((mask & LVIS_FOCUSED) && (item->state & LVIS_FOCUSED)) {
                state &= ~LVIS_FOCUSED; // one row has the focus
            }
            states.push_back(state);
        }
        ChangeRowStates(wnd, data, states, true);
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        return index >= 0 && index < rowCount ? static_cast<LRESULT>(data.rows[static_cast<std::size_t>(index)].state &
                                                                       static_cast<UINT>(lParam))
                                               : 0;
    case LVM_GETNEXTITEM: {
        // With neither flag asked for, want is 0 and matches any row, so the call simply gives the
        // next one.
        const UINT want = static_cast<UINT>(LOWORD(lParam)) & (LVNI_SELECTED | LVNI_FOCUSED);
        // The search starts after the given row, so -1 begins at row 0, and passing each result
        // back in walks through all matches until -1 ends it.
        for (int r = std::max(0, index + 1); r < rowCount; ++r)
            if ((data.rows[static_cast<std::size_t>(r)].state & want) == want) return r;
        return -1;
    }
    case LVM_SORTITEMS: {
        const auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
        if (!compare) return FALSE;
        const auto word = static_cast<LPARAM>(wParam);
        // The comparison gets the rows' data values, not their indices, with the caller's word as
        // third argument. Rows that compare equal keep their order, and cells and state move with
        // their row. The callback must order consistently and leave the list alone while it is
        // being rearranged.
        std::stable_sort(data.rows.begin(), data.rows.end(),
                         [&](const CListViewData::CRow& a, const CListViewData::CRow& b) {
                             return compare(a.data, b.data, word) < 0;
                         });
        sync(ESync::Items);
        return TRUE;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD previous = data.extended;
        // A mask of 0 stands for all bits, so the style is replaced as a whole; otherwise bits
        // outside the mask stay as they were.
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : ~DWORD{0};
        data.extended = (data.extended & ~mask) | (static_cast<DWORD>(lParam) & mask);
        // Switching check boxes on gives each row without a box an empty one. Switching them off
        // leaves the image bits in the rows, so earlier ticks are there again when the boxes
        // return.
        for (auto& row : data.rows) row.state = WithCheckBox(data, row.state);
        sync(ESync::Style);
        return previous;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return data.extended;
    case WM_SETREDRAW:
        data.redraw = wParam != 0;
        if (data.redraw && data.pending) {
            data.pending = false;
            // One full refresh stands for everything held back, whichever kinds of change they
            // were, so a long series of insertions with redraw off costs a single update.
            SyncPeer(wnd, ESync::Items);
        }
        return 0;
    case LVM_GETITEMCOUNT: return rowCount;
    case LVM_DELETEALLITEMS:
        data.rows.clear();
        sync(ESync::Items);
        return TRUE;
    // The peer reports what the user selected: lParam points to the selected rows and wParam is
    // the focused one. The states are rebuilt from this while check boxes are kept, and a null
    // list means that nothing is selected.
    case NUi::kListPeerSelection: {
        const auto* selected = reinterpret_cast<const std::vector<int>*>(lParam);
        std::vector<UINT> states;
        for (const auto& row : data.rows) states.push_back(row.state & ~(LVIS_SELECTED | LVIS_FOCUSED));
        if (selected)
            for (int r : *selected)
                if (r >= 0 && r < rowCount) states[static_cast<std::size_t>(r)] |= LVIS_SELECTED;
        if (index >= 0 && index < rowCount) states[static_cast<std::size_t>(index)] |= LVIS_FOCUSED;
        // The peer already shows this state, so it is not synced again; the parent is still told
        // of each changed row.
        ChangeRowStates(wnd, data, states, false);
        return 0;
    }
    case NUi::kListPeerCheck: {
        // A tick reported while the list has no check boxes is ignored.
        if (index < 0 || index >= rowCount || !(data.extended & LVS_EX_CHECKBOXES)) return 0;
        std::vector<UINT> states;
        for (const auto& row : data.rows) states.push_back(row.state);
        UINT& state = states[static_cast<std::size_t>(index)];
        // Only the image bits are replaced, by image 2 for a ticked box and 1 for an empty one, so
        // the selection and focus stay.
        state = (state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(lParam ? 2 : 1);
        ChangeRowStates(wnd, data, states, false);
        return 0;
    }
    case NUi::kListPeerDoubleClick: NotifyListParent(wnd, NM_DBLCLK, index, 0); return 0;
    case NUi::kListPeerColumnClick:
        // The heading belongs to no row, so the column's index goes into iSubItem and the item is
        // -1.
        if (index >= 0 && index < columns) NotifyListParent(wnd, LVN_COLUMNCLICK, -1, index);
        return 0;
    default: return NUi::DefaultClassProc(wnd, message, wParam, lParam);
    }
}

// Gives the registration a plain function that creates a T by its default constructor, one for
// each control class.
template <class T>
CWnd* Make() {
    return new T;
}

} // namespace

// Image lists.

BOOL CImageList::Create(int cx, int cy, UINT flags, int, int) {
    // Sizes must be above zero; Add divides by the width.
    if (cx <= 0 || cy <= 0) return FALSE;
    // Calling this on a list that is already made discards its images, and handles taken from it
    // before are no longer valid.
    m_pImpl = std::make_unique<CImpl>();
    // A handle is the address of this CImpl, and the back pointer is how FromHandle finds the list
    // again. The list must therefore stay at its address while handles to it are in use.
    m_pImpl->owner = this;
    m_pImpl->size = CSize(cx, cy);
    m_pImpl->masked = (flags & ILC_MASK) != 0;
    return TRUE;
}

BOOL CImageList::DeleteImageList() {
    const bool had = m_pImpl != nullptr;
    m_pImpl.reset();
    return had ? TRUE : FALSE;
}

CImageList* CImageList::FromHandle(HIMAGELIST handle) {
    return handle ? reinterpret_cast<CImpl*>(handle)->owner : nullptr;
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
    if (!m_pImpl || !bitmap || !bitmap->GetPixels()) return -1;
    const NUi::CPixels& source = *bitmap->GetPixels();
    // A strip as wide as several images adds them all.
    const int count = std::max(1, source.width / m_pImpl->size.cx);
    // The count of images before adding is the index that the first new one will get. A bitmap 50
    // wide and images 16 wide add 3 of them and leave 2 columns of pixels unused.
    const int first = GetImageCount();
    for (int n = 0; n < count; ++n) {
        CImpl::CImage image;
        // The image is filled beforehand because a bitmap smaller than one image still adds one,
        // and covers only a part of it.
        image.pixels.Resize(m_pImpl->size.cx, m_pImpl->size.cy, 0xFF000000u);
        for (int y = 0; y < std::min(source.height, m_pImpl->size.cy); ++y)
            for (int x = 0; x < m_pImpl->size.cx && n * m_pImpl->size.cx + x < source.width; ++x)
                image.pixels.SetRgb(x, y, source.GetRgb(n * m_pImpl->size.cx + x, y));
        // The mask is kept as a colour beside the untouched pixels, and Draw compares against it;
        // CLR_NONE means that the image has no see-through colour.
        image.mask = m_pImpl->masked ? mask : CLR_NONE;
        m_pImpl->images.push_back(std::move(image));
    }
    return first;
}

BOOL CImageList::GetImageSize(int* cx, int* cy) const {
    if (!m_pImpl) return FALSE;
    if (cx) *cx = m_pImpl->size.cx;
    if (cy) *cy = m_pImpl->size.cy;
    return TRUE;
}

COLORREF CImageList::SetBkColor(COLORREF color) {
    if (!m_pImpl) return CLR_NONE;
    const COLORREF previous = m_pImpl->background;
    m_pImpl->background = color;
    return previous;
}

BOOL CImageList::Draw(CDC* dc, int image, POINT at, UINT style) const {
    if (!m_pImpl || !dc || image < 0 || image >= GetImageCount()) return FALSE;
    const CImpl::CImage& picture = m_pImpl->images[static_cast<std::size_t>(image)];
    // This decides only about pixels in the mask colour: they are left out when transparency is
    // asked for or no background is set, and painted in the background colour otherwise.
    const bool transparent = (style & ILD_TRANSPARENT) || m_pImpl->background == CLR_NONE;
    for (int y = 0; y < picture.pixels.height; ++y)
        for (int x = 0; x < picture.pixels.width; ++x) {
            const std::uint32_t rgb = picture.pixels.GetRgb(x, y) & 0xFFFFFF;
            // The pixels hold red in the high byte and a COLORREF holds it in the low one, so
            // 0xFF8000 has to become RGB(255, 128, 0) before it can be compared with the mask.
            COLORREF colour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
            // Draws the shape instead of the picture, white where it is see-through and black
            // elsewhere; the background colour plays no part in this.
            if (style & ILD_MASK) {
                const bool out = picture.mask != CLR_NONE && colour == picture.mask;
                dc->SetPixel(at.x + x, at.y + y, out ? RGB(255, 255, 255) : RGB(0, 0, 0));
                continue;
            }
            if (picture.mask != CLR_NONE && colour == picture.mask) {
                if (transparent) continue;
                colour = m_pImpl->background;
            }
            dc->SetPixel(at.x + x, at.y + y, colour);
        }
    return TRUE;
}

// Tab controls.

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_TABCONTROL, L"", style, rect, parent, id);
}
int CTabCtrl::GetItemCount() const { return static_cast<int>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETITEMCOUNT)); }
LONG CTabCtrl::InsertItem(int index, const TCITEMW* item) {
    return static_cast<LONG>(SendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}
LONG CTabCtrl::InsertItem(int index, const wchar_t* text) {
    TCITEMW item;
    item.mask = TCIF_TEXT;
    // The const is cast away only to fit the structure: inserting copies the text and does not
    // write to it.
    item.pszText = const_cast<wchar_t*>(text);
    return InsertItem(index, &item);
}
BOOL CTabCtrl::DeleteItem(int index) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(index))); }
BOOL CTabCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
BOOL CTabCtrl::GetItem(int index, TCITEMW* item) const {
    // SendMessage is not const, so the reading methods here and in the other controls cast the
    // const away; the message itself leaves the tab's state alone.
    return static_cast<BOOL>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETITEMW, static_cast<WPARAM>(index),
                                                                      reinterpret_cast<LPARAM>(item)));
}
BOOL CTabCtrl::SetItem(int index, TCITEMW* item) {
    return static_cast<BOOL>(SendMessage(TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}
BOOL CTabCtrl::GetItemRect(int index, RECT* rect) const {
    return static_cast<BOOL>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(index),
                                                                      reinterpret_cast<LPARAM>(rect)));
}
int CTabCtrl::GetCurSel() const { return static_cast<int>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETCURSEL)); }
int CTabCtrl::SetCurSel(int index) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index))); }
void CTabCtrl::AdjustRect(BOOL larger, RECT* rect) {
    SendMessage(TCM_ADJUSTRECT, static_cast<WPARAM>(larger), reinterpret_cast<LPARAM>(rect));
}
CImageList* CTabCtrl::SetImageList(CImageList* list) {
    // The previous list comes back as an object, found through its old handle, so that list must
    // still exist when it is replaced.
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr))));
}
CImageList* CTabCtrl::GetImageList() const {
    return CImageList::FromHandle(
        reinterpret_cast<HIMAGELIST>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETIMAGELIST)));
}
BOOL CTabCtrl::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
    // Of the messages handed back to the tab control only WM_DRAWITEM is taken, and it ends in
    // DrawItem; FALSE leaves the others unhandled.
    if (message != WM_DRAWITEM) return FALSE;
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    if (result) *result = TRUE;
    return TRUE;
}

// Progress bars.

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_PROGRESS, L"", style, rect, parent, id);
}
void CProgressCtrl::SetRange32(int lower, int upper) {
    SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}
void CProgressCtrl::GetRange(int& lower, int& upper) const {
    // Both limits come through the array, since the return value has room for one. It starts as
    // zeros in case the message is not answered.
    int range[2] = {0, 0};
    const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(range));
    lower = range[0];
    upper = range[1];
}
int CProgressCtrl::SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
int CProgressCtrl::GetPos() const { return static_cast<int>(const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETPOS)); }

// Animation controls.

BOOL CAnimateCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_ANIMATE, L"", style, rect, parent, id);
}
BOOL CAnimateCtrl::Open(UINT id) { return static_cast<BOOL>(SendMessage(ACM_OPENW, 0, static_cast<LPARAM>(id))); }
BOOL CAnimateCtrl::Close() { return static_cast<BOOL>(SendMessage(ACM_OPENW, 0, 0)); }
BOOL CAnimateCtrl::Play(UINT, UINT, UINT) { return static_cast<BOOL>(SendMessage(ACM_PLAY)); }
BOOL CAnimateCtrl::Stop() { return static_cast<BOOL>(SendMessage(ACM_STOP)); }
BOOL CAnimateCtrl::IsPlaying() const {
    return static_cast<BOOL>(const_cast<CAnimateCtrl*>(this)->SendMessage(ACM_ISPLAYING));
}
std::shared_ptr<const std::vector<unsigned char>> CAnimateCtrl::GetAnimation(const CWnd* wnd) {
    // Works for any window: one that is null or is not an animation control gives a null pointer,
    // and so does a control with nothing open.
    auto* data = wnd ? dynamic_cast<CAnimateData*>(NUi::GetClassData(wnd)) : nullptr;
    return data ? data->animation : nullptr;
}

// Report lists.

CListCtrl::CListCtrl() = default;
CListCtrl::~CListCtrl() {
    // The header and rows go while the list still answers its messages the plain way.
    auto owner = std::move(m_pOwner);
    // The move has already emptied m_pOwner, so messages sent while the owner part is being
    // destroyed skip it in WindowProc and go to CWnd.
    owner.reset();
}
BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::Create(WC_LISTVIEW, L"", style, rect, parent, id)) return FALSE;
    // The style at creation decides whether there is an owner part. It is made after the window,
    // which it is given to work on, and m_pOwner stays null until its constructor is done.
    if (style & (LVS_OWNERDATA | LVS_OWNERDRAWFIXED)) m_pOwner = std::make_unique<NUi::COwnerList>(this);
    return TRUE;
}
LRESULT CListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // The owner part is asked first, and a message it does not take goes the ordinary way. Lists
    // without one go there directly.
    if (m_pOwner && m_pOwner->Handle(message, wParam, lParam, &result)) return result;
    return CWnd::WindowProc(message, wParam, lParam);
}
BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // (The rows are measured while the owner part is being made: the style decides.)
    if (!(GetStyle() & LVS_OWNERDRAWFIXED)) return CWnd::OnChildNotify(message, wParam, lParam, result);
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    } else if (message == WM_MEASUREITEM) {
        MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    } else {
        return CWnd::OnChildNotify(message, wParam, lParam, result);
    }
    if (result) *result = TRUE;
    return TRUE;
}
BOOL CListCtrl::SetItemCountEx(int count, DWORD) {
    // ListViewProc has no case for this message, nor for those of GetTopIndex, GetCountPerPage and
    // EnsureVisible, so without an owner part they reach the default handling.
    return static_cast<BOOL>(SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(count)));
}
int CListCtrl::GetTopIndex() const {
    return static_cast<int>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETTOPINDEX));
}
int CListCtrl::GetCountPerPage() const {
    return static_cast<int>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETCOUNTPERPAGE));
}
BOOL CListCtrl::EnsureVisible(int item, BOOL partialOk) {
    return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), partialOk));
}
// Only a list with an owner part has a header object to give, so callers must be ready for null.
CHeaderCtrl* CListCtrl::GetHeaderCtrl() { return m_pOwner ? m_pOwner->Header() : nullptr; }
int CListCtrl::GetLastPaintedRowCount() const { return m_pOwner ? m_pOwner->GetLastPaintedRowCount() : 0; }
int CListCtrl::InsertColumn(int index, const wchar_t* heading, int format, int width) {
    LVCOLUMNW column;
    // A negative width is left out of the mask, and the column then starts at 0 pixels.
    column.mask = LVCF_TEXT | LVCF_FMT | (width >= 0 ? LVCF_WIDTH : 0);
    column.fmt = format;
    column.cx = width;
    column.pszText = const_cast<wchar_t*>(heading);
    return static_cast<int>(
        SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column)));
}
BOOL CListCtrl::DeleteColumn(int index) {
    return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(index)));
}
int CListCtrl::GetColumnWidth(int index) const {
    return static_cast<int>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(index)));
}
BOOL CListCtrl::SetColumnWidth(int index, int width) {
    // Only 16 bits of the width travel, which is enough for the negative automatic codes because
    // the receiver restores the sign.
    return static_cast<BOOL>(
        SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index), MAKELPARAM(static_cast<WORD>(width), 0)));
}
BOOL CListCtrl::GetColumn(int index, LVCOLUMNW* column) const {
    return static_cast<BOOL>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETCOLUMNW, static_cast<WPARAM>(index),
                                                                       reinterpret_cast<LPARAM>(column)));
}
int CListCtrl::InsertItem(int index, const wchar_t* text) {
    LVITEMW item;
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = const_cast<wchar_t*>(text);
    // The text lands in the first cell; the others are filled by SetItemText. The result can be
    // lower than the index asked for, since a row past the end is appended.
    return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}
BOOL CListCtrl::SetItemText(int item, int subItem, const wchar_t* text) {
    LVITEMW it;
    it.iSubItem = subItem;
    it.pszText = const_cast<wchar_t*>(text);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
}
CString CListCtrl::GetItemText(int item, int subItem) const {
    // Texts longer than 1023 characters come back cut, as one place is needed for the terminator.
    wchar_t buffer[1024];
    LVITEMW it;
    it.iSubItem = subItem;
    it.pszText = buffer;
    it.cchTextMax = 1024;
    // An unknown row leaves the buffer untouched, and this makes the result an empty string then.
    buffer[0] = L'\0';
    const_cast<CListCtrl*>(this)->SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
    return CString(buffer);
}
int CListCtrl::GetItemCount() const {
    return static_cast<int>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETITEMCOUNT));
}
BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
DWORD_PTR CListCtrl::GetItemData(int item) const {
    LVITEMW it;
    it.mask = LVIF_PARAM;
    it.iItem = item;
    const_cast<CListCtrl*>(this)->SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    return static_cast<DWORD_PTR>(it.lParam);
}
BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    LVITEMW it;
    it.mask = LVIF_PARAM;
    it.iItem = item;
    it.lParam = static_cast<LPARAM>(data);
    // Only the data is in the mask, so neither the peer nor the parent hears of this.
    return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
}
UINT CListCtrl::GetItemState(int item, UINT mask) const {
    return static_cast<UINT>(
        const_cast<CListCtrl*>(this)->SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
}
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    LVITEMW it;
    it.state = state;
    // Only bits in the mask change, so a state without its mask has no effect: to deselect, pass 0
    // with LVIS_SELECTED as the mask.
    it.stateMask = mask;
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
}
BOOL CListCtrl::GetCheck(int item) const {
    // Bits 12 and up hold the image number: 0x2000 gives 2, a ticked box, while 0x1000 gives 1 and
    // no box gives 0, which both count as unchecked.
    return (GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) >= 2 ? TRUE : FALSE;
}
BOOL CListCtrl::SetCheck(int item, BOOL check) {
    // The parent gets an LVN_ITEMCHANGED when the box really changes, just as it does when the
    // user ticks it.
    return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}
int CListCtrl::GetNextItem(int start, UINT flags) const {
    return static_cast<int>(const_cast<CListCtrl*>(this)->SendMessage(
        LVM_GETNEXTITEM, static_cast<WPARAM>(start), MAKELPARAM(static_cast<WORD>(flags), 0)));
}
BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR word) {
    return static_cast<BOOL>(SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(word), reinterpret_cast<LPARAM>(compare)));
}
BOOL CListCtrl::SetColumnOrderArray(int count, const int* order) {
    return static_cast<BOOL>(
        SendMessage(LVM_SETCOLUMNORDERARRAY, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(order)));
}
BOOL CListCtrl::GetColumnOrderArray(int* order, int count) const {
    return static_cast<BOOL>(const_cast<CListCtrl*>(this)->SendMessage(
        LVM_GETCOLUMNORDERARRAY, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(order)));
}
DWORD CListCtrl::GetExtendedStyle() const {
    return static_cast<DWORD>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE));
}
DWORD CListCtrl::SetExtendedStyle(DWORD style) {
    // The zero mask replaces the whole extended style, so a caller that wants to add one bit must
    // combine it with GetExtendedStyle first.
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
}

// Edges.

BOOL DrawEdge(CDC* dc, RECT* rect, UINT edge, UINT flags) {
    if (!dc || !rect) return FALSE;
    // The rings are drawn on a copy that shrinks as it goes; the caller's rectangle changes only
    // at the end, with BF_ADJUST.
    CRect r = *rect;
    // Outer ring then inner ring: the colours of the top-left and bottom-right sides.
    struct CRing {
        UINT raised, sunken;
        int raisedTopLeft, raisedBottomRight;
    } rings[2] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW},
                  {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW}};
    for (const CRing& ring : rings) {
        // An edge made of one ring skips the other without moving inwards, so the single ring sits
        // right at the border.
        if (!(edge & (ring.raised | ring.sunken))) continue;
        const bool raised = (edge & ring.raised) != 0;
        // A sunken ring swaps the sides' colours; the inner sunken ring is the dark one.
        const int topLeft = raised ? ring.raisedTopLeft
                                   : (ring.raised == BDR_RAISEDOUTER ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW);
        const int bottomRight = raised ? ring.raisedBottomRight
                                       : (ring.raised == BDR_RAISEDOUTER ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT);
        // A small rectangle can be used up by the outer ring, and then there is no room for the
        // inner one.
        if (r.IsRectEmpty()) break;
        if (flags & BF_LEFT) dc->FillSolidRect(r.left, r.top, 1, r.Height(), GetSysColor(topLeft));
        if (flags & BF_TOP) dc->FillSolidRect(r.left, r.top, r.Width(), 1, GetSysColor(topLeft));
        // The right and bottom lines are drawn after the left and top ones, so they win the corner
        // pixels they share with them.
        if (flags & BF_RIGHT) dc->FillSolidRect(r.right - 1, r.top, 1, r.Height(), GetSysColor(bottomRight));
        if (flags & BF_BOTTOM) dc->FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, GetSysColor(bottomRight));
        // Only sides that were drawn move inwards. For a tab, which has no bottom line, the inner
        // ring's sides thus still reach down to the open end.
        r = CRect(r.left + ((flags & BF_LEFT) ? 1 : 0), r.top + ((flags & BF_TOP) ? 1 : 0),
                  r.right - ((flags & BF_RIGHT) ? 1 : 0), r.bottom - ((flags & BF_BOTTOM) ? 1 : 0));
    }
    // With both rings on all four sides, (0, 0, 100, 50) comes back as (2, 2, 98, 48), the space
    // left inside.
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
}

namespace NUi {

void CopyTextOut(const CString& text, wchar_t* buffer, int size) {
    if (!buffer || size <= 0) return;
    // The size counts the terminator: a buffer of 4 takes "Hel" from "Hello" and the closing zero.
    // Text that is cut still ends properly.
    const int n = std::min(size - 1, text.GetLength());
    std::wmemcpy(buffer, text.Str().c_str(), static_cast<std::size_t>(n));
    buffer[n] = L'\0';
}

int TabRowHeight(const CWnd* tab) {
    CDC dc;
    if (CFont* font = tab->GetFont()) dc.SelectObject(font);
    TEXTMETRICW metrics{};
    dc.GetTextMetrics(&metrics);
    // A font 13 high gives rows of 21. Layout, painting and TCM_ADJUSTRECT all take the height
    // from here, so tabs and page stay aligned.
    return metrics.tmHeight + 8;
}

int SetScrollInfo(CWnd* wnd, int bar, const SCROLLINFO& info, bool redraw) {
    CWndState* state = wnd ? FindState(wnd->m_hWnd) : nullptr;
    // The answer 0 for a missing window or an unknown bar cannot be told from a real position of
    // 0.
    if (!state || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    CWndState::CScrollBar& b = state->scroll[bar];
    if (info.fMask & SIF_RANGE) {
        b.min = info.nMin;
        b.max = info.nMax;
    }
    if (info.fMask & SIF_PAGE) b.page = info.nPage;
    if (info.fMask & SIF_POS) b.pos = info.nPos;
    // Both ends count, so 0 to 99 is 100 steps. The checks from here on run whatever the mask
    // held, so a smaller range also corrects a page or position set earlier.
    const int range = b.max - b.min + 1;
    b.page = std::min<UINT>(b.page, static_cast<UINT>(std::max(0, range)));
    // The last position is the one where the page just reaches the end: a range of 0 to 99 with a
    // page of 10 stops at 90. A page of 0 or 1 allows the full 99.
    const int top = b.max - std::max(0, static_cast<int>(b.page) - 1);
    // The inner max keeps the bounds in order when the range is empty; the position then becomes
    // the minimum.
    b.pos = std::clamp(b.pos, b.min, std::max(b.min, top));
    if (redraw) SyncPeer(wnd, ESync::Style);
    return b.pos;
}

bool GetScrollInfo(const CWnd* wnd, int bar, SCROLLINFO* info) {
    CWndState* state = wnd ? FindState(wnd->m_hWnd) : nullptr;
    if (!state || !info || (bar != SB_HORZ && bar != SB_VERT)) return false;
    const CWndState::CScrollBar& b = state->scroll[bar];
    if (info->fMask & SIF_RANGE) {
        info->nMin = b.min;
        info->nMax = b.max;
    }
    if (info->fMask & SIF_PAGE) info->nPage = b.page;
    if (info->fMask & SIF_POS) info->nPos = b.pos;
    // No separate position is kept for a drag in progress, so this gives the same value as
    // SIF_POS.
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b.pos;
    return true;
}

void ShowScrollBar(CWnd* wnd, int bar, bool show) {
    if (!wnd || !IsWindow(wnd->m_hWnd)) return;
    // Any other value of bar stands for both scroll bars at once.
    const DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL | WS_VSCROLL;
    const DWORD before = wnd->GetStyle();
    wnd->ModifyStyle(show ? 0 : bits, show ? bits : 0);
    // If the style did not change, neither did the client area, so a repeated call causes no new
    // size notice.
    if (wnd->GetStyle() == before) return;
    // The peer applies the scroll bars first, so that the size reported next is the one with them
    // taken into account.
    SyncPeer(wnd, ESync::Style);
    // The client area changed: the window hears of its new size.
    OnPeerClientChanged(wnd->m_hWnd);
}

void RegisterCommonControlClasses() {
    // Each class name is paired with the procedure that answers its messages and the function that
    // makes its C++ object; the controls defined elsewhere register themselves through the calls
    // that follow.
    RegisterClass(WC_TABCONTROL, &TabProc, &Make<CTabCtrl>);
    RegisterClass(WC_PROGRESS, &ProgressProc, &Make<CProgressCtrl>);
    RegisterClass(WC_ANIMATE, &AnimateProc, &Make<CAnimateCtrl>);
    RegisterClass(WC_LISTVIEW, &ListViewProc, &Make<CListCtrl>);
    RegisterScrollBarClass();
    RegisterUpDownClass();
    RegisterTrackbarClass();
    RegisterWebBrowserClass();
}

} // namespace NUi
