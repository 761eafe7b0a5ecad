/*
 * Keeps vertices in image coordinates, converts them to screen pixels through their annotation's
 * transform and draws them. The device context's drawing position links the vertices of a shape:
 * each line starts where the previous Plot ended, so they must be plotted in order. Markers
 * therefore put the position back after drawing. The plotting functions return the screen
 * rectangle touched, with right and bottom exclusive, and Plot unites those of line, marker and
 * text.
 */
#include "inkmarks/vertex.h"
#include "inkmarks/roundhalfup.h"

#include "inkmarks/annotimpl.h"
#include "inkmarks/rectunion.h"
#include "platform/ui/dc.h"
#include "platform/printing_gdi.h"
#include "platform/ui/gdi.h"

#include <algorithm>
#include <cmath>

namespace NAnnot {

namespace {

CRect PixelAt(CPoint p) { return CRect(p.x, p.y, p.x + 1, p.y + 1); }

// Draws with a solid pen of width 1 in the given style and colour, then
// selects the previous pen again, keeping the drawing position reached.
template <class Draw>
void WithPen(CDC* dc, int style, COLORREF color, Draw draw) {
    // RestoreDC brings back the old drawing position along with the old pen, so the position
    // reached is read before it and set again after it. It also deselects the new pen before that
    // pen is destroyed at the end of the function.
    CPen pen(style, 1, color);
    const int saved = dc->SaveDC();
    dc->SelectObject(&pen);
    draw();
    const CPoint reached = dc->GetCurrentPosition();
    dc->RestoreDC(saved);
    dc->MoveTo(reached.x, reached.y);
}

} // namespace

CVertex::CVertex(CAnnotImpl* annot, EVxType type, EAction action, const CString& text)
    : m_annot(annot), m_type(type), m_action(action), m_text(text) {}

void CVertex::Move(const NVTransform::CSizeImg& d) {
    m_position.x += d.cx;
    m_position.y += d.cy;
}

const CVTransform& CVertex::GetTransform() const {
    // Unbound vertices map one to one rather than reading a missing surface.
    static const CVTransform identity;
    // The transform is looked up on each call, so a vertex follows its annotation's current one; a
    // missing annotation and a missing transform both lead to the identity.
    const CVTransform* transform = m_annot ? m_annot->GetTransform() : nullptr;
    return transform ? *transform : identity;
}

NVTransform::CPointScr CVertex::GetPositionScr() const { return GetTransform().ToScreen(m_position); }

// Only the image position is stored, so a later change of the transform moves the vertex on the
// screen but not in the image.
void CVertex::SetPosition(const NVTransform::CPointScr& position) { m_position = GetTransform().ToImage(position); }

CPoint CVertex::GetScreenPosition(bool shifted) const {
    const NVTransform::CPointScr p = GetPositionScr();
    return CPoint(NAnnot::RoundHalfUp(p.x) + (shifted ? 1 : 0), NAnnot::RoundHalfUp(p.y) + (shifted ? 1 : 0));
}

void CVertex::SetScreenPosition(CPoint point) {
    SetPosition(NVTransform::CPointScr{static_cast<double>(point.x), static_cast<double>(point.y)});
}

UINT CVertex::CalculateDistanceSquare(CPoint point) const {
    const CPoint p = GetScreenPosition(false);
    // Widened before subtracting, and saturated: a point far off (such as
    // the viewport's nil point) must neither overflow nor wrap to a near hit.
    const long long dx = static_cast<long long>(point.x) - p.x, dy = static_cast<long long>(point.y) - p.y;
    const unsigned long long d = static_cast<unsigned long long>(dx * dx) + static_cast<unsigned long long>(dy * dy);
    // A horizontal distance of 70000 gives 4900000000, which cut to 32 bits would be 605032704;
    // the largest value is returned instead.
    return d > 0xFFFFFFFFULL ? 0xFFFFFFFFU : static_cast<UINT>(d);
}

CRect CVertex::PlotCross(CDC* dc, CPoint p) {
    const CPoint at = dc->GetCurrentPosition();
    dc->MoveTo(p.x - 5, p.y);
    // LineTo leaves out its end pixel, so going to + 6 draws up to + 5 and makes both arms 11
    // pixels long, centred on p.
    dc->LineTo(p.x + 6, p.y);
    dc->MoveTo(p.x, p.y - 5);
    dc->LineTo(p.x, p.y + 6);
    dc->MoveTo(at.x, at.y);
    return CRect(p.x - 5, p.y - 5, p.x + 6, p.y + 6);
}

CRect CVertex::PlotCircle(CDC* dc, CPoint p) {
    const CPoint at = dc->GetCurrentPosition();
    dc->Ellipse(p.x - 5, p.y - 5, p.x + 6, p.y + 6);
    dc->MoveTo(at.x, at.y);
    return CRect(p.x - 5, p.y - 5, p.x + 6, p.y + 6);
}

CRect CVertex::PlotArrow(CDC* dc, CPoint tip, CSize d) {
    const long long squared = static_cast<long long>(d.cx) * d.cx + static_cast<long long>(d.cy) * d.cy;
    if (squared == 0) return CRect(0, 0, 0, 0);
    // The length is rounded to a whole number, which is at least 1 here because a zero direction
    // has already returned. For very short directions this enlarges the head: (1, 1) gets length
    // 1, not 1.41.
    const double len = std::floor(std::sqrt(static_cast<double>(squared)) + 0.5);
    // The vector (a, b) is perpendicular to d and 8 long, and (bx, by) lies 16 behind the tip. For
    // the tip (50, 50) and d = (-3, -4) the length is 5, the base (59.6, 62.8) and the vector
    // (-6.4, 4.8), so the wings end at (53, 68) and (66, 58).
    const double a = 8.0 * d.cy / len, b = -8.0 * d.cx / len;
    const double bx = tip.x - 16.0 * d.cx / len, by = tip.y - 16.0 * d.cy / len;
    const CPoint p1(NAnnot::RoundHalfUp(bx + a), NAnnot::RoundHalfUp(by + b)), p2(NAnnot::RoundHalfUp(bx - a), NAnnot::RoundHalfUp(by - b));
    const CPoint at = dc->GetCurrentPosition();
    dc->MoveTo(p1.x, p1.y);
    dc->LineTo(tip.x, tip.y);
    dc->LineTo(p2.x, p2.y);
    dc->MoveTo(at.x, at.y);
    return CRect(std::min({tip.x, p1.x, p2.x}), std::min({tip.y, p1.y, p2.y}), std::max({tip.x, p1.x, p2.x}) + 1,
                 std::max({tip.y, p1.y, p2.y}) + 1);
}

CRect CVertex::PlotText(CDC* dc, CPoint p, const CString& text) {
    CRect rect(p.x, p.y, p.x, p.y);
    // The first call only measures and widens the rectangle; the second draws into it. DT_NOPREFIX
    // keeps an ampersand in the text as a character.
    dc->DrawText(text, &rect, DT_CALCRECT | DT_NOPREFIX);
    dc->DrawText(text, &rect, DT_NOPREFIX);
    return CRect(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
                 std::max(rect.top, rect.bottom));
}

CRect CVertex::Plot(CDC* dc, bool shifted) const {
    // Read before the switch moves the position, because both the line's rectangle and the
    // arrowhead's direction need the previous point.
    const CPoint prev = dc->GetCurrentPosition();
    const CPoint p = GetScreenPosition(shifted);
    CRect rect(0, 0, 0, 0);
    switch (m_action) {
    case ACTION_MOVE:
    case ACTION_HIDDEN: dc->MoveTo(p.x, p.y); break;
    case ACTION_LINE:
        dc->LineTo(p.x, p.y);
        rect = Unite(PixelAt(prev), PixelAt(p));
        break;
    case ACTION_LINE_NEXT_STYLE:
        // Steps through the five pen styles 0 to 4 and wraps round, so style 4 is followed by the
        // solid 0; the colour stays.
        WithPen(dc, (dc->GetPenStyle() + 1) % 5, dc->GetPenColor(), [&] { dc->LineTo(p.x, p.y); });
        rect = Unite(PixelAt(prev), PixelAt(p));
        break;
    default: break;
    }
    // This also skips the text: a vertex without a marker never shows it.
    if (m_type == VX_NONE) return rect;
    // Markers and texts are solid whatever the shape's line style.
    WithPen(dc, PS_SOLID, dc->GetPenColor(), [&] {
        if (m_type == VX_CROSS) rect = Unite(rect, PlotCross(dc, p));
        else if (m_type == VX_CIRCLE) rect = Unite(rect, PlotCircle(dc, p));
        else if (m_type == VX_ARROW) rect = Unite(rect, PlotArrow(dc, p, CSize(p.x - prev.x, p.y - prev.y)));
        if (!m_text.IsEmpty()) rect = Unite(rect, PlotText(dc, p, m_text));
    });
    return rect;
}

} // namespace NAnnot
