/*
 * Implements the window procedures of the button, static, edit, combo box and list box classes,
 * and the thin C++ wrappers that drive them by messages. A wrapper sends a message, the class's
 * procedure changes data kept per window through NUi::SetClassData, and the window's peer, if it
 * has one, is told by Sync which part changed. What the user does goes to the parent as WM_COMMAND
 * through Notify. Owner-drawn controls question the parent with WM_DRAWITEM, WM_MEASUREITEM and
 * WM_COMPAREITEM, which the OnChildNotify overrides turn into virtual calls.
 * RegisterControlClasses ties class names to procedures and has to run before windows of these
 * classes are created.
 */
#include "platform/ui/controls.h"

#include "platform/ui/backend.h"
#include "platform/ui/dc.h"
#include "platform/ui/input.h"
#include "platform/ui/wndstate.h"

#include <algorithm>
#include <cwchar>

namespace {

using NUi::ESync;

// Without a peer this does nothing: the class data already holds the new state, so callers store
// first and sync afterwards.
void SyncPeer(CWnd* wnd, ESync what) {
    if (NUi::IWndPeer* peer = wnd->GetPeer()) peer->Sync(what);
}

// Packs the control's id into the low word and the code into the high word: id 1001 with code 1
// gives 0x000103E9. The parent's handler runs before this returns and may change or destroy the
// control, so state has to be stored before the call. A window without WS_CHILD reports nothing.
void Notify(CWnd* wnd, int code) {
    if (!(wnd->GetStyle() & WS_CHILD)) return;
    if (CWnd* parent = wnd->GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(wnd->GetDlgCtrlID()), static_cast<WORD>(code)),
                            reinterpret_cast<LPARAM>(wnd->m_hWnd));
}

// Buttons.

class CButtonData : public NUi::CClassData {
public:
    // One of the BST_ values. Owner-drawn buttons do not use it, as their procedure answers no
    // check messages.
    int check = BST_UNCHECKED;
    bool pressed = false; // an owner-drawn button held down by the left button
};

// Creates the data on first use, so no creation message has to be seen first. The static_cast is
// right only because windows of this class keep nothing but a CButtonData in the class data slot;
// the same holds for EditData and ListData with their types.
CButtonData& ButtonData(CWnd* wnd) {
    auto* data = static_cast<CButtonData*>(NUi::GetClassData(wnd));
    if (!data) {
        NUi::SetClassData(wnd, std::make_unique<CButtonData>());
        data = static_cast<CButtonData*>(NUi::GetClassData(wnd));
    }
    return *data;
}

// The button kinds are numbers within BS_TYPEMASK, not separate flags, so the masked value has to
// be compared whole.
bool IsRadio(DWORD style) {
    const DWORD kind = style & BS_TYPEMASK;
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

// Unchecks the other automatic radio buttons of the button's group.
void UncheckGroup(CWnd* button) {
    // Walks back to the button that opens the group: the nearest one with WS_GROUP, or the last
    // radio button before some other control or the start of the siblings.
    CWnd* start = button;
    while (!(start->GetStyle() & WS_GROUP)) {
        CWnd* prev = start->GetWindow(GW_HWNDPREV);
        // The class name is tested as well as the style, because the low style bits mean something
        // else in other window classes.
        if (!prev || !IsRadio(prev->GetStyle()) || prev->GetClassName() != WC_BUTTON) break;
        start = prev;
    }
    // Walks forward to the next WS_GROUP or the first control that is no radio button. With A
    // (WS_GROUP), B, C and D (WS_GROUP), a click on C starts at A, unchecks A and B, and stops at
    // D.
    for (CWnd* w = start; w; w = w->GetWindow(GW_HWNDNEXT)) {
        if (w != start && (w->GetStyle() & WS_GROUP)) break;
        if (w->GetClassName() != WC_BUTTON || !IsRadio(w->GetStyle())) break;
        // Plain BS_RADIOBUTTON buttons are stepped over but keep their check, since their owner
        // sets it.
        if (w != button && (w->GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            w->SendMessage(BM_SETCHECK, BST_UNCHECKED);
    }
}

// An owner-drawn button: its parent draws it; the left button presses it,
// and a release inside clicks it.
LRESULT OwnerDrawButtonProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CButtonData& data = ButtonData(wnd);
    // The halves are read as signed shorts because a captured mouse can be left of or above the
    // button: a low word of 0xFFFB is -5, not 65531. The point has a meaning only for the mouse
    // messages.
    const CPoint at(static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                    static_cast<short>(HIWORD(static_cast<DWORD>(lParam))));
    CRect client;
    wnd->GetClientRect(&client);
    switch (message) {
    case WM_PAINT: {
        CPaintDC dc(wnd);
        CWnd* parent = wnd->GetParent();
        if (!parent) return 0;
        DRAWITEMSTRUCT item;
        item.CtlType = ODT_BUTTON;
        item.CtlID = static_cast<UINT>(wnd->GetDlgCtrlID());
        item.itemAction = ODA_DRAWENTIRE;
        // The state is worked out afresh at each paint, so whatever changes one of these three
        // conditions has to invalidate the button, as the cases below do for the press and the
        // focus.
        item.itemState = (data.pressed ? ODS_SELECTED : 0) | (wnd->IsWindowEnabled() ? 0 : ODS_DISABLED) |
                         (CWnd::GetFocus() == wnd ? ODS_FOCUS : 0);
        item.hwndItem = wnd->m_hWnd;
        // The handle is the address of the local paint DC, and the structure is local too. Both
        // end with this case, so the parent must draw during the message and keep neither.
        item.hDC = &dc;
        item.rcItem = client;
        parent->SendMessage(WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        return 0;
    }
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click; treating it as a press lets fast
    // clicking give one BN_CLICKED for each release.
    case WM_LBUTTONDBLCLK:
        if (!wnd->IsWindowEnabled()) return 0;
        data.pressed = true;
        // With the capture the release reaches this button even outside its area, so the pressed
        // look is taken back there too.
        wnd->SetCapture();
        wnd->Invalidate(FALSE);
        return 0;
    case WM_LBUTTONUP: {
        // A release without a press that began here, such as a drag that ends over the button, is
        // no click.
        if (!data.pressed) return 0;
        data.pressed = false;
        ReleaseCapture();
        wnd->Invalidate(FALSE);
        // Comes last, with the pressed flag and the capture already given up, because the parent's
        // handler may open another window or destroy this one. A release outside the client area
        // cancels the click.
        if (client.PtInRect(at)) Notify(wnd, BN_CLICKED);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: wnd->Invalidate(FALSE); return NUi::DefaultClassProc(wnd, message, wParam, lParam);
    case BM_CLICK:
        if (wnd->IsWindowEnabled()) Notify(wnd, BN_CLICKED);
        return 0;
    case WM_GETDLGCODE: return DLGC_BUTTON;
    default: return NUi::DefaultClassProc(wnd, message, wParam, lParam);
    }
}

// The kind is read from the style at each message, so BM_SETSTYLE can turn a plain button into an
// owner-drawn one, or back, while it lives.
LRESULT ButtonProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const DWORD kind = wnd->GetStyle() & BS_TYPEMASK;
    if (kind == BS_OWNERDRAW) return OwnerDrawButtonProc(wnd, message, wParam, lParam);
    switch (message) {
    case BM_GETCHECK: return ButtonData(wnd).check;
    case BM_SETCHECK: {
        int& check = ButtonData(wnd).check;
        // A box with two states cannot show the third, so BST_INDETERMINATE is stored as
        // BST_CHECKED there.
        const int now = static_cast<int>(wParam) == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE
                            ? BST_CHECKED
                            : static_cast<int>(wParam);
        // An unchanged value stays away from the peer. No WM_COMMAND is sent here either: setting
        // a check from code is silent, and BM_CLICK does the reporting.
        if (check != now) {
            check = now;
            SyncPeer(wnd, ESync::Check);
        }
        return 0;
    }
    case BM_SETSTYLE:
        wnd->ModifyStyle(BS_TYPEMASK, static_cast<DWORD>(wParam) & BS_TYPEMASK);
        if (lParam) wnd->Invalidate();
        return 0;
    case BM_CLICK: {
        if (!wnd->IsWindowEnabled()) return 0;
        // Copied now because the handlers run below may destroy the window; afterwards only the
        // handle can be tested, not the object.
        const HWND hwnd = wnd->m_hWnd;
        if (kind == BS_AUTOCHECKBOX) {
            // Sent as a message rather than stored directly, so a derived class that handles
            // BM_SETCHECK sees the change.
            wnd->SendMessage(BM_SETCHECK, ButtonData(wnd).check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        } else if (kind == BS_AUTO3STATE) {
            // Steps through the values 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
            wnd->SendMessage(BM_SETCHECK, static_cast<WPARAM>((ButtonData(wnd).check + 1) % 3));
        } else if (kind == BS_AUTORADIOBUTTON) {
            wnd->SendMessage(BM_SETCHECK, BST_CHECKED);
            UncheckGroup(wnd);
        }
        // The check is already updated here, so the parent reads the new state when it handles
        // BN_CLICKED.
        if (IsWindow(hwnd)) Notify(wnd, BN_CLICKED);
        // A non-automatic box keeps its state whatever the toolkit showed.
        if (IsWindow(hwnd)) SyncPeer(wnd, ESync::Check);
        return 0;
    }
    case WM_GETDLGCODE:
        if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    default: return NUi::DefaultClassProc(wnd, message, wParam, lParam);
    }
}

// Statics and edits keep their text in the window text.

class CStaticData : public NUi::CClassData {
public:
    HICON icon = nullptr;
};

// The data is made only for the two icon messages, so a static that shows text never gets any. The
// class stores the handle and does not release it; both messages answer the icon held before,
// which lets the caller of STM_SETICON dispose of the old one.
LRESULT StaticProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != STM_SETICON && message != STM_GETICON) return NUi::DefaultClassProc(wnd, message, wParam, lParam);
    auto* data = static_cast<CStaticData*>(NUi::GetClassData(wnd));
    if (!data) {
        NUi::SetClassData(wnd, std::make_unique<CStaticData>());
        data = static_cast<CStaticData*>(NUi::GetClassData(wnd));
    }
    const HICON old = data->icon;
    if (message == STM_SETICON) {
        data->icon = reinterpret_cast<HICON>(wParam);
        if (NUi::IWndPeer* peer = wnd->GetPeer()) peer->Sync(NUi::ESync::Image);
    }
    return reinterpret_cast<LRESULT>(old);
}

class CEditData : public NUi::CClassData {
public:
    // Character offsets into the text, where equal values are a caret. EM_SETSEL can store them in
    // either order, so code that edits the text sorts them first.
    int selStart = 0;
    int selEnd = 0;
    // In characters. It bounds typed, pasted and set text alike, but lowering it does not cut text
    // already there.
    UINT limit = 30000;
    std::vector<int> tabStops; // dialog units; empty: every 32
    bool modified = false; // by the user, since the text was last set
};

CEditData& EditData(CWnd* wnd) {
    auto* data = static_cast<CEditData*>(NUi::GetClassData(wnd));
    if (!data) {
        NUi::SetClassData(wnd, std::make_unique<CEditData>());
        data = static_cast<CEditData*>(NUi::GetClassData(wnd));
    }
    return *data;
}

// Typing and pasting land here: the selection gives way to the text, as
// much of it as the limit leaves room for; the caret follows it.
void ReplaceSelection(CWnd* wnd, CString text, bool backspace) {
    // Shared by WM_CHAR, WM_PASTE and EM_REPLACESEL. It does not look at ES_READONLY: typing and
    // pasting test that before they call, while EM_REPLACESEL works on a read-only edit too.
    CEditData& data = EditData(wnd);
    const NUi::CWndState* state = NUi::FindState(wnd->m_hWnd);
    const CString now = state ? state->text : CString(); // the raw text, whatever the class answers
    // Clamped because the stored offsets are not adjusted when the text is changed by another way
    // than this class's own messages.
    int start = std::clamp(std::min(data.selStart, data.selEnd), 0, now.GetLength());
    const int end = std::clamp(std::max(data.selStart, data.selEnd), 0, now.GetLength());
    // Backspace without a selection selects the character before the caret, so the replacement
    // below deletes it; at offset 0 nothing is left to do.
    if (backspace && start == end && start > 0) --start;
    // The selected characters count as free room since they are about to go. With limit 10, 9
    // characters and 2 of them selected, room is 10 - (9 - 2) = 3, so a paste of 5 is cut to 3
    // with a beep. Text longer than a lowered limit makes room negative, hence the max with 0.
    const int room = static_cast<int>(std::min<UINT>(data.limit, 0x7FFFFFFE)) - (now.GetLength() - (end - start));
    if (text.GetLength() > std::max(room, 0)) {
        text = text.Left(std::max(room, 0));
        MessageBeep(0);
    }
    // Nothing to remove and nothing to insert: the edit stays unmodified and the parent hears no
    // EN_CHANGE.
    if (start == end && text.IsEmpty()) return;
    const CString next = now.Left(start) + text + now.Mid(end);
    // Goes straight to the default procedure. Through this class's own WM_SETTEXT the selection
    // would return to 0 and the modified flag would be cleared.
    NUi::DefaultClassProc(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(next.Str().c_str()));
    // Set before the peer and the parent are told, so both find the caret behind the inserted
    // text.
    data.selStart = data.selEnd = start + text.GetLength();
    data.modified = true;
    SyncPeer(wnd, ESync::Selection);
    Notify(wnd, EN_CHANGE);
}

LRESULT EditProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CHAR:
        if (wnd->GetStyle() & ES_READONLY) return 0;
        // 8 is backspace. The other control characters, among them Tab (9), Enter (13) and 0x7F,
        // match neither branch and are dropped.
        if (wParam == 8)
            ReplaceSelection(wnd, CString(), true);
        else if (wParam >= 32 && wParam != 0x7F)
            ReplaceSelection(wnd, CString(std::wstring(1, static_cast<wchar_t>(wParam))), false);
        return 0;
    case EM_REPLACESEL:
        ReplaceSelection(wnd, lParam ? CString(reinterpret_cast<const wchar_t*>(lParam)) : CString(), false);
        return 0;
    case WM_PASTE: {
        CString text;
        NUi::IUiBackend* backend = NUi::GetBackend();
        if ((wnd->GetStyle() & ES_READONLY) || !backend || !backend->GetClipboardText(&text)) return 0;
        // Only the first line of the clipboard goes in: "one\r\ntwo" pastes "one".
        const int lineEnd = text.FindOneOf(L"\r\n");
        ReplaceSelection(wnd, lineEnd < 0 ? text : text.Left(lineEnd), false);
        return 0;
    }
    // Replacing the whole text puts the caret at the start and clears the modified flag, which
    // marks the text as the program's own. EN_CHANGE is sent even when the new text equals the
    // old.
    case WM_SETTEXT: {
        CString text = lParam ? CString(reinterpret_cast<const wchar_t*>(lParam)) : CString();
        CEditData& data = EditData(wnd);
        if (static_cast<UINT>(text.GetLength()) > data.limit) text = text.Left(static_cast<int>(data.limit));
        NUi::DefaultClassProc(wnd, message, wParam, reinterpret_cast<LPARAM>(text.Str().c_str()));
        data.selStart = data.selEnd = 0;
        data.modified = false;
        Notify(wnd, EN_CHANGE);
        return TRUE;
    }
    case EM_GETMODIFY: return EditData(wnd).modified ? TRUE : FALSE;
    case EM_SETMODIFY: EditData(wnd).modified = wParam != 0; return 0;
    // The packed result has 16 bits for each offset, so offsets above 65535 come through whole
    // only by the two pointers. Either pointer may be null.
    case EM_GETSEL: {
        const CEditData& data = EditData(wnd);
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(data.selStart);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(data.selEnd);
        return MAKELONG(static_cast<WORD>(data.selStart), static_cast<WORD>(data.selEnd));
    }
    // With 10 characters, (0, -1) selects all as 0..10, (3, 50) gives 3..10, and a negative start
    // gives a caret at 0. The end is not raised to the start, so (5, 2) is stored in that order.
    case EM_SETSEL: {
        CEditData& data = EditData(wnd);
        const NUi::CWndState* state = NUi::FindState(wnd->m_hWnd);
        const int length = state ? state->text.GetLength() : 0;
        int start = static_cast<int>(static_cast<std::intptr_t>(wParam));
        int end = static_cast<int>(lParam);
        if (start < 0) start = end = 0;
        if (end < 0 || end > length) end = length;
        data.selStart = std::min(start, length);
        data.selEnd = end;
        SyncPeer(wnd, ESync::Selection);
        return 0;
    }
    case EM_SETTABSTOPS: {
        // None: every 32 units; one: every that many; more: those stops.
        const int count = static_cast<int>(wParam);
        const auto* stops = reinterpret_cast<const int*>(lParam);
        if (count < 0 || (count > 0 && !stops)) return FALSE;
        // With a count of 0 this makes an empty list, which stands for the default spacing. The
        // new stops are checked in a copy, so a list holding a zero or negative stop is refused
        // and the old stops remain.
        std::vector<int> set(stops, stops + count);
        if (std::any_of(set.begin(), set.end(), [](int stop) { return stop <= 0; })) return FALSE;
        EditData(wnd).tabStops = std::move(set);
        SyncPeer(wnd, ESync::Style);
        return TRUE;
    }
    // Answers only the first stop; when several are set the others are not reported.
    case EM_GETTABSTOP_LV: {
        const std::vector<int>& stops = EditData(wnd).tabStops;
        return stops.empty() ? 32 : stops.front();
    }
    // 0 asks for no limit and becomes the largest value, which still fits a signed int as
    // ReplaceSelection needs.
    case EM_LIMITTEXT: EditData(wnd).limit = wParam ? static_cast<UINT>(wParam) : 0x7FFFFFFE; return 0;
    case EM_SETREADONLY: wnd->ModifyStyle(wParam ? 0 : ES_READONLY, wParam ? ES_READONLY : 0); return TRUE;
    case WM_SETFOCUS: Notify(wnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: Notify(wnd, EN_KILLFOCUS); return 0;
    default: return NUi::DefaultClassProc(wnd, message, wParam, lParam);
    }
}

// Lists: combo boxes and list boxes share their item store.

class CListData : public NUi::CClassData {
public:
    // items, data, checks and enabled run in parallel: index i in each describes the same item.
    // Whatever inserts, deletes or clears has to do it in all four.
    std::vector<CString> items;
    std::vector<DWORD_PTR> data;
    // Of a check list box's items.
    std::vector<int> checks;
    std::vector<char> enabled;
    // -1 while nothing is selected. Insertions and deletions shift it so that it stays on the same
    // item.
    int selection = -1;
    // A list box's first visible item.
    int top = 0;
    // Heights in pixels that hold until the parent answers WM_MEASUREITEM or CB_SETITEMHEIGHT
    // changes them; fieldHeight is the closed box, itemHeight a row of the list.
    int itemHeight = 16;
    int fieldHeight = 18;
    // A drop-down combo box's list is open.
    bool dropped = false;
    // A list box's redraw is on (WM_SETREDRAW); while it is off its changes
    // wait (pending) and reach the toolkit together when it comes back.
    bool redraw = true;
    bool pending = false;
};

CListData& ListData(CWnd* wnd) {
    auto* data = static_cast<CListData*>(NUi::GetClassData(wnd));
    if (!data) {
        NUi::SetClassData(wnd, std::make_unique<CListData>());
        data = static_cast<CListData*>(NUi::GetClassData(wnd));
    }
    return *data;
}

// Hands a change of the list's items, checks or selection to its peer, or
// keeps it for later while the list's redraw is off: a list refilled item by
// item is then shown once, filled.
void SyncList(CWnd* wnd, ESync what) {
    // Only ListBoxProc ever turns redraw off, so a combo box's changes go straight through. What
    // waits is the mere fact of a change, not its kind; ListBoxProc therefore syncs the items as a
    // whole afterwards.
    CListData& list = ListData(wnd);
    if (!list.redraw) {
        list.pending = true;
        return;
    }
    SyncPeer(wnd, what);
}

// An owner-drawn combo box without CBS_HASSTRINGS keeps no texts: the
// value given for the text is the item's data.
bool DataItems(CWnd* wnd, bool combo) {
    // The combo flag matters because the CBS_ bits would mean something else in a list box's
    // style.
    const DWORD style = wnd->GetStyle();
    return combo && (style & CBS_OWNERDRAWFIXED) && !(style & CBS_HASSTRINGS);
}

// Where a data item goes in a sorted box: after those the parent orders
// before it or alike (WM_COMPAREITEM: negative, zero or positive).
std::size_t ComparedPlace(CWnd* wnd, const CListData& list, DWORD_PTR value) {
    CWnd* parent = wnd->GetParent();
    std::size_t at = 0;
    // Asks the parent about one item after another and stops at the first that belongs behind the
    // new value. With 10, 20, 30 in the box and 20 coming in, the answers are negative, zero and
    // positive, so the place is 2. A box without a parent puts the value first.
    while (parent && at < list.data.size()) {
        COMPAREITEMSTRUCT c;
        c.CtlType = ODT_COMBOBOX;
        c.CtlID = static_cast<UINT>(wnd->GetDlgCtrlID());
        c.hwndItem = wnd->m_hWnd;
        c.itemID1 = static_cast<UINT>(at);
        c.itemData1 = list.data[at];
        // -1 tells the parent that the second item is not in the list yet, so it has to compare by
        // itemData2.
        c.itemID2 = static_cast<UINT>(-1);
        c.itemData2 = value;
        if (static_cast<int>(parent->SendMessage(WM_COMPAREITEM, c.CtlID, reinterpret_cast<LPARAM>(&c))) > 0) break;
        ++at;
    }
    return at;
}

// Returns the index where the item ended up, which in a sorted box need not be the one asked for.
// The value is a string pointer or, for data items, the item's data itself, and must not be read
// as text then.
int InsertItem(CWnd* wnd, int index, LPARAM value, bool sorted, bool combo) {
    CListData& list = ListData(wnd);
    const bool dataItems = DataItems(wnd, combo);
    const auto* text = reinterpret_cast<const wchar_t*>(value);
    const CString item = !dataItems && text ? CString(text) : CString();
    // A negative index or one beyond the end means the end.
    std::size_t at = index < 0 || static_cast<std::size_t>(index) > list.items.size() ? list.items.size()
                                                                                      : static_cast<std::size_t>(index);
    if (sorted && dataItems)
        at = ComparedPlace(wnd, list, static_cast<DWORD_PTR>(value));
    else if (sorted)
        at = static_cast<std::size_t>(
            std::upper_bound(list.items.begin(), list.items.end(), item,
                             [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; }) -
            list.items.begin());
    // The binary search above expects the items to be in caseless order already; equal texts go in
    // behind those present.
    const auto pos = static_cast<std::ptrdiff_t>(at);
    list.items.insert(list.items.begin() + pos, item);
    list.data.insert(list.data.begin() + pos, dataItems ? static_cast<DWORD_PTR>(value) : 0);
    list.checks.insert(list.checks.begin() + pos, BST_UNCHECKED);
    list.enabled.insert(list.enabled.begin() + pos, 1);
    // An item put at or before the selected one pushes it down: selection 2 with an insertion at 1
    // becomes 3. No selection, -1, is below any place and stays.
    if (list.selection >= static_cast<int>(at)) ++list.selection;
    // Comes after all the arrays and the selection agree again, so a peer that reads them finds
    // them consistent.
    SyncList(wnd, ESync::Items);
    return static_cast<int>(at);
}

// The messages both list kinds answer alike; false when the message is not one of them.
bool ListMessage(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, bool combo, LRESULT* result) {
    // The wParam is taken as an index before the message is known; it has that meaning only in the
    // cases that use index or valid. The count is the one before any change made here.
    CListData& list = ListData(wnd);
    const int count = static_cast<int>(list.items.size());
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    const bool valid = index >= 0 && index < count;
    const LRESULT error = combo ? CB_ERR : LB_ERR;
    const DWORD sortStyle = combo ? CBS_SORT : LBS_SORT;
    const bool sorted = (wnd->GetStyle() & sortStyle) != 0;
    switch (combo ? message : message) {
    case CB_ADDSTRING:
    case LB_ADDSTRING:
        // Each pair of labels serves both list kinds, so this test turns away the other kind's
        // code: CB_ADDSTRING sent to a list box gives true != false and is left to the caller. The
        // cases below do the same.
        if ((message == CB_ADDSTRING) != combo) return false;
        *result = InsertItem(wnd, -1, lParam, sorted, combo);
        return true;
    case CB_INSERTSTRING:
    case LB_INSERTSTRING:
        // The caller's position wins over the sort style here. An index equal to count appends, as
        // does -1; a larger one is an error.
        if ((message == CB_INSERTSTRING) != combo) return false;
        *result = index > count ? error : InsertItem(wnd, index, lParam, false, combo);
        return true;
    case CB_DELETESTRING:
    case LB_DELETESTRING:
        if ((message == CB_DELETESTRING) != combo) return false;
        if (!valid) {
            *result = error;
            return true;
        }
        list.items.erase(list.items.begin() + index);
        list.data.erase(list.data.begin() + index);
        list.checks.erase(list.checks.begin() + index);
        list.enabled.erase(list.enabled.begin() + index);
        // Deleting the selected item leaves no selection; deleting one before it moves the index
        // down by one, so the same item stays selected.
        if (list.selection == index)
            list.selection = -1;
        else if (list.selection > index)
            --list.selection;
        SyncList(wnd, ESync::Items);
        *result = count - 1;
        return true;
    case CB_RESETCONTENT:
    case LB_RESETCONTENT:
        if ((message == CB_RESETCONTENT) != combo) return false;
        list.items.clear();
        list.data.clear();
        list.checks.clear();
        list.enabled.clear();
        list.selection = -1;
        list.top = 0;
        SyncList(wnd, ESync::Items);
        *result = 0;
        return true;
    case CB_GETCOUNT:
    case LB_GETCOUNT:
        if ((message == CB_GETCOUNT) != combo) return false;
        *result = count;
        return true;
    case CB_GETCURSEL:
    case LB_GETCURSEL:
        if ((message == CB_GETCURSEL) != combo) return false;
        *result = list.selection;
        return true;
    case CB_SETCURSEL:
    case LB_SETCURSEL:
        if ((message == CB_SETCURSEL) != combo) return false;
        // Any invalid index, -1 included, clears the selection and answers the error value. The
        // parent is not notified, since this is the program's own change.
        list.selection = valid ? index : -1;
        // A combo box's window text follows its selection. For data items the stored text is
        // empty, so the field's text is too.
        if (combo)
            NUi::DefaultClassProc(wnd, WM_SETTEXT, 0,
                                  reinterpret_cast<LPARAM>(valid ? list.items[index].Str().c_str() : L""));
        SyncList(wnd, ESync::Selection);
        *result = valid ? index : error;
        return true;
    case CB_GETLBTEXT:
    case LB_GETTEXT: {
        if ((message == CB_GETLBTEXT) != combo) return false;
        if (!valid || !lParam) {
            *result = error;
            return true;
        }
        const std::wstring& s = list.items[index].Str();
        // The message carries no buffer size. The caller has to ask for the length first and
        // provide one character more for the terminator, as GetLBText and GetText do.
        std::copy(s.begin(), s.end(), reinterpret_cast<wchar_t*>(lParam));
        reinterpret_cast<wchar_t*>(lParam)[s.size()] = L'\0';
        *result = static_cast<LRESULT>(s.size());
        return true;
    }
    case CB_GETLBTEXTLEN:
    case LB_GETTEXTLEN:
        if ((message == CB_GETLBTEXTLEN) != combo) return false;
        *result = valid ? list.items[index].GetLength() : error;
        return true;
    case CB_GETITEMDATA:
    case LB_GETITEMDATA:
        // An item whose data is -1 gives the same answer as a bad index, so a caller storing such
        // values has to check the index itself.
        if ((message == CB_GETITEMDATA) != combo) return false;
        *result = valid ? static_cast<LRESULT>(list.data[index]) : error;
        return true;
    case CB_SETITEMDATA:
    case LB_SETITEMDATA:
        if ((message == CB_SETITEMDATA) != combo) return false;
        if (valid) list.data[index] = static_cast<DWORD_PTR>(lParam);
        *result = valid ? 0 : error;
        return true;
    default: return false;
    }
}

// Asks the parent of an owner-drawn combo box the height of its field
// (itemID -1) and of its items; a parent that leaves it keeps the default.
void MeasureComboItems(CWnd* wnd, CListData& list) {
    CWnd* parent = wnd->GetParent();
    if (!parent) return;
    // Two rounds, the field first and then the items. Each offers the present height, so a parent
    // that does not touch itemHeight leaves it as it is.
    for (int* height : {&list.fieldHeight, &list.itemHeight}) {
        MEASUREITEMSTRUCT m;
        m.CtlType = ODT_COMBOBOX;
        m.CtlID = static_cast<UINT>(wnd->GetDlgCtrlID());
        m.itemID = height == &list.fieldHeight ? static_cast<UINT>(-1) : 0;
        CRect client;
        wnd->GetClientRect(&client);
        m.itemWidth = static_cast<UINT>(client.Width());
        m.itemHeight = static_cast<UINT>(*height);
        parent->SendMessage(WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
        // The same range as CB_SETITEMHEIGHT accepts, 1 to 255; any other answer is ignored.
        if (m.itemHeight > 0 && m.itemHeight <= 255) *height = static_cast<int>(m.itemHeight);
    }
    SyncPeer(wnd, ESync::Style);
}

LRESULT ComboProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (ListMessage(wnd, message, wParam, lParam, true, &result)) return result;
    CListData& list = ListData(wnd);
    switch (message) {
    case WM_CREATE:
        // The heights are asked for while the box is being created, so the parent or the derived
        // class has to be ready to answer WM_MEASUREITEM by then.
        if (wnd->GetStyle() & CBS_OWNERDRAWFIXED) MeasureComboItems(wnd, list);
        return NUi::DefaultClassProc(wnd, message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Notify(wnd, message == WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
        return NUi::DefaultClassProc(wnd, message, wParam, lParam);
    case CB_FINDSTRINGEXACT: {
        const int count = static_cast<int>(list.items.size());
        if (!lParam || count == 0) return CB_ERR;
        const int start = static_cast<int>(static_cast<std::intptr_t>(wParam));
        // Starts behind the given item, wraps round and tries that item last. With 4 items, start
        // 2 tries 3, 0, 1, 2, and start -1 tries 0, 1, 2, 3.
        for (int n = 1; n <= count; ++n) {
            const int i = ((start < 0 ? -1 : start) + n) % count;
            if (list.items[i].CompareNoCase(reinterpret_cast<const wchar_t*>(lParam)) == 0) return i;
        }
        return CB_ERR;
    }
    case CB_GETITEMHEIGHT: return static_cast<std::intptr_t>(wParam) == -1 ? list.fieldHeight : list.itemHeight;
    case CB_SETITEMHEIGHT:
        if (lParam <= 0 || lParam > 255) return CB_ERR;
        if (static_cast<std::intptr_t>(wParam) == -1)
            list.fieldHeight = static_cast<int>(lParam);
        else
            list.itemHeight = static_cast<int>(lParam);
        SyncPeer(wnd, ESync::Style);
        return 0;
    case CB_GETDROPPEDCONTROLRECT: {
        if (!lParam) return CB_ERR;
        // The box with its list dropped down, in screen coordinates.
        CRect r;
        wnd->GetWindowRect(&r);
        // Between 1 and 8 rows count, so an empty list still has the height of one. With the
        // default heights, 20 items give 18 + 2 + 8 * 16 = 148 pixels.
        const int shown = std::clamp(static_cast<int>(list.items.size()), 1, 8);
        // The combo kinds are numbers in the two lowest style bits, so they are masked and
        // compared rather than tested as flags. A simple box keeps its window rectangle.
        if ((wnd->GetStyle() & 0x3) != CBS_SIMPLE) r.bottom = r.top + list.fieldHeight + 2 + shown * list.itemHeight;
        *reinterpret_cast<RECT*>(lParam) = r;
        return TRUE;
    }
    // The peer shows the list; the class keeps whether it is down.
    case CB_SHOWDROPDOWN: {
        // A simple box shows its list all the time.
        const bool dropped = wParam != 0 && (wnd->GetStyle() & 0x3) != CBS_SIMPLE;
        // Only a real change reaches the peer; asking twice for the same state does nothing the
        // second time.
        if (dropped != list.dropped) {
            list.dropped = dropped;
            SyncPeer(wnd, ESync::Dropped);
        }
        return TRUE;
    }
    case CB_GETDROPPEDSTATE: return list.dropped ? TRUE : FALSE;
    case CB_GETENABLED_LV: return TRUE;
    case WM_KEYDOWN: {
        // A closed drop-down list moves its selection by the keys: a class
        // that answers the key without this default keeps it where it is.
        if ((wnd->GetStyle() & 0x3) != CBS_DROPDOWNLIST || list.dropped) break;
        const int count = static_cast<int>(list.items.size());
        // Asked by message, so a derived class that answers CB_GETCURSEL itself is respected.
        const int current = static_cast<int>(wnd->SendMessage(CB_GETCURSEL));
        int next = current;
        switch (wParam) {
        case VK_UP:
        // With nothing selected, current is -1 and this gives 0, so the up keys select the first
        // item just as the down keys do.
        case VK_LEFT: next = std::max(0, current - 1); break;
        case VK_DOWN:
        case VK_RIGHT: next = current < 0 ? 0 : std::min(count - 1, current + 1); break;
        case VK_HOME:
        case VK_PRIOR: next = 0; break;
        case VK_END:
        // Page down goes to the last item and page up to the first, not by a page.
        case VK_NEXT: next = count - 1; break;
        default: return NUi::DefaultClassProc(wnd, message, wParam, lParam);
        }
        // At either end the key changes nothing and the parent hears nothing. The count test
        // covers an empty list, where next can be 0 or -1 without an item behind it.
        if (count > 0 && next != current) {
            // The selection is stored before the notifications go out, so a parent that asks for
            // it in its handler gets the new item. CB_SETCURSEL itself is silent, hence the two
            // codes sent here.
            wnd->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(next));
            Notify(wnd, CBN_SELCHANGE);
            Notify(wnd, CBN_SELENDOK);
        }
        return 0;
    }
    default: break;
    }
    return NUi::DefaultClassProc(wnd, message, wParam, lParam);
}

LRESULT ListBoxProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (ListMessage(wnd, message, wParam, lParam, false, &result)) return result;
    CListData& list = ListData(wnd);
    switch (message) {
    case LB_GETTOPINDEX: return list.top;
    case WM_SETREDRAW:
        list.redraw = wParam != 0;
        // However many changes were held back, the peer gets one sync; when none were, it gets
        // nothing.
        if (list.redraw && list.pending) {
            list.pending = false;
            SyncPeer(wnd, ESync::Items);
        }
        return 0;
    case LB_SETTOPINDEX: {
        const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
        // Index 0 is accepted even for an empty list, so scrolling to the top never fails.
        if (index < 0 || (index > 0 && index >= static_cast<int>(list.items.size()))) return LB_ERR;
        list.top = index;
        SyncList(wnd, ESync::Selection);
        return 0;
    }
    default: break;
    }
    return NUi::DefaultClassProc(wnd, message, wParam, lParam);
}

// A check list box is a list box with check and enabled states on top: it answers four messages
// from the same CListData and leaves the rest to ListBoxProc. Changes of these states go through
// SyncList and so also wait while redraw is off.
LRESULT CheckListBoxProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CListData& list = ListData(wnd);
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    const bool valid = index >= 0 && index < static_cast<int>(list.items.size());
    switch (message) {
    case LB_GETCHECK_LV: return valid ? list.checks[index] : LB_ERR;
    case LB_GETENABLED_LV: return valid ? list.enabled[index] : LB_ERR;
    case LB_SETCHECK_LV:
        if (!valid || lParam < BST_UNCHECKED || lParam > BST_INDETERMINATE) return LB_ERR;
        list.checks[index] = static_cast<int>(lParam);
        SyncList(wnd, ESync::Check);
        return 0;
    case LB_SETENABLED_LV:
        if (!valid) return LB_ERR;
        list.enabled[index] = lParam ? 1 : 0;
        SyncList(wnd, ESync::Check);
        return 0;
    default: return ListBoxProc(wnd, message, wParam, lParam);
    }
}

// The factory given to RegisterClass: makes the C++ object for a window known only by its class
// name. T has to derive from CWnd, and the raw pointer passes to whoever calls the factory.
template <class T>
CWnd* Make() {
    return new T;
}

} // namespace

namespace NUi {

// Each entry pairs a class name with the procedure for its messages and the wrapper type for its
// windows. Procedure and wrapper have to belong together, since the wrapper's methods send only
// messages that procedure understands.
void RegisterControlClasses() {
    RegisterClass(WC_BUTTON, &ButtonProc, &Make<CButton>);
    RegisterClass(WC_STATIC, &StaticProc, &Make<CStatic>);
    RegisterClass(WC_EDIT, &EditProc, &Make<CEdit>);
    RegisterClass(WC_COMBOBOX, &ComboProc, &Make<CComboBox>);
    RegisterClass(WC_LISTBOX, &ListBoxProc, &Make<CListBox>);
    RegisterClass(WC_CHECKLISTBOX, &CheckListBoxProc, &Make<CCheckListBox>);
}

} // namespace NUi

BOOL CButton::Create(const wchar_t* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_BUTTON, caption, style, rect, parent, id);
}
// SendMessage is not const, so the const getters cast that away; the query leaves the check as it
// is.
int CButton::GetCheck() const { return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
void CButton::SetButtonStyle(UINT style, BOOL redraw) { SendMessage(BM_SETSTYLE, style, redraw); }
// The last step of owner drawing: the button's WM_PAINT sends WM_DRAWITEM to the parent, which
// hands it back here for the virtual DrawItem. FALSE for any other message leaves it to the
// parent.
BOOL CButton::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
    if (message != WM_DRAWITEM) return FALSE;
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    if (result) *result = TRUE;
    return TRUE;
}

BOOL CStatic::Create(const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_STATIC, text, style, rect, parent, id);
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_EDIT, L"", style, rect, parent, id);
}
// The third argument is ignored. Negative values keep their sign on the way, so SetSel(0, -1)
// selects the whole text.
void CEdit::SetSel(int start, int end, BOOL) {
    SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<std::intptr_t>(start)), end);
}
void CEdit::GetSel(int& start, int& end) const {
    DWORD s = 0, e = 0;
    // Uses the pointer form of the message, as the packed result would cut the offsets to 16 bits.
    const_cast<CEdit*>(this)->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}
void CEdit::SetLimitText(UINT max) { SendMessage(EM_LIMITTEXT, max); }
BOOL CEdit::SetReadOnly(BOOL readOnly) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
BOOL CEdit::GetModify() const { return static_cast<BOOL>(const_cast<CEdit*>(this)->SendMessage(EM_GETMODIFY)); }
void CEdit::SetModify(BOOL modified) { SendMessage(EM_SETMODIFY, modified ? TRUE : FALSE); }

namespace {

// Lets the const getters below send a query without a cast in each of them.
LRESULT Ask(const CWnd* wnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return const_cast<CWnd*>(wnd)->SendMessage(message, wParam, lParam);
}

// Carries -1 through the unsigned WPARAM; the procedures cast it back through intptr_t and see -1
// again.
WPARAM Index(int i) { return static_cast<WPARAM>(static_cast<std::intptr_t>(i)); }

} // namespace

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_COMBOBOX, L"", style, rect, parent, id);
}
int CComboBox::AddString(const wchar_t* text) {
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}
int CComboBox::InsertString(int index, const wchar_t* text) {
    return static_cast<int>(SendMessage(CB_INSERTSTRING, Index(index), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetCount() const { return static_cast<int>(Ask(this, CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return static_cast<int>(Ask(this, CB_GETCURSEL)); }
int CComboBox::SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, Index(index))); }
// Asks the length first, because the copying message trusts the buffer to be large enough. A bad
// index gives CB_ERR, which is negative, and so an empty text.
void CComboBox::GetLBText(int index, CString& text) const {
    const LRESULT length = Ask(this, CB_GETLBTEXTLEN, Index(index));
    if (length < 0) {
        text = CString();
        return;
    }
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    Ask(this, CB_GETLBTEXT, Index(index), reinterpret_cast<LPARAM>(buffer.data()));
    // Drops the place of the terminator, which would otherwise count as a character of the text.
    buffer.resize(static_cast<std::size_t>(length));
    text = CString(std::move(buffer));
}
int CComboBox::FindStringExact(int startAfter, const wchar_t* text) const {
    return static_cast<int>(Ask(this, CB_FINDSTRINGEXACT, Index(startAfter), reinterpret_cast<LPARAM>(text)));
}
DWORD_PTR CComboBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(Ask(this, CB_GETITEMDATA, Index(index)));
}
int CComboBox::SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(SendMessage(CB_SETITEMDATA, Index(index), static_cast<LPARAM>(data)));
}
// Index -1 means the closed field; any other index gives the one height the items share.
int CComboBox::GetItemHeight(int index) const { return static_cast<int>(Ask(this, CB_GETITEMHEIGHT, Index(index))); }
int CComboBox::SetItemHeight(int index, UINT height) {
    return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, Index(index), height));
}
void CComboBox::ShowDropDown(BOOL show) { SendMessage(CB_SHOWDROPDOWN, show ? TRUE : FALSE); }
BOOL CComboBox::GetDroppedState() const { return Ask(this, CB_GETDROPPEDSTATE) ? TRUE : FALSE; }
void CComboBox::GetDroppedControlRect(RECT* rect) const {
    Ask(this, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(rect));
}
BOOL CComboBox::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
    // TRUE stands for a request that was drawn or measured. For WM_COMPAREITEM the answer is
    // CompareItem's result, whose sign decides the place of a new item in ComparedPlace.
    LRESULT answer = TRUE;
    if (message == WM_DRAWITEM)
        DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    else if (message == WM_MEASUREITEM)
        MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    else if (message == WM_COMPAREITEM)
        answer = CompareItem(reinterpret_cast<COMPAREITEMSTRUCT*>(lParam));
    else
        return FALSE;
    if (result) *result = answer;
    return TRUE;
}

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_LISTBOX, L"", style, rect, parent, id);
}
int CListBox::AddString(const wchar_t* text) {
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}
int CListBox::InsertString(int index, const wchar_t* text) {
    return static_cast<int>(SendMessage(LB_INSERTSTRING, Index(index), reinterpret_cast<LPARAM>(text)));
}
int CListBox::DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
int CListBox::GetCount() const { return static_cast<int>(Ask(this, LB_GETCOUNT)); }
int CListBox::GetCurSel() const { return static_cast<int>(Ask(this, LB_GETCURSEL)); }
int CListBox::SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, Index(index))); }
int CListBox::GetTopIndex() const { return static_cast<int>(Ask(this, LB_GETTOPINDEX)); }
int CListBox::SetTopIndex(int index) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, Index(index))); }
// Works as CComboBox::GetLBText does, with the list box's messages: length first, then a buffer
// one character longer.
void CListBox::GetText(int index, CString& text) const {
    const LRESULT length = Ask(this, LB_GETTEXTLEN, Index(index));
    if (length < 0) {
        text = CString();
        return;
    }
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    Ask(this, LB_GETTEXT, Index(index), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(static_cast<std::size_t>(length));
    text = CString(std::move(buffer));
}
DWORD_PTR CListBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(Ask(this, LB_GETITEMDATA, Index(index)));
}
int CListBox::SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(SendMessage(LB_SETITEMDATA, Index(index), static_cast<LPARAM>(data)));
}

// A standard icon's handle is its id: no resource stands behind it.
HICON LoadIcon(HINSTANCE instance, UINT id) {
    // Only the standard icons exist here, so a module handle or an id outside the range gives
    // null.
    if (instance || id < IDI_HAND || id > IDI_ASTERISK) return nullptr;
    return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(id));
}

namespace NUi {
// The reverse of LoadIcon: a handle in the range of standard ids is the id itself. Null or any
// other handle gives 0.
UINT StandardIconId(HICON icon) {
    const auto id = reinterpret_cast<std::uintptr_t>(icon);
    return id >= IDI_HAND && id <= IDI_ASTERISK ? static_cast<UINT>(id) : 0;
}
// True for a static whose C++ class has a WM_PAINT entry in its message map, which means that
// class draws the window itself. A null pointer or a window without state gives false.
bool IsSelfPaintedStatic(CWnd* wnd) {
    CWndState* state = wnd ? FindState(wnd->m_hWnd) : nullptr;
    const CCmdTarget* target = wnd; // (the map is asked through the public base)
    return state && state->windowClass && state->windowClass->name == WC_STATIC &&
           CCmdTarget::FindMessageEntry(target->GetMessageMap(), WM_PAINT) != nullptr;
}
} // namespace NUi

BOOL CCheckListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_CHECKLISTBOX, L"", style, rect, parent, id);
}
void CCheckListBox::SetCheck(int index, int check) {
    SendMessage(LB_SETCHECK_LV, Index(index), static_cast<LPARAM>(check));
}
int CCheckListBox::GetCheck(int index) const { return static_cast<int>(Ask(this, LB_GETCHECK_LV, Index(index))); }
void CCheckListBox::Enable(int index, BOOL enabled) { SendMessage(LB_SETENABLED_LV, Index(index), enabled); }
// Compared with 1 because a bad index answers LB_ERR, which is not zero and would otherwise count
// as enabled.
BOOL CCheckListBox::IsEnabled(int index) const { return Ask(this, LB_GETENABLED_LV, Index(index)) == 1; }
