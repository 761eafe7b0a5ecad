// Drawing of CAnnotImpl: the shadow and colour passes of the outline, the
// label's text, size and place, and the rectangle the drawing covered.
#include "inkmarks/annotimpl.h"
#include "inkmarks/rectunion.h"

#include "pixelvane/imagecontext.h"
#include "pixelvane/surface.h"
#include "platform/printing_gdi.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"

#include <cmath>

namespace {

using NAnnot::Normalized;
using NAnnot::Unite;

constexpr COLORREF kShadow = 0x000000;

} // namespace

// The factor is 1 at 262144 pixels (512 x 512), and the result is rounded to a multiple of 10. At
// 1024 x 1024 the area ratio is 4, so a configured 120 becomes 240 with scale type 0 and 170 with
// the others (factor about 1.41).
int CAnnotImpl::ScaleFontSize(int configured, CSize dib, int scaleType) {
    const double n = static_cast<double>(dib.cx) * static_cast<double>(dib.cy);
    const double e = scaleType == 0 ? 0.5 : 0.25;
    const double f = std::pow(n / 262144.0, e);
    const int size = static_cast<int>(std::floor(f * configured / 10.0 + 0.5)) * 10;
    return size < 70 ? 70 : size;
}

// Scales a copy, so the configured size in the settings stays as it is and repeated drawing does
// not compound the factor. Without a surface the configured size is used.
CCtlFontInfo CAnnotImpl::GetScaledFont() const {
    CCtlFontInfo font(GetFontInfo());
    if (CVSurface* surface = GetSurface())
        // The surface keeps no scale type of its own; it starts at 1.
        font.SetSize(static_cast<unsigned long>(
            ScaleFontSize(static_cast<int>(font.GetSize()), surface->GetSizeDIB(), 1)));
    return font;
}

// Records the covered rectangle that InvalidateSurface repaints later. Code that changes the look
// therefore invalidates before the change, draws, and invalidates again.
void CAnnotImpl::Draw() {
    if (IsVisible()) {
        BeforeDraw();
        m_rectDrawn = DrawImpl();
    } else {
        m_rectDrawn.SetRectEmpty();
    }
}

void CAnnotImpl::InvalidateSurface() {
    if (!IsVisible()) return;
    if (CVSurface* surface = GetSurface()) surface->InvalidateRect(m_rectDrawn);
}

CRect CAnnotImpl::DrawImpl() {
    CVSurface* surface = GetSurface();
    if (!surface) return CRect();
    CDC* dc = surface->GetDC();
    if (!dc) return CRect();
    if (m_vertices.empty()) {
        // The device context is already held here, so this early exit has to release it too.
        surface->ReleaseDC(dc);
        return CRect();
    }
    // Everything selected here is given back before the font goes.
    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    CCtlFontInfo font = GetScaledFont();
    dc->SelectObject(font.GetFont(dc));
    const COLORREF colour = surface->TransformColor(GetColor());

    // The shadow first, the colour over it (two calls as arguments of one
    // would run in whichever order the compiler picks).
    CRect r = PlotAnnot(dc, kShadow, true);
    r = Unite(r, PlotAnnot(dc, colour, false));
    const CString text = EvaluateLabel();
    // Set even when the text is empty, because hit testing reads m_rectLabel and must not find the
    // place of an earlier label.
    m_rectLabel = GetRectLabel(dc, text);
    if (!text.IsEmpty())
        r = Unite(r, DrawLabel(dc, text, m_rectLabel, colour, static_cast<UINT>(GetJustify()) | DT_NOPREFIX));
    m_rectLabel = Normalized(m_rectLabel);

    dc->RestoreDC(saved);
    surface->ReleaseDC(dc);
    return r;
}

// For a filled figure PlotShape only records a path, which StrokeAndFillPath then paints with pen
// and brush together. The shadow pass is not filled, so it adds just an outline.
CRect CAnnotImpl::PlotAnnot(CDC* dc, COLORREF colour, bool shadow) {
    const int saved = dc->SaveDC();
    CBrush brush;
    const bool fill = Settings().filled && !shadow;
    if (fill) {
        brush.CreateSolidBrush(colour);
        dc->SelectObject(&brush);
        dc->BeginPath();
    } else {
        dc->SelectNullBrush();
    }
    CPen pen(GetLineStyle(), 1, colour);
    dc->SelectObject(&pen);
    dc->SetTextColor(colour);
    const CRect r = PlotShape(dc, shadow);
    if (fill) {
        dc->EndPath();
        dc->StrokeAndFillPath();
    }
    // Deselects the pen and brush while both still exist; they are destroyed when the function
    // returns.
    dc->RestoreDC(saved);
    return r;
}

// Needs at least one vertex, which DrawImpl checks beforehand. Each vertex plots on from the
// current position, so the pen is first put on vertex 0.
CRect CAnnotImpl::PlotShape(CDC* dc, bool shadow) {
    CRect r;
    const CPoint start = GetScreenPosition(0, shadow);
    dc->MoveTo(start.x, start.y);
    for (const auto& vertex : m_vertices) r = Unite(r, vertex->Plot(dc, shadow));
    if (GetVertexCount() >= 3 && IsClosedContour()) {
        // Read before LineTo moves the position. The two end pixels are enough to bound the
        // closing edge: from (40, 10) to (5, 30) they span (5, 10, 41, 31).
        const CPoint from = dc->GetCurrentPosition();
        dc->LineTo(start.x, start.y);
        r = Unite(r, Unite(CRect(from.x, from.y, from.x + 1, from.y + 1),
                           CRect(start.x, start.y, start.x + 1, start.y + 1)));
    }
    return r;
}

// Text set on the annotation replaces the measurement. The unique label and the user information
// follow on lines of their own when the context shows them, but not on a shutter.
CString CAnnotImpl::EvaluateLabel() const {
    CString label = GetText();
    if (label.IsEmpty()) label = Evaluate();
    CVImageContext* context = GetImageContext();
    if (!IsShutter() && context && context->GetShowAnnotLabels()) {
        const CString unique = GetUniqueLabel();
        if (!unique.IsEmpty()) label += L"\r\n" + unique;
    }
    if (!IsShutter() && context && context->GetShowAnnotUserInfo()) {
        const CString info = GetUserInfo();
        if (!info.IsEmpty()) label += L"\r\n" + info;
    }
    return label;
}

CRect CAnnotImpl::DrawLabel(CDC* dc, const CString& text, CRect rect, COLORREF colour, UINT format) {
    CRect shadow = rect;
    shadow.OffsetRect(1, 1);
    const COLORREF old = dc->SetTextColor(kShadow);
    dc->DrawText(text, &shadow, format);
    dc->SetTextColor(colour);
    dc->DrawText(text, &rect, format);
    dc->SetTextColor(old);
    // Both rectangles count, or the shadow's extra pixel at the right and bottom would be left
    // behind on the next repaint.
    return Unite(Normalized(shadow), Normalized(rect));
}

CRect CAnnotImpl::GetRectLabel(CDC* dc, const CString& text) {
    const CPoint p = GetScreenPosition(0, false);
    CRect extent(p.x, p.y, p.x, p.y);
    // DT_CALCRECT draws nothing and only sizes the rectangle. DT_NOPREFIX matches the real
    // drawing, so that an "&" is measured as it will appear.
    dc->DrawText(text, &extent, DT_CALCRECT | DT_NOPREFIX);
    return CalculateLabelPosition(extent, 0);
}

bool CAnnotImpl::IsVertexInRect(CRect bounds, int vertex) const {
    return bounds.PtInRect(GetScreenPosition(vertex, false)) != FALSE;
}

int CAnnotImpl::GetVisibleVertex(CRect bounds, int startVertex) const {
    if (m_vertices.empty()) return -1;
    // The start vertex wins if it is visible, otherwise the lowest visible index. The index is
    // returned wrapped, since MoveLabelToVertex compares it with 0.
    if (IsVertexInRect(bounds, startVertex)) return GetValidIndex(startVertex);
    for (int i = 0; i < GetVertexCount(); ++i)
        if (IsVertexInRect(bounds, i)) return i;
    return -1;
}

CRect CAnnotImpl::CalculateLabelPosition(CRect label, int startVertex) const {
    const CVTransform* transform = GetTransform();
    if (!transform) return CRect();
    const NVTransform::CPointScr& anchor = transform->GetScreenAnchor();
    // The surface is taken to reach from 0 to twice the anchor, rounded: an anchor of 400.25 gives
    // a bound of 801.
    const CRect bounds(0, 0, static_cast<int>(std::floor(2 * anchor.x + 0.5)),
                       static_cast<int>(std::floor(2 * anchor.y + 0.5)));
    const int v = GetVisibleVertex(bounds, startVertex);
    if (v < 0) return CRect();
    return MoveLabelToVertex(label, bounds, v);
}

// Hangs the label below and to the left of the vertex: 60 x 20 at (100, 50) gives (40, 50, 100,
// 70). With the neighbour at (80, 90) the line would cross it, so it is raised to (40, 30, 100,
// 50).
CRect CAnnotImpl::MoveLabelToVertex(CRect label, CRect bounds, int vertex) const {
    const int w = label.Width(), h = label.Height();
    const CPoint p = GetScreenPosition(vertex, false);
    // With a single vertex, index 1 wraps to the vertex itself; both differences are then 0 and
    // the label is not raised.
    const CPoint q = GetScreenPosition(vertex == 0 ? 1 : vertex - 1, false);
    CRect r(p.x - w, p.y, p.x, p.y + h);
    // Clear of a line that leaves the vertex down to the left.
    if (q.x - p.x < 0 && q.y - p.y > 0) r.OffsetRect(0, -h);
    // The right and bottom corrections come last and win for a label larger than the surface: 120
    // wide on a surface of 100 ends at -20 to 100.
    if (r.left < 0) r.OffsetRect(-r.left, 0);
    if (r.right > bounds.right) r.OffsetRect(bounds.Width() - r.right, 0);
    if (r.top < 0) r.OffsetRect(0, -r.top);
    if (r.bottom > bounds.bottom) r.OffsetRect(0, bounds.Height() - r.bottom);
    return r;
}

// The caller owns the device context. Its font has the configured size, without the scaling of
// GetScaledFont.
std::unique_ptr<CDC> CAnnotImpl::CreateDCW() const {
    CVSurface* surface = GetSurface();
    if (!surface || !surface->GetWindow()) return nullptr;
    auto dc = std::make_unique<CClientDC>(surface->GetWindow());
    // The font object stays with the description, which lives as long as the settings.
    CCtlFontInfo& font = const_cast<CCtlFontInfo&>(GetFontInfo());
    dc->SelectObject(font.GetFont(dc.get()));
    return dc;
}
