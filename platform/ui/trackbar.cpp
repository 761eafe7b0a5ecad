/*
 * Implements the trackbar: its state, geometry, painting and mouse handling, with CSliderCtrl as a
 * thin layer of messages over it. TrackbarProc receives each message and works on the
 * CTrackbarData attached to the window. Geometry is computed along and across the slider, as if it
 * were horizontal, and Oriented swaps the axes for a vertical one. PixelOf and PositionAt convert
 * between positions and coordinates and must stay inverse to each other, since painting uses the
 * first and dragging the second. User moves are stored before the parent is notified, so it can
 * read the new position while handling the message.
 */
#include "platform/ui/trackbar.h"

#include "platform/ui/dc.h"
#include "platform/ui/wndstate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

// The trackbar's own helpers, in a namespace of their own so that a unity
// batch with the other controls sees no clash.
namespace NTrackbarProc {

// Across the slider: the thumb's thickness, and the strip of ticks beside it.
constexpr int kThumbThickness = 20;
// Odd, so the thumb has a true centre pixel with 5 pixels on either side.
constexpr int kThumbLength = 11;
// Holds the longest tick (4 pixels) and its gap of 2 to the thumb, which leaves 2 at the edge.
constexpr int kTickStrip = 8;
// Along the slider: the channel leaves this much at either end.
constexpr int kChannelMargin = 8;

// State of one slider. SetRange keeps min <= max and pos within them; the selection is stored as
// given and clamped by PixelOf when drawn. The page size does not follow the range when that
// changes.
class CTrackbarData : public NUi::CClassData {
public:
    int min = 0;
    int max = 100;
    int pos = 0;
    int selStart = 0;
    int selEnd = 0;
    int pageSize = 20;
    int lineSize = 1;
    bool dragging = false;
};

// Creates the state with its defaults on first use, and also replaces class data of another type.
CTrackbarData& DataOf(CWnd* wnd) {
    auto* data = dynamic_cast<CTrackbarData*>(NUi::GetClassData(wnd));
    if (!data) {
        NUi::SetClassData(wnd, std::make_unique<CTrackbarData>());
        data = static_cast<CTrackbarData*>(NUi::GetClassData(wnd));
    }
    return *data;
}

bool IsVertical(CWnd* wnd) { return (wnd->GetStyle() & TBS_VERT) != 0; }

// Where the thumb starts across the slider: after the ticks when they stand
// before it (TBS_LEFT, TBS_TOP or both sides).
int ThumbAcross(CWnd* wnd) { return (wnd->GetStyle() & (TBS_LEFT | TBS_BOTH)) ? kTickStrip : 4; }

// The channel as if horizontal: left and right along, top and bottom across.
CRect ChannelAlong(CWnd* wnd) {
    CRect client;
    wnd->GetClientRect(&client);
    const int length = IsVertical(wnd) ? client.Height() : client.Width();
    const int thickness = (wnd->GetStyle() & TBS_ENABLESELRANGE) ? 12 : 4;
    // Centres the channel under the thumb. Without ticks before it, the middle is 4 + 10 = 14, so
    // the channel spans 12 to 16, or 8 to 20 when it is widened for a selection.
    const int middle = ThumbAcross(wnd) + kThumbThickness / 2;
    // The max keeps the rectangle from turning inside out when the slider is shorter than its two
    // margins.
    return CRect(kChannelMargin, middle - thickness / 2, std::max(kChannelMargin, length - kChannelMargin),
                 middle + thickness - thickness / 2);
}

// The coordinate along the slider of a position: the channel less 2 pixels
// at either end spans the range.
int PixelOf(CWnd* wnd, const CTrackbarData& d, int position) {
    const CRect channel = ChannelAlong(wnd);
    const int first = channel.left + 2;
    const int width = std::max(0, channel.Width() - 4);
    if (d.max <= d.min) return first;
    // Widened to 64 bits because range times width can exceed an int. For a slider 200 long the
    // channel is 8 to 192, so first is 10 and width 180; position 33 of 0..100 gives 5940, plus 50
    // for rounding, divided by 100 = 59, hence pixel 69.
    const long long offset = static_cast<long long>(std::clamp(position, d.min, d.max) - d.min) * width;
    return first + static_cast<int>((offset + (d.max - d.min) / 2) / (d.max - d.min));
}

// Reverses PixelOf: with the same slider, pixel 69 gives 100 * 59 / 180 = 32.8, which rounds to
// 33. Coordinates beyond the channel clamp to the ends, so a drag may leave the window. Without
// usable width or range the answer is the minimum.
int PositionAt(CWnd* wnd, const CTrackbarData& d, int coordinate) {
    const CRect channel = ChannelAlong(wnd);
    const int first = channel.left + 2;
    const int width = channel.Width() - 4;
    if (width <= 0 || d.max <= d.min) return d.min;
    const double value = d.min + static_cast<double>(d.max - d.min) * (coordinate - first) / width;
    // floor(value + 0.5) rounds negative positions properly too: -2.6 becomes -3, where a plain
    // cast after adding 0.5 would give -2.
    return std::clamp(static_cast<int>(std::floor(value + 0.5)), d.min, d.max);
}

// A rectangle given along and across, in client coordinates.
CRect Oriented(CWnd* wnd, int alongFrom, int alongTo, int acrossFrom, int acrossTo) {
    return IsVertical(wnd) ? CRect(acrossFrom, alongFrom, acrossTo, alongTo) : CRect(alongFrom, acrossFrom, alongTo, acrossTo);
}

CRect ChannelClient(CWnd* wnd) {
    const CRect c = ChannelAlong(wnd);
    return Oriented(wnd, c.left, c.right, c.top, c.bottom);
}

// The thumb is centred on its position's pixel: centre 100 gives 95 to 106, the right edge being
// exclusive.
CRect ThumbRect(CWnd* wnd, const CTrackbarData& d) {
    const int centre = PixelOf(wnd, d, d.pos);
    const int across = ThumbAcross(wnd);
    return Oriented(wnd, centre - kThumbLength / 2, centre + kThumbLength - kThumbLength / 2, across,
                    across + kThumbThickness);
}

// A tick between the first and the last position.
int TickPos(CWnd* wnd, const CTrackbarData& d, int index) {
    // Index 0 is the position after the minimum, and both ends are left out: a range of 0..10 has
    // indexes 0 to 8. The -1 also ends the tick loop in Paint, which works because real
    // coordinates start at 10.
    if ((wnd->GetStyle() & TBS_NOTICKS) || index < 0 || index > d.max - d.min - 2) return -1;
    return PixelOf(wnd, d, d.min + 1 + index);
}

// Sends the scroll message with the slider's handle in lParam, which tells the parent which
// control moved. The position is cut to 16 bits, so 70000 arrives as 4464; TBM_GETPOS gives the
// full value.
void Notify(CWnd* wnd, int code, int position) {
    CWnd* parent = wnd->GetParent();
    if (!parent) return;
    parent->SendMessage(IsVertical(wnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(position)),
                        reinterpret_cast<LPARAM>(wnd->m_hWnd));
}

void Redraw(CWnd* wnd, WPARAM redraw) {
    if (redraw) wnd->Invalidate(FALSE);
}

// Draws from back to front: background, ticks, channel, selection, thumb. The thumb comes last
// because it covers part of the channel and selection.
void Paint(CWnd* wnd, const CTrackbarData& d) {
    CPaintDC dc(wnd);
    CRect client;
    wnd->GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    const DWORD style = wnd->GetStyle();
    // Ticks: one per position with TBS_AUTOTICKS, else at both ends.
    if (!(style & TBS_NOTICKS)) {
        CPen pen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
        CPen* old = dc.SelectObject(&pen);
        const int across = ThumbAcross(wnd);
        auto tick = [&](int at, bool end) {
            const int length = end ? 4 : 3;
            auto line = [&](int from) {
                // Just the left and top of this rectangle are used, as the starting point; LineTo
                // leaves out its end pixel, so the line is exactly length pixels long.
                const CRect r = Oriented(wnd, at, at + 1, from, from + length);
                dc.MoveTo(r.left, r.top);
                if (IsVertical(wnd))
                    dc.LineTo(r.left + length, r.top);
                else
                    dc.LineTo(r.left, r.top + length);
            };
            // Subtracting the length makes long and short ticks end at the same distance from the
            // thumb.
            if (style & (TBS_LEFT | TBS_BOTH)) line(across - 2 - length);
            if (!(style & TBS_LEFT) || (style & TBS_BOTH)) line(across + kThumbThickness + 2);
        };
        tick(PixelOf(wnd, d, d.min), true);
        tick(PixelOf(wnd, d, d.max), true);
        if (style & TBS_AUTOTICKS)
            for (int i = 0; TickPos(wnd, d, i) >= 0; ++i) tick(TickPos(wnd, d, i), false);
        // The old pen must be selected back before the local pen is destroyed at the end of this
        // block.
        dc.SelectObject(old);
    }
    CRect channel = ChannelClient(wnd);
    dc.FillSolidRect(&channel, GetSysColor(COLOR_WINDOW));
    DrawEdge(&dc, &channel, EDGE_SUNKEN, BF_RECT);
    if ((style & TBS_ENABLESELRANGE) && d.selEnd > d.selStart) {
        const CRect along = ChannelAlong(wnd);
        // The inset of 2 keeps the sunken edge visible, and the + 1 includes the pixel of the end
        // position.
        CRect sel = Oriented(wnd, PixelOf(wnd, d, d.selStart), PixelOf(wnd, d, d.selEnd) + 1, along.top + 2, along.bottom - 2);
        dc.FillSolidRect(&sel, GetSysColor(COLOR_HIGHLIGHT));
    }
    CRect thumb = ThumbRect(wnd, d);
    dc.FillSolidRect(&thumb, GetSysColor(COLOR_BTNFACE));
    DrawEdge(&dc, &thumb, EDGE_RAISED, BF_RECT);
}

// Used for mouse moves: clamps, and repaints when the position really changes. TBM_SETPOS instead
// leaves repainting to its wParam.
void SetPos(CWnd* wnd, CTrackbarData& d, int position) {
    position = std::clamp(position, d.min, std::max(d.min, d.max));
    if (position == d.pos) return;
    d.pos = position;
    wnd->Invalidate(FALSE);
}

void SetRange(CTrackbarData& d, int min, int max) {
    d.min = min;
    d.max = std::max(min, max);
    d.pos = std::clamp(d.pos, d.min, d.max);
}

LRESULT TrackbarProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CTrackbarData& d = DataOf(wnd);
    // The casts to short restore the sign of packed values: -5 travels as 0xFFFB and comes back as
    // -5.
    const auto low = [&] { return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam))); };
    const auto high = [&] { return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam))); };
    switch (message) {
    case TBM_GETPOS: return d.pos;
    case TBM_GETRANGEMIN: return d.min;
    case TBM_GETRANGEMAX: return d.max;
    case TBM_SETPOS:
        d.pos = std::clamp(static_cast<int>(lParam), d.min, d.max);
        Redraw(wnd, wParam);
        return 0;
    case TBM_SETRANGE:
        SetRange(d, low(), high());
        Redraw(wnd, wParam);
        return 0;
    case TBM_SETRANGEMIN:
        SetRange(d, static_cast<int>(lParam), d.max);
        Redraw(wnd, wParam);
        return 0;
    case TBM_SETRANGEMAX:
        SetRange(d, d.min, static_cast<int>(lParam));
        Redraw(wnd, wParam);
        return 0;
    case TBM_SETSEL:
        d.selStart = low();
        d.selEnd = high();
        Redraw(wnd, wParam);
        return 0;
    case TBM_SETSELSTART:
        d.selStart = static_cast<int>(lParam);
        Redraw(wnd, wParam);
        return 0;
    case TBM_SETSELEND:
        d.selEnd = static_cast<int>(lParam);
        Redraw(wnd, wParam);
        return 0;
    case TBM_GETSELSTART: return d.selStart;
    case TBM_GETSELEND: return d.selEnd;
    case TBM_CLEARSEL:
        d.selStart = d.selEnd = 0;
        Redraw(wnd, wParam);
        return 0;
    case TBM_GETTICPOS: return TickPos(wnd, d, static_cast<int>(wParam));
    case TBM_GETNUMTICS:
        if (wnd->GetStyle() & TBS_NOTICKS) return 0;
        // Counts the two end ticks, unlike TBM_GETTICPOS: a range of 0..10 gives 11 here.
        return (wnd->GetStyle() & TBS_AUTOTICKS) ? d.max - d.min + 1 : 2;
    case TBM_SETPAGESIZE: return std::exchange(d.pageSize, static_cast<int>(lParam));
    case TBM_GETPAGESIZE: return d.pageSize;
    case TBM_SETLINESIZE: return std::exchange(d.lineSize, static_cast<int>(lParam));
    case TBM_GETLINESIZE: return d.lineSize;
    case TBM_GETTHUMBRECT:
        if (lParam) *reinterpret_cast<RECT*>(lParam) = ThumbRect(wnd, d);
        return 0;
    case TBM_GETCHANNELRECT:
        if (lParam) *reinterpret_cast<RECT*>(lParam) = ChannelAlong(wnd);
        return 0;
    case WM_LBUTTONDOWN: {
        const CPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // Capture keeps moves and the release coming to the slider when the pointer leaves it
        // during a drag.
        wnd->SetCapture();
        if (ThumbRect(wnd, d).PtInRect(at)) {
            d.dragging = true;
            return 0;
        }
        // A click beside the thumb moves it by a page toward the click.
        const int coordinate = IsVertical(wnd) ? at.y : at.x;
        const bool before = coordinate < PixelOf(wnd, d, d.pos);
        // With a page of 20, a click before the thumb at 50 moves it to 30; at 10 it stops at the
        // minimum of 0. The parent is notified even when the position did not change.
        SetPos(wnd, d, d.pos + (before ? -d.pageSize : d.pageSize));
        Notify(wnd, before ? SB_PAGEUP : SB_PAGEDOWN, 0);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (d.dragging) {
            const CPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            // The thumb's centre follows the pointer, wherever on the thumb it was grabbed.
            SetPos(wnd, d, PositionAt(wnd, d, IsVertical(wnd) ? at.y : at.x));
            Notify(wnd, SB_THUMBTRACK, d.pos);
        }
        return 0;
    case WM_LBUTTONUP:
        if (CWnd::GetCapture() == wnd) ReleaseCapture();
        if (d.dragging) {
            // Cleared before notifying, so a move handled while the parent responds no longer
            // drags. SB_ENDSCROLL follows last, after page clicks as well.
            d.dragging = false;
            Notify(wnd, SB_THUMBPOSITION, d.pos);
        }
        Notify(wnd, SB_ENDSCROLL, 0);
        return 0;
    case WM_PAINT: Paint(wnd, d); return 0;
    // Claims the background is erased, since Paint fills the whole client area itself; erasing
    // first would add flicker.
    case WM_ERASEBKGND: return TRUE;
    default: return NUi::DefaultClassProc(wnd, message, wParam, lParam);
    }
}

// Factory handed over with the class registration; the caller takes over the new object.
CWnd* MakeSlider() { return new CSliderCtrl; }

} // namespace NTrackbarProc

// Registers nothing itself: TRACKBAR_CLASS is tied to its procedure by RegisterTrackbarClass.
BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(TRACKBAR_CLASS, nullptr, style, rect, parent, id);
}

// The const_cast in this and the other getters is there because SendMessage is not const; their
// messages just read the state.
int CSliderCtrl::GetRangeMin() const { return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETRANGEMIN)); }
int CSliderCtrl::GetRangeMax() const { return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETRANGEMAX)); }

void CSliderCtrl::GetRange(int& min, int& max) const {
    min = GetRangeMin();
    max = GetRangeMax();
}

// Both limits travel in 16 bits, so they must fit -32768..32767; wider ranges need SetRangeMin and
// SetRangeMax, which pass a full int.
void CSliderCtrl::SetRange(int min, int max, BOOL redraw) {
    SendMessage(TBM_SETRANGE, static_cast<WPARAM>(redraw), MAKELPARAM(static_cast<WORD>(min), static_cast<WORD>(max)));
}

void CSliderCtrl::SetRangeMin(int min, BOOL redraw) { SendMessage(TBM_SETRANGEMIN, static_cast<WPARAM>(redraw), min); }
void CSliderCtrl::SetRangeMax(int max, BOOL redraw) { SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), max); }
int CSliderCtrl::GetPos() const { return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETPOS)); }
void CSliderCtrl::SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }

void CSliderCtrl::GetSelection(int& start, int& end) const {
    start = static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETSELSTART));
    end = static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETSELEND));
}

// Has the same 16-bit limits as SetRange and asks for no redraw, so the caller must invalidate the
// slider to show the new selection.
void CSliderCtrl::SetSelection(int start, int end) {
    SendMessage(TBM_SETSEL, FALSE, MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end)));
}

void CSliderCtrl::ClearSel(BOOL redraw) { SendMessage(TBM_CLEARSEL, static_cast<WPARAM>(redraw)); }

void CSliderCtrl::GetChannelRect(RECT* rect) const {
    const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(rect));
}

void CSliderCtrl::GetThumbRect(RECT* rect) const {
    const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(rect));
}

int CSliderCtrl::GetTicPos(int index) const {
    return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETTICPOS, static_cast<WPARAM>(index)));
}

UINT CSliderCtrl::GetNumTics() const { return static_cast<UINT>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETNUMTICS)); }
int CSliderCtrl::SetPageSize(int size) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
int CSliderCtrl::SetLineSize(int size) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size)); }

namespace NUi {
void RegisterTrackbarClass() { RegisterClass(TRACKBAR_CLASS, &NTrackbarProc::TrackbarProc, &NTrackbarProc::MakeSlider); }
} // namespace NUi
