/*
 * Implements a pair of arrow buttons that step a number within a range and can show it in a
 * neighbouring window, the buddy. UpDownProc does the work on a CUpDownData record kept for each
 * window, and the CSpinButtonCtrl methods only pack their arguments into UDM_ messages for it. A
 * click goes through Step, which takes over a number typed in the buddy, asks the parent, stores
 * and shows the new position and then reports it as a scroll message. RegisterUpDownClass ties the
 * procedure and the object factory to the class name that Create uses.
 */
#include "platform/ui/updown.h"

#include "platform/ui/dc.h"
#include "platform/ui/wndstate.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using NUi::ESync;

// The state of one control. lower may be greater than upper, which reverses the arrows, so range
// checks go through Low and High. pos stays between those two.
class CUpDownData : public NUi::CClassData {
public:
    // The range a new control has: the up arrow goes toward the upper value, here downwards.
    int lower = 100;
    int upper = 0;
    int pos = 0;
    HWND buddy = nullptr;
    int pressed = 0; // +1 the up (or right) half, -1 the other, 0 none
    // A click steps once; the steps are kept for a press held down.
    std::vector<UDACCEL> accel{UDACCEL{0, 1}};
};

// Creates the record on first use, so the first message to reach the procedure already finds one.
CUpDownData& DataOf(CWnd* wnd) {
    auto* data = dynamic_cast<CUpDownData*>(NUi::GetClassData(wnd));
    if (!data) {
        NUi::SetClassData(wnd, std::make_unique<CUpDownData>());
        data = static_cast<CUpDownData*>(NUi::GetClassData(wnd));
    }
    return *data;
}

int Low(const CUpDownData& d) { return std::min(d.lower, d.upper); }
int High(const CUpDownData& d) { return std::max(d.lower, d.upper); }

// The buddy is kept as a handle and tested on each use, because it can be destroyed independently
// of this control.
CWnd* BuddyOf(const CUpDownData& d) { return d.buddy && IsWindow(d.buddy) ? CWnd::FromHandle(d.buddy) : nullptr; }

void ShowInBuddy(CWnd* wnd, const CUpDownData& d) {
    CWnd* buddy = BuddyOf(d);
    if (!buddy || !(wnd->GetStyle() & UDS_SETBUDDYINT)) return;
    buddy->SetWindowText(std::to_wstring(d.pos).c_str());
}

// The buddy's number when it is one inside the range; else false.
bool ReadBuddy(CWnd* wnd, const CUpDownData& d, int* value) {
    CWnd* buddy = BuddyOf(d);
    // Without a buddy to read, this succeeds and leaves *value alone, so callers must preset it
    // with the current position.
    if (!buddy || !(wnd->GetStyle() & UDS_SETBUDDYINT)) return true;
    CString text;
    buddy->GetWindowText(text);
    std::wstring s;
    for (wchar_t c : text.Str())
        if (c != L' ' && c != L',' && c != L'.') s += c; // digit groups as the user may type them
    wchar_t* end = nullptr;
    const long long parsed = std::wcstoll(s.c_str(), &end, 10);
    // The whole text must be a number: "12a" stops at the a and fails, as does an empty text.
    // Digits too long for long long come back as its limit, which lies outside any int range, so
    // the cast below cannot lose anything.
    if (s.empty() || !end || *end != L'\0' || parsed < Low(d) || parsed > High(d)) return false;
    *value = static_cast<int>(parsed);
    return true;
}

// Sits inside the right (or left) edge of the buddy, as high as it, and the buddy gives up the width.
void AlignToBuddy(CWnd* wnd, const CUpDownData& d) {
    const DWORD style = wnd->GetStyle();
    CWnd* buddy = BuddyOf(d);
    CWnd* parent = wnd->GetParent();
    if (!buddy || !parent || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
    CRect b, own;
    buddy->GetWindowRect(&b);
    // MoveWindow places a child in its parent's client coordinates, while GetWindowRect answers in
    // screen coordinates.
    parent->ScreenToClient(&b);
    wnd->GetWindowRect(&own);
    const int width = own.Width();
    // The borders of buddy and arrows overlap by two pixels.
    if (style & UDS_ALIGNRIGHT) {
        // With a buddy from 100 to 200 and arrows 16 wide, the arrows go to 184..200 and the buddy
        // shrinks to 100..186.
        wnd->MoveWindow(b.right - width, b.top, width, b.Height(), TRUE);
        buddy->MoveWindow(b.left, b.top, b.Width() - width + 2, b.Height(), TRUE);
    } else {
        // Here the same buddy keeps its right edge: the arrows take 100..116 and the buddy
        // 114..200.
        wnd->MoveWindow(b.left, b.top, width, b.Height(), TRUE);
        buddy->MoveWindow(b.left + width - 2, b.top, b.Width() - width + 2, b.Height(), TRUE);
    }
}

// One step in a direction (+1 the up or right arrow): the parent may refuse or change it.
void Step(CWnd* wnd, CUpDownData& d, int direction) {
    int current = d.pos;
    // A typed number becomes the starting point; text that is no valid number leaves the last
    // position in force.
    if (ReadBuddy(wnd, d, &current)) d.pos = current;
    NMUPDOWN nm;
    nm.hdr.hwndFrom = wnd->m_hWnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(wnd->GetDlgCtrlID());
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = d.pos;
    // With lower 100 and upper 0 the up arrow gives -1, so it still moves toward upper.
    nm.iDelta = d.lower <= d.upper ? direction : -direction;
    const HWND self = wnd->m_hWnd;
    CWnd* parent = wnd->GetParent();
    // A nonzero answer cancels the step. The parent may change iDelta, which is read back below; a
    // change to iPos has no effect.
    if (parent && parent->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm))) return;
    // The parent's handler may have destroyed this control, and d with it.
    if (!IsWindow(self)) return;
    // Computed in long long so that a position near the int limits plus a large delta does not
    // overflow.
    long long next = static_cast<long long>(d.pos) + nm.iDelta;
    if (next < Low(d) || next > High(d)) {
        // For a range of 0 to 100, position 98 and a delta of 5, the result is 100 without
        // UDS_WRAP and 0 with it; the excess is not carried over.
        if (!(wnd->GetStyle() & UDS_WRAP))
            next = std::clamp<long long>(next, Low(d), High(d));
        else
            next = next < Low(d) ? High(d) : Low(d);
    }
    // At the end of the range nothing changes, so neither the buddy nor the parent hears of it.
    if (next == d.pos) return;
    d.pos = static_cast<int>(next);
    ShowInBuddy(wnd, d);
    // Sent after the position is stored and shown, so a handler that asks for it gets the new one.
    // The message carries only 16 bits: 70000 arrives as 4464, and larger ranges need
    // UDM_GETPOS32.
    if (parent)
        parent->SendMessage((wnd->GetStyle() & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                            MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(d.pos)), reinterpret_cast<LPARAM>(self));
}

// The halves: up above down, or left beside right with UDS_HORZ.
CRect HalfOf(CWnd* wnd, int direction) {
    // Painting and hit testing both use these rectangles, so they agree on the border. An odd
    // pixel goes to the half after the middle: a height of 21 gives 10 above and 11 below.
    CRect r;
    wnd->GetClientRect(&r);
    if (wnd->GetStyle() & UDS_HORZ) {
        const int mid = r.left + r.Width() / 2;
        return direction > 0 ? CRect(mid, r.top, r.right, r.bottom) : CRect(r.left, r.top, mid, r.bottom);
    }
    const int mid = r.top + r.Height() / 2;
    return direction > 0 ? CRect(r.left, r.top, r.right, mid) : CRect(r.left, mid, r.right, r.bottom);
}

void PaintArrow(CDC& dc, const CRect& r, int direction, bool horizontal, bool enabled) {
    // A half of 16 by 10 gives size 3: the triangle reaches 3 pixels to each side of the centre,
    // and tip and base lie 1 pixel either way from it. The minimum of 2 keeps a visible shape in
    // tiny controls.
    const int size = std::max(2, std::min(r.Width(), r.Height()) / 3);
    const CPoint c = r.CenterPoint();
    POINT points[3];
    if (horizontal) {
        const int tip = c.x + (direction > 0 ? size / 2 : -size / 2);
        const int base = c.x - (direction > 0 ? size / 2 : -size / 2);
        points[0] = {tip, c.y};
        points[1] = {base, c.y - size};
        points[2] = {base, c.y + size};
    } else {
        // y grows downwards, so the up arrow's tip is subtracted from the centre.
        const int tip = c.y - (direction > 0 ? size / 2 : -size / 2);
        const int base = c.y + (direction > 0 ? size / 2 : -size / 2);
        points[0] = {c.x, tip};
        points[1] = {c.x - size, base};
        points[2] = {c.x + size, base};
    }
    const COLORREF color = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    CBrush brush(color);
    CPen pen(PS_SOLID, 1, color);
    CBrush* oldBrush = dc.SelectObject(&brush);
    CPen* oldPen = dc.SelectObject(&pen);
    dc.Polygon(points, 3);
    // The old objects go back in before brush and pen are destroyed, since a GDI object must not
    // be deleted while selected.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}

void Paint(CWnd* wnd, const CUpDownData& d) {
    CPaintDC dc(wnd);
    CRect client;
    wnd->GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    const bool enabled = wnd->IsWindowEnabled() != FALSE;
    for (int direction : {+1, -1}) {
        CRect half = HalfOf(wnd, direction);
        DrawEdge(&dc, &half, d.pressed == direction ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        PaintArrow(dc, half, direction, (wnd->GetStyle() & UDS_HORZ) != 0, enabled);
    }
}

LRESULT UpDownProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CUpDownData& d = DataOf(wnd);
    switch (message) {
    case WM_CREATE:
        if (wnd->GetStyle() & UDS_AUTOBUDDY) {
            // The automatic buddy is the sibling just before this control in the window order, so
            // it must exist before the arrows are created.
            CWnd* previous = wnd->GetWindow(GW_HWNDPREV);
            d.buddy = previous ? previous->m_hWnd : nullptr;
            AlignToBuddy(wnd, d);
        }
        return 0;
    case UDM_SETRANGE:
        // The low word is upper and the high word lower, both signed; UDM_GETRANGE packs them the
        // same way.
        d.upper = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        d.lower = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)));
        d.pos = std::clamp(d.pos, Low(d), High(d));
        return 0;
    case UDM_SETRANGE32:
        d.lower = static_cast<int>(static_cast<std::intptr_t>(wParam));
        d.upper = static_cast<int>(lParam);
        d.pos = std::clamp(d.pos, Low(d), High(d));
        return 0;
    case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(d.upper), static_cast<WORD>(d.lower));
    case UDM_GETRANGE32:
        if (wParam) *reinterpret_cast<int*>(wParam) = d.lower;
        if (lParam) *reinterpret_cast<int*>(lParam) = d.upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        const int previous = d.pos;
        const int wanted = message == UDM_SETPOS ? static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)))
                                                 : static_cast<int>(lParam);
        d.pos = std::clamp(wanted, Low(d), High(d));
        ShowInBuddy(wnd, d);
        return previous;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
        int value = d.pos;
        const bool valid = ReadBuddy(wnd, d, &value);
        // Asking for the position also stores a valid typed number. Otherwise the last position is
        // returned along with an error mark: the high word for UDM_GETPOS, the BOOL behind lParam
        // for UDM_GETPOS32.
        if (valid) d.pos = value;
        if (message == UDM_GETPOS32) {
            if (lParam) *reinterpret_cast<BOOL*>(lParam) = valid ? FALSE : TRUE;
            return d.pos;
        }
        return MAKELONG(static_cast<WORD>(d.pos), valid ? 0 : 1);
    }
    case UDM_SETBUDDY: {
        const HWND previous = d.buddy;
        d.buddy = reinterpret_cast<HWND>(wParam);
        AlignToBuddy(wnd, d);
        return reinterpret_cast<LRESULT>(previous);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(d.buddy);
    case UDM_SETACCEL: {
        const auto* entries = reinterpret_cast<const UDACCEL*>(lParam);
        if (!entries || wParam == 0) return FALSE;
        // The entries are copied, so the caller's array may go afterwards.
        d.accel.assign(entries, entries + wParam);
        return TRUE;
    }
    case UDM_GETACCEL: {
        auto* entries = reinterpret_cast<UDACCEL*>(lParam);
        // Copies no more than the caller has room for but returns the full count, so a null array
        // can be used to ask for the size.
        for (std::size_t i = 0; entries && i < wParam && i < d.accel.size(); ++i) entries[i] = d.accel[i];
        return static_cast<LRESULT>(d.accel.size());
    }
    case WM_LBUTTONDOWN: {
        const CPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        const int direction = HalfOf(wnd, +1).PtInRect(at) ? +1 : -1;
        d.pressed = direction;
        wnd->Invalidate(FALSE);
        // Step comes last because its messages may destroy the control; nothing touches d after
        // it.
        Step(wnd, d, direction);
        return 0;
    }
    case WM_LBUTTONUP:
        if (d.pressed) {
            d.pressed = 0;
            wnd->Invalidate(FALSE);
        }
        return 0;
    case WM_PAINT: Paint(wnd, d); return 0;
    // Paint fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return TRUE;
    default: return NUi::DefaultClassProc(wnd, message, wParam, lParam);
    }
}

CWnd* MakeSpin() { return new CSpinButtonCtrl; }

} // namespace

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(UPDOWN_CLASS, nullptr, style, rect, parent, id);
}

void CSpinButtonCtrl::SetRange(short lower, short upper) {
    SendMessage(UDM_SETRANGE, 0, MAKELONG(static_cast<WORD>(upper), static_cast<WORD>(lower)));
}

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
    SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(static_cast<std::intptr_t>(lower)), static_cast<LPARAM>(upper));
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
    const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                                                    reinterpret_cast<LPARAM>(&upper));
}

// Only the low 16 bits travel, so positions outside -32768..32767 need SetPos32. Returns the
// position before the change.
int CSpinButtonCtrl::SetPos(int pos) {
    return static_cast<int>(SendMessage(UDM_SETPOS, 0, MAKELONG(static_cast<WORD>(pos), 0)));
}

int CSpinButtonCtrl::SetPos32(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }

// The result is the packed answer: position in the low word, 1 in the high word when the buddy's
// text is not valid. A position of -5 therefore reads as 65531 until the low word is cast to
// short.
int CSpinButtonCtrl::GetPos() const {
    return static_cast<int>(const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETPOS));
}

int CSpinButtonCtrl::GetPos32(BOOL* error) const {
    return static_cast<int>(
        const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
    const auto previous =
        reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr)));
    // The former buddy may be gone by now, in which case the answer is null.
    return previous && IsWindow(previous) ? CWnd::FromHandle(previous) : nullptr;
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
    const auto buddy = reinterpret_cast<HWND>(const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETBUDDY));
    return buddy && IsWindow(buddy) ? CWnd::FromHandle(buddy) : nullptr;
}

// A negative count becomes 0, which the procedure refuses with FALSE; cast directly, it would turn
// into a huge unsigned count.
BOOL CSpinButtonCtrl::SetAccel(int count, const UDACCEL* accel) {
    return static_cast<BOOL>(
        SendMessage(UDM_SETACCEL, static_cast<WPARAM>(std::max(count, 0)), reinterpret_cast<LPARAM>(accel)));
}

UINT CSpinButtonCtrl::GetAccel(int count, UDACCEL* accel) const {
    return static_cast<UINT>(const_cast<CSpinButtonCtrl*>(this)->SendMessage(
        UDM_GETACCEL, static_cast<WPARAM>(std::max(count, 0)), reinterpret_cast<LPARAM>(accel)));
}

namespace NUi {
void RegisterUpDownClass() { RegisterClass(UPDOWN_CLASS, &UpDownProc, &MakeSpin); }
} // namespace NUi
