/*
 * Creates, drags, measures and draws an axis-aligned rectangle, and exchanges it with the
 * rectangular shutter of a DICOM object. The four vertices in the base hold the shape; dragging a
 * corner or an edge ends in MoveVertexTo, which keeps it a rectangle. A drag arrives as a chain of
 * MoveImpl steps, and the grabbed element is remembered with the point where it was found, so a
 * step that starts where the last one ended skips the hit test. Drawing and statistics rely on
 * corners 0 and 2 being opposite, whichever way the rectangle has been turned over.
 */
#include "inkmarks/annotroibox.h"

#include "modelcore/dicomiod.h"
#include "pixelvane/statistics.h"
#include "platform/ui/dc.h"
#include "platform/ui/input.h"

#include <algorithm>
#include <cmath>

const CString CAnnotROIBox::s_strShutterShape = L"RECTANGULAR";

CAnnotROIBox::CAnnotROIBox(const NVAnnot::INFO& info, NVAnnot::EROIType role) : CAnnotROIBase(info, role) {
    // Corners 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left; the
    // first one's line closes the outline.
    for (int i = 0; i < 4; ++i) AddVertex(NAnnot::VX_NONE, NAnnot::ACTION_LINE);
    SetJustify(NVAnnot::JUSTIFY_LEFT);
}

ref_ptr<CVAnnot> CAnnotROIBox::CreateCopy() { return ref_ptr<CVAnnot>(new CAnnotROIBox(*this)); }

void CAnnotROIBox::SetInitialScreenPosImpl(CPoint p, UINT size) {
    const int s = static_cast<int>(size);
    SetScreenPosition(0, CPoint(p.x - s, p.y - s));
    SetScreenPosition(1, CPoint(p.x, p.y - s));
    SetScreenPosition(2, p);
    SetScreenPosition(3, CPoint(p.x - s, p.y));
    // The creation drag moves corner 2 while corner 0 stays.
    SetLastHit(p, 2);
    // The cache is primed by hand, so a drag from p takes corner 2 without a hit test; with size 0
    // all four corners lie on p and position could not tell them apart.
    m_grabIndex = 2;
    m_grabKind = GRAB_VERTEX;
    m_grabPoint = p;
}

std::pair<int, CAnnotROIBox::EGrab> CAnnotROIBox::GetGrabElementImpl(CPoint point) const {
    const int vertex = GetVertexMove(point);
    if (vertex >= 0) return {vertex, GRAB_VERTEX};
    const int edge = GetEdgeMove(point, true);
    if (edge >= 0) return {edge, GRAB_EDGE};
    return {-1, GRAB_NONE};
}

// The cached element holds only for the exact point it was found at; another point causes a new
// hit test. Corners are tried before edges, since a corner also lies on two edges.
std::pair<int, CAnnotROIBox::EGrab> CAnnotROIBox::GetGrabElement(CPoint point) const {
    if (point != m_grabPoint) {
        const auto [index, kind] = GetGrabElementImpl(point);
        m_grabIndex = index;
        m_grabKind = kind;
        m_grabPoint = point;
    }
    return {m_grabIndex, m_grabKind};
}

// The element must be looked up with the starting point before m_grabPoint moves on to the end
// point.
void CAnnotROIBox::MoveImpl(CSize delta, CPoint from) {
    const auto [index, kind] = GetGrabElement(from);
    const CPoint to(from.x + delta.cx, from.y + delta.cy);
    // The next step of the same drag starts where this one ends.
    m_grabPoint = to;
    SetLastHit(to, kind == GRAB_VERTEX ? index : -1);
    switch (kind) {
    case GRAB_NONE: MoveAll(ToImage(delta)); break;
    case GRAB_VERTEX: MoveVertexTo(index, ToImage(to)); break;
    case GRAB_EDGE: MoveEdge(index, delta); break;
    }
}

// Neighbours are reached as index - 1 and index + 1, so corner 0 asks for -1 and corner 3 for 4.
// With corners (10,10), (50,10), (50,40), (10,40), moving corner 2 to (60,45) takes the second
// branch: corner 1 becomes (60,10), corner 3 (10,45), and corner 0 stays. Both comparisons are
// needed: in a rectangle without width, corner 2 shares its x with corner 3 as well, and the y
// test still picks the right branch.
void CAnnotROIBox::MoveVertexTo(int index, NVTransform::CPointImg q) {
    NAnnot::CVertex& prev = GetVertex(index - 1);
    NAnnot::CVertex& cur = GetVertex(index);
    NAnnot::CVertex& next = GetVertex(index + 1);
    NVTransform::CPointImg p = prev.GetPositionImg(), c = cur.GetPositionImg(), n = next.GetPositionImg();
    // The neighbours follow so that the shape stays an axis-aligned
    // rectangle and the opposite corner stays where it is.
    if (IsEqual(c.x, n.x) && IsEqual(c.y, p.y)) {
        p.y = q.y;
        n.x = q.x;
    } else {
        p.x = q.x;
        n.y = q.y;
    }
    prev.SetPosition(p);
    next.SetPosition(n);
    cur.SetPosition(q);
}

// Edge i joins vertices i - 1 and i. Moving vertex i across the edge is enough, because
// MoveVertexTo takes the other end along.
void CAnnotROIBox::MoveEdge(int index, CSize delta) {
    NVTransform::CSizeImg d = ToImage(delta);
    // An edge moves across itself only: a horizontal one up or down.
    if (IsEqual(GetImagePosition(index - 1).y, GetImagePosition(index).y))
        d.cx = 0;
    else
        d.cy = 0;
    const NVTransform::CPointImg c = GetImagePosition(index);
    MoveVertexTo(index, NVTransform::CPointImg{c.x + d.cx, c.y + d.cy});
}

UINT CAnnotROIBox::GetCursorIdAt(CPoint point) const {
    const auto [index, kind] = GetGrabElementImpl(point);
    if (kind == GRAB_VERTEX) {
        const CPoint corner = GetScreenPosition(index, false), opposite = GetScreenPosition(index + 2, false);
        // Signs that agree mean the corner lies up-left or down-right of its opposite: (10,10)
        // against (50,40) gives NWSE, (50,10) against (10,40) NESW.
        return ((corner.y - opposite.y < 0) == (corner.x - opposite.x < 0)) ? IDC_SIZENWSE : IDC_SIZENESW;
    }
    if (kind == GRAB_EDGE) {
        const CPoint a = GetScreenPosition(index - 1, false), b = GetScreenPosition(index, false);
        return a.x != b.x ? IDC_SIZENS : IDC_SIZEWE;
    }
    return GetInfo().cursor;
}

HICON CAnnotROIBox::GetCursor(CPoint point) const {
    const UINT id = GetCursorIdAt(point);
    return id ? reinterpret_cast<HICON>(LoadCursor(nullptr, id)) : nullptr;
}

CRect CAnnotROIBox::GetRectLabel(CDC* dc, const CString& text) {
    const CPoint corner0 = GetScreenPosition(0, false), corner2 = GetScreenPosition(2, false);
    CRect extent(corner0.x, corner0.y, corner0.x, corner0.y);
    dc->DrawText(text, &extent, DT_CALCRECT | DT_NOPREFIX);
    // Outside the rectangle at corner 0, away from corner 2.
    if (corner2.x < corner0.x) extent.OffsetRect(-extent.Width(), 0);
    // With corner 0 at (100,100), corner 2 below right and a text of 40 by 12, the label covers
    // (100,88) to (140,100).
    if (!(corner2.y < corner0.y)) extent.OffsetRect(0, -extent.Height());
    return extent;
}

std::vector<NUi::CSpan> CAnnotROIBox::GetShapeSpans(bool image, CPoint origin, const CRect& clip) const {
    const std::vector<POINT> points = GetShapePoints(image);
    // A drag can carry one corner past its opposite, so the sides are sorted here.
    const CRect r(std::min(points[0].x, points[2].x) - origin.x, std::min(points[0].y, points[2].y) - origin.y,
                  std::max(points[0].x, points[2].x) - origin.x, std::max(points[0].y, points[2].y) - origin.y);
    CRect shown;
    if (!shown.IntersectRect(r, clip)) return {};
    return NUi::RectangleSpans(shown);
}

bool CAnnotROIBox::ComputeStatistics(CVStatistics* statistics) const {
    CVSurface* surface = GetSurface();
    if (!statistics || !surface) return false;
    double sx = 1, sy = 1;
    bool imager = false;
    const bool known = GetSpacing(&sx, &sy, &imager);
    const NVTransform::CPointImg a = GetImagePosition(0), b = GetImagePosition(2);
    // Lengths come from the unrounded corners: (10,10) to (50,40) at a spacing of 0.5 gives 20 by
    // 15, perimeter 70 and area 300. With unknown spacing the factors are 1 and the results are in
    // pixels.
    const double dx = std::fabs((b.x - a.x) * sx), dy = std::fabs((b.y - a.y) * sy);
    statistics->m_perimeter = 2 * dx + 2 * dy;
    statistics->m_area = dx * dy;
    statistics->m_perimeterCalibrated = statistics->m_areaCalibrated = known;
    statistics->m_imagerCalibration = imager;
    // No mask is passed, as the rectangle fills its own bounding box.
    return statistics->ComputeArea(surface, GetRectImgROI(), nullptr);
}

void CAnnotROIBox::WriteShapeTo(CDDicomIOD* iod) const { WriteRectShutterTo(iod, GetRectImgROI()); }

bool CAnnotROIBox::ReadShutterFrom(const CDDicomIOD* iod) {
    if (!CAnnotROIBase::ReadShutterFrom(iod)) return false;
    NVTransform::CPointImg tl, br;
    if (!ReadRectShutterFrom(&tl, &br, iod)) return false;
    // Corners change only once both reads have succeeded.
    SetImagePosition(0, tl);
    SetImagePosition(1, NVTransform::CPointImg{br.x, tl.y});
    SetImagePosition(2, br);
    SetImagePosition(3, NVTransform::CPointImg{tl.x, br.y});
    return true;
}
