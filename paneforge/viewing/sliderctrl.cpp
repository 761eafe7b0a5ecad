/*
 * Adds a mark per position to the system trackbar and replaces its mouse handling. The range
 * messages are caught so that the marks, stored by offset from the range minimum, follow a change
 * of range. A press fixes the drag mode until the button is released; ExactValueAt turns each
 * mouse point into a value, which is snapped to a mark for the thumb but merely rounded for the
 * selection, and the parent is told of the change. Painting lets the control draw itself first and
 * then corrects the selection according to the marks.
 */
#include "paneforge/viewing/sliderctrl.h"

#include "platform/ui/dc.h"
#include "platform/ui/input.h"
#include "widgetry/wndutils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

BEGIN_MESSAGE_MAP(CUISliderCtrl, CSliderCtrl)
ON_MESSAGE(TBM_SETRANGE, OnSetRange)
ON_MESSAGE(TBM_SETRANGEMIN, OnSetRangeMin)
ON_MESSAGE(TBM_SETRANGEMAX, OnSetRangeMax)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

// The range of a new trackbar: 0 to 100.
CUISliderCtrl::CUISliderCtrl() : m_marks(101, false) {}

void CUISliderCtrl::SetMark(int position, bool marked) {
    // Without a window there is no range to ask for, so the position itself is the index, which
    // fits the initial minimum of 0.
    const int index = m_hWnd ? position - GetRangeMin() : position;
    if (index < 0 || index >= GetMarkCount()) return;
    m_marks[static_cast<std::size_t>(index)] = marked;
    if (m_hWnd) Invalidate(FALSE);
}

bool CUISliderCtrl::IsMarked(int position) const {
    const int index = m_hWnd ? position - GetRangeMin() : position;
    return index >= 0 && index < GetMarkCount() && m_marks[static_cast<std::size_t>(index)];
}

// ---- range ---------------------------------------------------------------------------

void CUISliderCtrl::FollowRange(int min, int max) {
    // The old limits are read back from the control, so this must run before Default() applies the
    // new ones. Going from 0..100 to 10..50 drops 10 marks in front and 50 at the end; 41 remain,
    // and the mark of position 20 moves from index 20 to 10.
    const int oldMin = GetRangeMin();
    const int oldMax = GetRangeMax();
    // Marks of positions that stay keep their values.
    if (min < oldMin)
        m_marks.insert(m_marks.begin(), static_cast<std::size_t>(oldMin - min), false);
    else
        m_marks.erase(m_marks.begin(), m_marks.begin() + std::min<std::ptrdiff_t>(min - oldMin, GetMarkCount()));
    if (max > oldMax)
        m_marks.insert(m_marks.end(), static_cast<std::size_t>(max - oldMax), false);
    else
        m_marks.erase(m_marks.end() - std::min<std::ptrdiff_t>(oldMax - max, GetMarkCount()), m_marks.end());
}

LRESULT CUISliderCtrl::OnSetRange(WPARAM, LPARAM lParam) {
    // The message packs the minimum into the low word and the maximum into the high word; the
    // casts to short keep negative limits negative.
    FollowRange(static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam))));
    return Default();
}

LRESULT CUISliderCtrl::OnSetRangeMin(WPARAM, LPARAM lParam) {
    FollowRange(static_cast<int>(lParam), GetRangeMax());
    return Default();
}

LRESULT CUISliderCtrl::OnSetRangeMax(WPARAM, LPARAM lParam) {
    FollowRange(GetRangeMin(), static_cast<int>(lParam));
    return Default();
}

// ---- position under the mouse ----------------------------------------------------------

double CUISliderCtrl::ExactValueAt(CPoint point) const {
    CRect channel;
    GetChannelRect(&channel);
    channel.DeflateRect(2, 2);
    const int coordinate = (GetStyle() & TBS_VERT) ? point.y : point.x;
    // The control reports its channel as if it were horizontal, even when vertical, so left and
    // right are the ends along the slider in both cases and are compared with y here.
    const int offset = coordinate - channel.left;
    const int width = channel.right - channel.left;
    const int min = GetRangeMin();
    const int max = GetRangeMax();
    if (width == 0 || offset <= 0) return min;
    if (offset >= width) return max;
    // With 200 pixels for the range 0..50, offset 50 gives 12.5, which PositionAt rounds up to 13.
    return min + static_cast<double>(max - min) * offset / width;
}

int CUISliderCtrl::PositionAt(CPoint point) const { return static_cast<int>(std::floor(ExactValueAt(point) + 0.5)); }

bool CUISliderCtrl::SnappedPositionAt(CPoint point, int* position) const {
    const double exact = ExactValueAt(point);
    const int rounded = static_cast<int>(std::floor(exact + 0.5));
    const int min = GetRangeMin();
    const int index = rounded - min;
    const int count = GetMarkCount();
    auto marked = [&](int i) { return i >= 0 && i < count && m_marks[static_cast<std::size_t>(i)]; };
    if (marked(index)) {
        *position = rounded;
        return true;
    }
    // Widens the search by one position on both sides per step, far enough to reach the more
    // distant end; marked() rejects indexes that run past the nearer one.
    for (int d = 1; d <= std::max(index, count - index); ++d) {
        const bool before = marked(index - d);
        const bool after = marked(index + d);
        // Two marks at the same distance: the side towards which the pointer lies wins. At 12.5,
        // rounded to 13, marks on 12 and 14 give 12; at 12.4, rounded to 12, marks on 11 and 13
        // give 13.
        if (before && after) {
            *position = min + (rounded > exact ? index - d : index + d);
            return true;
        }
        if (before || after) {
            *position = min + (before ? index - d : index + d);
            return true;
        }
    }
    // The output is left untouched here, so callers must test the result first.
    return false;
}

// ---- mouse ------------------------------------------------------------------------------

void CUISliderCtrl::NotifyParent(int code, int position) {
    // Sent rather than posted, so the parent has dealt with the change before the drag goes on.
    // The position travels in 16 bits.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(position)),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

void CUISliderCtrl::MoveThumb(CPoint point) {
    int position = 0;
    if (!SnappedPositionAt(point, &position)) return;
    // Setting the position by message does not notify the parent, hence the explicit call after
    // it; by then the control already holds the new position.
    SendMessage(TBM_SETPOS, TRUE, position);
    NotifyParent(SB_THUMBPOSITION, position);
}

void CUISliderCtrl::MoveSelection(CPoint point) {
    int start = 0, end = 0;
    GetSelection(start, end);
    // The moved end stops at the other one: a selection that ended before
    // it started would become a cine range running backwards.
    const int position = PositionAt(point);
    // With 10..30 selected, dragging the start to 45 gives 30..30.
    if (m_dragMode == dragSelStart)
        start = std::min(position, end);
    else
        end = std::max(position, start);
    SetSelection(start, end);
    Invalidate(FALSE);
    // No position is passed; the parent has to read the selection from the control.
    NotifyParent(SB_SELECTIONCHANGED, 0);
}

void CUISliderCtrl::OnLButtonDown(UINT, CPoint point) {
    // Captured first: the parent may activate windows while it follows the move.
    SetCapture();
    CRect thumb;
    GetThumbRect(&thumb);
    if (thumb.PtInRect(point)) {
        m_dragMode = dragThumb;
        MoveThumb(point);
    } else {
        const bool vertical = (GetStyle() & TBS_VERT) != 0;
        const int coordinate = vertical ? point.y : point.x;
        // The side of the thumb decides which end moves: with the thumb starting at 80, a press at
        // 60 takes the start. Later moves keep that end even if the pointer crosses the thumb.
        m_dragMode = coordinate < (vertical ? thumb.top : thumb.left) ? dragSelStart : dragSelEnd;
        MoveSelection(point);
    }
}

void CUISliderCtrl::OnMouseMove(UINT flags, CPoint point) {
    if (!(flags & MK_LBUTTON)) return;
    if (m_dragMode == dragThumb)
        MoveThumb(point);
    else if (m_dragMode == dragSelStart || m_dragMode == dragSelEnd)
        MoveSelection(point);
}

void CUISliderCtrl::OnLButtonUp(UINT, CPoint) {
    // Cleared before the parent is notified, so that GetDragMode already reports the end of the
    // drag to it.
    m_dragMode = dragNone;
    ReleaseCapture();
    NotifyParent(SB_ENDSCROLL, 0);
}

// ---- painting -----------------------------------------------------------------------------

void CUISliderCtrl::OnPaint() {
    // The default painting also validates the window, so the additions below go through a client
    // DC instead of a paint DC.
    Default();
    CClientDC dc(this);
    CPen pen(PS_SOLID, 1, NUIWndUtils::GetSkinSysColor(COLOR_HIGHLIGHT));
    CPen* oldPen = dc.SelectObject(&pen);
    const bool vertical = (GetStyle() & TBS_VERT) != 0;
    CRect channel;
    GetChannelRect(&channel);
    channel.DeflateRect(5, 3);
    CRect thumb;
    GetThumbRect(&thumb);
    const int thumbFrom = vertical ? thumb.top : thumb.left;
    const int thumbTo = vertical ? thumb.bottom : thumb.right;
    const int min = GetRangeMin();
    const int max = GetRangeMax();
    // The tick of a position; the channel's ends stand for the first and last.
    auto tick = [&](int position) {
        // Tick indexes leave out the first position: with minimum 0, position 1 is tick 0.
        const int at = position > min && position < max ? GetTicPos(position - min - 1) : -1;
        if (at >= 0) return at;
        return position <= min ? channel.left : channel.right;
    };
    // Along and across the slider into client coordinates.
    auto fill = [&](int from, int to) {
        const CRect r = vertical ? CRect(channel.top, from, channel.bottom, to) : CRect(from, channel.top, to, channel.bottom);
        if (!r.IsRectEmpty()) dc.FillSolidRect(&r, RGB(255, 255, 255));
    };
    int start = 0, end = 0;
    GetSelection(start, end);
    start = std::max(start, min);
    end = std::min(end, max);
    int firstMarked = -1, lastMarked = -1;
    for (int p = start; p <= end; ++p) {
        if (IsMarked(p)) {
            if (firstMarked < 0) firstMarked = p;
            lastMarked = p;
        }
        // A stretch between two marked neighbours keeps the selection colour and the others are
        // painted white: with 2..6 selected and 3, 4, 5 marked, only 2-3 and 5-6 turn white.
        if (p == end || (IsMarked(p) && IsMarked(p + 1))) continue;
        const int from = tick(p);
        const int to = tick(p + 1);
        // The thumb stays as the default painting drew it.
        fill(from, std::min(to, thumbFrom));
        fill(std::max(from, thumbTo), to);
    }
    for (int p : {firstMarked, lastMarked}) {
        if (p < 0) continue;
        const int at = tick(p);
        // A line that would fall on the thumb is left out.
        if (at >= thumbFrom && at < thumbTo) continue;
        if (vertical) {
            dc.MoveTo(channel.top, at);
            dc.LineTo(channel.bottom, at);
        } else {
            dc.MoveTo(at, channel.top);
            dc.LineTo(at, channel.bottom);
        }
    }
    // The pen is destroyed before the DC, being declared after it, and so must not stay selected.
    dc.SelectObject(oldPen);
}
