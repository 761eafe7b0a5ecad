/*
 * Shows a value range as a block on a scale and lets the mouse change it. Painting and hit testing
 * take the block from the same geometry methods, so what is seen is what can be grabbed. A press
 * picks the drag mode and announces a start, each move turns pixels into a value change and goes
 * through SetRange, which repaints and tells the sink, and the release ends the mode. With
 * automatic scaling the scale is derived from the range itself, so it can change in the middle of
 * a drag.
 */
#include "toolsuite/controls/rangebar.h"

#include "toolsuite/controls/bufferedpaint.h"

#include "platform/ui/dc.h"
#include "platform/ui/input.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/wndutils.h"

#include <algorithm>
#include <cmath>

namespace {

// The sunken bar leaves this much above and below it, and is this wide.
constexpr int kBarMargin = 5;
constexpr int kBarWidth = 25;
// The labels' area: in from the sides and from top and bottom, right of the bar.
constexpr int kScaleSide = 4;
// Equals the bar's margin plus its 2 pixel edge, so at 100 percent the first and last ticks line
// up with the ends of the bar's inside.
constexpr int kScaleEnds = 7;
// Tick marks need a label area wider than this; they are this long and
// the labels start this far right of them.
constexpr int kTicksNeed = 50;
constexpr int kTickLength = 15;
constexpr int kLabelOffset = 20;
// A label's box reaches this far above and below its tick.
constexpr int kLabelAbove = 6;
// At 100 percent a box is 6 + 7 = 13 pixels high, with the tick near its middle.
constexpr int kLabelBelow = 7;

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

} // namespace

BEGIN_MESSAGE_MAP(CRangeBar, CUIControl<CWnd>)
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CRangeBar::CRangeBar() = default;

CRangeBar::~CRangeBar() {
    m_painter.reset();
    m_lut = nullptr;
}

// The sink is neither owned nor required: a null one is skipped, and any other must live as long
// as the bar can notify it.
bool CRangeBar::Create(IChangeWindow* sink, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::Create(WC_WND, L"CRangeBar", style, rect, parent, id)) return false;
    m_sink = sink;
    return true;
}

void CRangeBar::SetScale(double min, double max) {
    if (min == m_scaleMin && max == m_scaleMax) return;
    // Rounds outwards so that the scale covers what was asked for: 1.2 to 98.6 becomes 1 to 99.
    m_scaleMin = std::floor(min);
    m_scaleMax = std::ceil(max);
    if (m_hWnd) Invalidate(TRUE);
}

void CRangeBar::SetAutoScale(bool autoScale) {
    if (autoScale == m_autoScale) return;
    m_autoScale = autoScale;
    if (m_hWnd) Invalidate(TRUE);
}

void CRangeBar::SetRange(double lower, double upper, bool notify) {
    if (lower == m_lower && upper == m_upper) return;
    m_lower = lower;
    m_upper = upper;
    // Keeps the range at least 1 wide when the ends meet or cross. With 120 and 100, dragging the
    // upper end gives 120 to 121; in every other mode the result is 99 to 100.
    if (m_lower >= m_upper) {
        if (m_dragMode == DRAG_UPPER)
            m_upper = m_lower + 1;
        else
            m_lower = m_upper - 1;
    }
    // A drag shows each step at once. A change the owner makes may come
    // while another window paints (the card follows the viewport's paint),
    // where painting this one at once would spoil that paint: it shows next.
    if (m_hWnd) {
        if (m_dragMode != DRAG_NONE)
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        else
            Invalidate(TRUE);
    }
    if (notify) NotifyChange(false);
}

void CRangeBar::SetPaletteColorLUT(const CDPaletteColorLUT* lut) {
    if (lut == m_lut.get()) return;
    // The painter holds its own reference to the LUT, so it is replaced together with m_lut.
    m_painter = lut ? std::make_unique<CPaletteBar>(ref_ptr<const CDPaletteColorLUT>(lut)) : nullptr;
    m_lut = lut;
    if (m_hWnd) Invalidate(TRUE);
}

// ---- geometry ---------------------------------------------------------------------

int CRangeBar::Scaled(int pixels) const {
    unsigned long factor = 100;
    try {
        if (const CCtlMonitorGroup* group = CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(this))
            factor = group->GetRescaleFactor();
    } catch (const CCtlMonitorException&) {
        // Without monitors the bar keeps its unscaled sizes.
    }
    // Multiplies before dividing, in 64 bits, to keep precision without overflow: 25 pixels at 150
    // percent give 37.
    return static_cast<int>(static_cast<long long>(pixels) * static_cast<long long>(factor) / 100);
}

// An upper end of 250 gives 300, while one of exactly 300 stays at 300.
double CRangeBar::GetScaleTop() const { return m_autoScale ? std::ceil(m_upper / 100) * 100 : m_scaleMax; }

// Rounds downwards for negative values too: -30 gives -100.
double CRangeBar::GetScaleBottom() const { return m_autoScale ? std::floor(m_lower / 100) * 100 : m_scaleMin; }

// At least 1, because the geometry divides by it and a scale may have equal ends.
double CRangeBar::GetSpan() const { return std::max(GetScaleTop() - GetScaleBottom(), 1.0); }

CRect CRangeBar::GetBarRect(const CRect& client) const {
    CRect bar(client.left, client.top + Scaled(kBarMargin), client.right, client.bottom - Scaled(kBarMargin));
    if (bar.Width() > Scaled(kBarWidth)) bar.right = bar.left + Scaled(kBarWidth);
    return bar;
}

CRect CRangeBar::GetRangeRect(const CRect& client) const {
    CRect inner = GetBarRect(client);
    // Leaves out the sunken edge; Paint deflates the bar by the same amount, so block and
    // surroundings meet exactly.
    inner.DeflateRect(2, 2);
    const int height = inner.Height();
    const double bottom = GetScaleBottom();
    const double span = GetSpan();
    // Values grow upwards but pixels downwards, hence the subtraction. On a scale of 0 to 200 and
    // a height of 200, a range of 50 to 150 gives offsets 150 and 50 from the top. Clamping keeps
    // a range beyond a fixed scale inside the bar.
    const int upper = Clamp(height - static_cast<int>((m_upper - bottom) * height / span), 0, height);
    const int lower = Clamp(height - static_cast<int>((m_lower - bottom) * height / span), 0, height);
    // A block without height becomes an empty rectangle, which Paint leaves out and OnLButtonDown
    // refuses to grab.
    if (upper >= lower) return CRect(inner.left, inner.top + upper, inner.right, inner.top + upper);
    return CRect(inner.left, inner.top + upper, inner.right, inner.top + lower);
}

CRect CRangeBar::GetScaleArea(const CRect& client) const {
    CRect area = client;
    area.DeflateRect(Scaled(kScaleSide), Scaled(kScaleEnds));
    area.left += Scaled(kBarWidth);
    return area;
}

CString CRangeBar::GetLabelText(int index) const {
    CString text;
    // Index 0 is the top of the scale. From 300 down to -100 with 10 ticks, label 3 shows 300 -
    // 400 * 3 / 10 = 180.
    text.Format(L"%6.lf          ", GetScaleTop() - GetSpan() * index / m_tickCount);
    return text;
}

// ---- painting -----------------------------------------------------------------------

void CRangeBar::Paint(CDC* dc, const CRect& client) const {
    const COLORREF face = NUIWndUtils::GetSkinSysColor(COLOR_BTNFACE);
    dc->FillSolidRect(&client, face);
    CRect bar = GetBarRect(client);
    dc->DrawEdge(&bar, EDGE_SUNKEN, BF_RECT);
    bar.DeflateRect(2, 2);
    CRect range = GetRangeRect(client);
    if (!range.IsRectEmpty()) {
        const COLORREF outside = NUIWndUtils::GetSkinSysColor(0);
        if (range.top > bar.top) dc->FillSolidRect(bar.left, bar.top, bar.Width(), range.top - bar.top, outside);
        if (bar.bottom > range.bottom)
            dc->FillSolidRect(bar.left, range.bottom, bar.Width(), bar.bottom - range.bottom, outside);
        dc->DrawEdge(&range, EDGE_RAISED, BF_RECT);
        range.DeflateRect(2, 2);
        if (m_painter)
            m_painter->Draw(dc, range, false);
        else if (!range.IsRectEmpty())
            dc->FillSolidRect(&range, face);
        // The grips mark the borders of the three zones a drag starts in.
        const int gripWidth = range.Width() - 6;
        const int gripX = range.left + 3;
        // Each grip is 4 pixels high and centred on a third of the block. These thirds are taken
        // after the block's edge is cut off, so they can differ by a pixel from those in
        // OnLButtonDown.
        for (const int gripY : {(2 * range.top + range.bottom) / 3 - 2, (range.top + 2 * range.bottom) / 3 - 2}) {
            CRect grip(gripX, gripY, gripX + gripWidth, gripY + 4);
            dc->DrawEdge(&grip, EDGE_RAISED, BF_RECT);
        }
    }

    const CRect area = GetScaleArea(client);
    CFont* font = nullptr;
    try {
        if (CCtlMonitorGroup* group = CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(this))
            font = group->GetFont(dc);
    } catch (const CCtlMonitorException&) {
    }
    // Without a font from the monitor group the labels use the one already selected, and nothing
    // needs restoring afterwards.
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    const bool ticks = area.Width() > Scaled(kTicksNeed);
    const int labelLeft = ticks ? area.left + Scaled(kLabelOffset) : area.left;
    dc->SetBkColor(face);
    // Runs through m_tickCount itself, as 10 intervals have 11 ticks. Multiplying before dividing
    // puts the last one exactly at the area's bottom.
    for (int i = 0; i <= m_tickCount; ++i) {
        const int y = area.Height() * i / m_tickCount + area.top;
        if (ticks) {
            dc->MoveTo(area.left, y);
            dc->LineTo(area.left + Scaled(kTickLength), y);
        }
        CRect box(labelLeft, y - Scaled(kLabelAbove), area.right, y + Scaled(kLabelBelow));
        dc->DrawText(GetLabelText(i), &box, DT_SINGLELINE | DT_VCENTER);
    }
    if (font) dc->SelectObject(oldFont);
}

void CRangeBar::OnPaint() {
    NToolSuitePaint::PaintBuffered(this, [this](CDC* dc, const CRect& client) { Paint(dc, client); });
}

// ---- dragging -----------------------------------------------------------------------

void CRangeBar::OnLButtonDown(UINT flags, CPoint point) {
    CRect client;
    GetClientRect(&client);
    const CRect range = GetRangeRect(client);
    // A press outside the block also clears the mode, so the moves that follow it change nothing.
    if (!(flags & MK_LBUTTON) || range.IsRectEmpty() || !range.PtInRect(point)) {
        m_dragMode = DRAG_NONE;
        return;
    }
    const int down = point.y - range.top;
    const int height = range.Height();
    // For a block 90 pixels high, offsets 0 to 29 drag the upper end, 30 to 59 the whole block and
    // the rest the lower end.
    m_dragMode = down < height / 3 ? DRAG_UPPER : down < 2 * height / 3 ? DRAG_RANGE : DRAG_LOWER;
    m_lastPoint = point;
    // With the capture, moves and the release still arrive when the pointer leaves the bar.
    SetCapture();
    // Sends the unchanged range as the start, so the sink hears of the drag before its first step.
    NotifyChange(true);
}

void CRangeBar::OnMouseMove(UINT flags, CPoint point) {
    if (!(flags & MK_LBUTTON) || point == m_lastPoint || m_dragMode == DRAG_NONE) return;
    CRect client;
    GetClientRect(&client);
    CRect area = client;
    area.DeflateRect(Scaled(kScaleSide), Scaled(kScaleEnds));
    if (area.Height() <= 0) return;
    // Moving up raises the values.
    const double delta = GetSpan() * (m_lastPoint.y - point.y) / area.Height();
    // Each step counts from the previous point, since SetRange has already taken in the earlier
    // movement.
    m_lastPoint = point;
    switch (m_dragMode) {
    case DRAG_UPPER: SetRange(m_lower, m_upper + delta, true); break;
    case DRAG_RANGE: SetRange(m_lower + delta, m_upper + delta, true); break;
    default: SetRange(m_lower + delta, m_upper, true); break;
    }
}

void CRangeBar::OnLButtonUp(UINT, CPoint) {
    if (m_dragMode == DRAG_NONE) return;
    ReleaseCapture();
    m_dragMode = DRAG_NONE;
}

// A range of 0 to 99 is reported as centre 50 and width 100.
void CRangeBar::NotifyChange(bool start) {
    // The range counts both of its ends.
    if (m_sink) m_sink->ChangeWindow((m_lower + m_upper + 1) / 2, m_upper - m_lower + 1, start);
}
