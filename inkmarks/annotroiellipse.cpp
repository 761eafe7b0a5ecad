/*
 * Creates, drags, draws and measures an upright ellipse, and converts it to and from DICOM
 * graphics and shutters. The shape is four axis ends in the order left, top, right, bottom, and
 * whatever sets it from a rectangle or a file must restore that order, because opposite ends are
 * found two indices apart. A new ellipse follows the pointer as a rubber band from a fixed anchor
 * until a move starts elsewhere or the cursor is asked for at another point; after that, single
 * ends or the whole shape are dragged. Whole-pixel bounds decide whether a shutter is written as a
 * circle or as a rectangle.
 */
#include "inkmarks/annotroiellipse.h"

#include "basecraft/eventlog.h"
#include "inkmarks/annottags.h"
#include "modelcore/dicomiod.h"
#include "pixelvane/statistics.h"
#include "platform/ui/dc.h"
#include "platform/ui/input.h"
#include "tagstream/set.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kPi = 3.14159265358979323846;

CRect Bounds(const CRect& a, const CRect& b) {
    CRect r;
    r.UnionRect(a, b);
    return r;
}

} // namespace

CAnnotROIEllipse::CAnnotROIEllipse(const NVAnnot::INFO& info, NVAnnot::EROIType role) : CAnnotROIBase(info, role) {
    // The axis ends, left, top, right, bottom; no lines between them.
    for (int i = 0; i < 4; ++i) AddVertex(NAnnot::VX_NONE, NAnnot::ACTION_MOVE);
}

ref_ptr<CVAnnot> CAnnotROIEllipse::CreateCopy() { return ref_ptr<CVAnnot>(new CAnnotROIEllipse(*this)); }

// The rectangle may be inverted: when the rubber band is pulled left of the anchor, vertex 0 is
// the right-hand end. Integer midpoints drop the half, so 10 to 15 gives 12.
void CAnnotROIEllipse::SetFromScreenRect(const CRect& r) {
    const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
    SetScreenPosition(0, CPoint(r.left, midY));
    SetScreenPosition(1, CPoint(midX, r.top));
    SetScreenPosition(2, CPoint(r.right, midY));
    SetScreenPosition(3, CPoint(midX, r.bottom));
}

void CAnnotROIEllipse::SetFromImageRect(double left, double top, double right, double bottom) {
    const double midX = (left + right) / 2, midY = (top + bottom) / 2;
    SetImagePosition(0, NVTransform::CPointImg{left, midY});
    SetImagePosition(1, NVTransform::CPointImg{midX, top});
    SetImagePosition(2, NVTransform::CPointImg{right, midY});
    SetImagePosition(3, NVTransform::CPointImg{midX, bottom});
}

// The corner up-left of p stays as the anchor, and p is recorded as the last hit so that the first
// MoveImpl from there continues the rubber band.
void CAnnotROIEllipse::SetInitialScreenPosImpl(CPoint p, UINT size) {
    const int s = static_cast<int>(size);
    m_anchor = CPoint(p.x - s, p.y - s);
    SetLastHit(p, -1);
    m_creating = true;
    SetFromScreenRect(CRect(m_anchor.x, m_anchor.y, p.x, p.y));
}

// Decided by geometry, with neighbours and opposite taken round the four ends. For ends (10,25),
// (30,10), (50,25), (30,40), vertex 1 shares x with vertex 3, and its neighbours share y, so it is
// vertical. The second test matters for an ellipse without width, where the left and right ends
// share their x too.
bool CAnnotROIEllipse::IsVerticalEnd(int index) const {
    const NVTransform::CPointImg v = GetImagePosition(index), opp = GetImagePosition(index - 2),
                                 prev = GetImagePosition(index - 1), next = GetImagePosition(index + 1);
    return IsEqual(opp.x, v.x) && IsEqual(prev.y, next.y);
}

void CAnnotROIEllipse::MoveImpl(CSize delta, CPoint from) {
    const CPoint to(from.x + delta.cx, from.y + delta.cy);
    // Each step stores its end point as the last hit, so the band goes on while the next step
    // starts there.
    if (m_creating && from == GetLastHitPoint()) {
        // A rubber band from the anchor.
        SetLastHit(to, -1);
        SetFromScreenRect(CRect(m_anchor.x, m_anchor.y, to.x, to.y));
        return;
    }
    m_creating = false;
    // The hit test uses the ends as they stand before this step, and its result is stored with the
    // new point.
    const int v = GetVertexMove(from);
    SetLastHit(to, v);
    if (v < 0) {
        MoveAll(ToImage(delta));
        return;
    }
    // The vertex moves along its axis; the opposite end stays and the
    // other axis stays halfway between.
    const NVTransform::CPointImg q = ToImage(to);
    NVTransform::CPointImg cur = GetImagePosition(v), prev = GetImagePosition(v - 1), next = GetImagePosition(v + 1);
    const NVTransform::CPointImg opp = GetImagePosition(v - 2);
    // Dragging the bottom end (30,40) to (33,60) with the top at (30,10) keeps x at 30, sets y to
    // 60 and puts the left and right ends at y 35.
    if (IsVerticalEnd(v)) {
        cur.y = q.y;
        prev.y = next.y = (opp.y + q.y) / 2;
    } else {
        cur.x = q.x;
        prev.x = next.x = (opp.x + q.x) / 2;
    }
    SetImagePosition(v, cur);
    SetImagePosition(v - 1, prev);
    SetImagePosition(v + 1, next);
}

// Uses the focus property: on the outline the distances to the two foci add up to the major axis.
// Half their sum less half that axis is x, which is 0 on the outline, negative inside and positive
// outside. For 100 by 60 the foci lie 40 from the centre; a point 53 out along the major axis
// gives (13 + 93) / 2 - 50 = 3, so 9. Elsewhere x can be less than the true distance: 3 pixels
// above the top it is about 1.86, giving 3.
UINT CAnnotROIEllipse::GetDistanceSquare(CPoint p) const {
    const CRect r = GetRectScreen();
    const int w = r.Width(), h = r.Height();
    const int major = std::max(w, h);
    const CPoint c((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    const int halfW = w / 2, halfH = h / 2;
    // The absolute value lets one formula serve wide and tall ellipses; the lines below put the
    // foci on the longer axis.
    const int f = static_cast<int>(std::floor(std::sqrt(std::abs(double(halfW) * halfW - double(halfH) * halfH)) + 0.5));
    const CPoint f1 = w >= h ? CPoint(c.x - f, c.y) : CPoint(c.x, c.y - f);
    const CPoint f2 = w >= h ? CPoint(c.x + f, c.y) : CPoint(c.x, c.y + f);
    const double x = (std::hypot(p.x - f1.x, p.y - f1.y) + std::hypot(p.x - f2.x, p.y - f2.y)) / 2 - major / 2.0;
    const double d = std::floor(x * x + 0.5);
    if (d < NAnnot::kGrabDistanceSquare) return static_cast<UINT>(d);
    // A shutter is picked only near its outline.
    if (x > 0 || GetROIType() == NVAnnot::ROI_SHUTTER) return 0xFFFFFFFF;
    return 65;
}

UINT CAnnotROIEllipse::GetCursorIdAt(CPoint point) const {
    // Asking for the cursor has a side effect: a point other than the last hit ends the rubber
    // band, so the next move does a hit test instead of stretching from the anchor.
    if (point != GetLastHitPoint()) const_cast<CAnnotROIEllipse*>(this)->m_creating = false;
    const int v = GetVertexMove(point);
    if (v >= 0) return IsVerticalEnd(v) ? IDC_SIZENS : IDC_SIZEWE;
    return GetInfo().cursor;
}

HICON CAnnotROIEllipse::GetCursor(CPoint point) const {
    const UINT id = GetCursorIdAt(point);
    return id ? reinterpret_cast<HICON>(LoadCursor(nullptr, id)) : nullptr;
}

CRect CAnnotROIEllipse::PlotShape(CDC* dc, bool shadow) {
    CRect r = GetRectScreen();
    if (shadow) r.OffsetRect(1, 1);
    CRect touched;
    // A shape without width or height is drawn as a line between its corners.
    if (r.Width() == 0 || r.Height() == 0) {
        dc->MoveTo(r.left, r.top);
        dc->LineTo(r.right, r.bottom);
        // One more pixel each way gives even a flat line a rectangle with some area to report.
        touched = CRect(r.left, r.top, r.right + 1, r.bottom + 1);
    } else {
        dc->Ellipse(r.left, r.top, r.right, r.bottom);
        touched = r;
    }
    return Bounds(touched, CAnnotImpl::PlotShape(dc, shadow));
}

CRect CAnnotROIEllipse::GetRectLabel(CDC* dc, const CString& text) {
    const CPoint left = GetScreenPosition(0, false), right = GetScreenPosition(2, false);
    CRect extent(left.x, left.y, left.x, left.y);
    dc->DrawText(text, &extent, DT_CALCRECT | DT_NOPREFIX);
    // The label sits on the side of vertex 0 away from vertex 2: with vertex 0 at x 100, vertex 2
    // at 200 and a text 40 wide, it spans 60 to 100.
    if (!(right.x < left.x)) extent.OffsetRect(-extent.Width(), 0);
    return extent;
}

std::vector<NUi::CSpan> CAnnotROIEllipse::GetShapeSpans(bool image, CPoint origin, const CRect& clip) const {
    const std::vector<POINT> points = GetShapePoints(image);
    CRect r(points[0].x, points[0].y, points[0].x, points[0].y);
    for (const POINT& p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    r.OffsetRect(-origin.x, -origin.y);
    // Without width or height the shape is the line drawn in its place,
    // its end pixel left out.
    if (r.Width() == 0 && r.Height() == 0) return {};
    if (r.Width() == 0 || r.Height() == 0) {
        // The missing dimension becomes one pixel: ends from (10,5) to (20,5) cover the ten pixels
        // 10 to 19 of row 5.
        CRect line(r.left, r.top, r.Width() == 0 ? r.left + 1 : r.right, r.Height() == 0 ? r.top + 1 : r.bottom);
        CRect shown;
        return shown.IntersectRect(line, clip) ? NUi::RectangleSpans(shown) : std::vector<NUi::CSpan>();
    }
    return NUi::EllipseSpans(r, clip);
}

bool CAnnotROIEllipse::ComputeStatistics(CVStatistics* statistics) const {
    if (!statistics) return false;
    double sx = 1, sy = 1;
    bool imager = false;
    const bool known = GetSpacing(&sx, &sy, &imager);
    const NVTransform::CPointImg v0 = GetImagePosition(0), v1 = GetImagePosition(1), v2 = GetImagePosition(2),
                                 v3 = GetImagePosition(3);
    const double a = std::hypot((v0.x - v2.x) * sx, (v0.y - v2.y) * sy) / 2;
    const double b = std::hypot((v1.x - v3.x) * sx, (v1.y - v3.y) * sy) / 2;
    // Two zero half-axes would make h divide zero by zero. One zero is fine and gives h = 1.
    if (a == 0 && b == 0) return false;
    const double h = ((a - b) / (a + b)) * ((a - b) / (a + b));
    // A series approximation of the perimeter. For a = 10 and b = 0 it gives about 39.98, close to
    // the 40 of a line of length 20 run there and back.
    statistics->m_perimeter = kPi * (a + b) * std::sqrt(1 + 35.0 / 72.0 * h + 2.0 / 15.0 * h * h);
    statistics->m_area = kPi * a * b;
    statistics->m_perimeterCalibrated = statistics->m_areaCalibrated = known;
    statistics->m_imagerCalibration = imager;
    return ComputeMaskedStatistics(statistics);
}

void CAnnotROIEllipse::WriteTo(NDcm::CSet* item, const CVOrient&, bool resolveModifier) const {
    // Pairs of opposite ends, the horizontal axis first, so the order differs from that of the
    // vertices. Ends (10,25), (30,10), (50,25), (30,40) are written as 10,25, 50,25, 30,10, 30,40.
    NVTransform::CPointImg ends[4] = {GetImagePosition(0), GetImagePosition(2), GetImagePosition(1),
                                      GetImagePosition(3)};
    const double horizontal = std::hypot(ends[0].x - ends[1].x, ends[0].y - ends[1].y);
    const double vertical = std::hypot(ends[2].x - ends[3].x, ends[2].y - ends[3].y);
    // The longer (major) axis first.
    if (vertical > horizontal) std::swap(ends[0], ends[2]), std::swap(ends[1], ends[3]);
    RG<double> data;
    for (const NVTransform::CPointImg& p : ends) {
        data.Add(p.x);
        data.Add(p.y);
    }
    item->InsertValue(NAnnot::tagGraphicAnnotationUnits, L"PIXEL");
    item->InsertValue(NAnnot::tagGraphicDimensions, 2);
    item->InsertValue(NAnnot::tagNumberOfGraphicPoints, 4);
    item->InsertValue(NAnnot::tagGraphicData, data);
    item->InsertValue(NAnnot::tagGraphicType, L"ELLIPSE");
    item->InsertValue(NAnnot::tagGraphicFilled, GetSettings().filled ? L"Y" : L"N");
    WritePrivateTagsTo(item, resolveModifier);
}

bool CAnnotROIEllipse::ReadFrom(const NDcm::CSet& item, const CVDisplayedArea& area) {
    const bool circle = NVAnnot::TypeFromString(item.GetString(NAnnot::tagGraphicType)).first == NVAnnot::TYPE_CIRCLE;
    const int expected = circle ? 2 : 4;
    int count = 0;
    // A missing count is treated as 0 and so rejected below.
    if (!item.GetValue(NAnnot::tagNumberOfGraphicPoints, &count)) count = 0;
    if (count != expected) {
        NGEventLog::LogIf(NGEventLog::Error, 12825, [&] {
            return NGEventLog::CMessage(L"unexpected number of annotation points: found %1 expected %2") << count
                                                                                                        << expected;
        });
        return false;
    }
    RG<double> c;
    item.GetValue(NAnnot::tagGraphicData, &c);
    // Checked apart from the stated point count, because the indexing below depends on the real
    // number of values.
    if (c.GetSize() != 2 * expected) {
        NGEventLog::LogIf(NGEventLog::Error, 12826, [&] {
            return NGEventLog::CMessage(L"unexpected number of coordinates: found %1 expected %2") << c.GetSize()
                                                                                                  << 2 * expected;
        });
        return false;
    }
    // Conversion comes before the circle is expanded, so that its radius is measured in pixels.
    ConvertUnitsToPixel(c, item, area);
    if (circle) {
        // Centre and a point on the circle: the ends of its axes.
        const double cx = c[0], cy = c[1], r = std::hypot(c[2] - cx, c[3] - cy);
        // The same order as WriteTo uses. Centre (30,30) with the point (30,40) has radius 10 and
        // gives 20,30, 40,30, 30,20, 30,40.
        c = RG<double>{cx - r, cy, cx + r, cy, cx, cy - r, cx, cy + r};
    }
    if (!SetImagePositions(c)) return false;
    NVTransform::CPointImg min, max;
    // The points are still in file order, possibly with the vertical axis first. Taking their
    // bounds and setting the ends anew restores left, top, right, bottom; tilted axes become the
    // upright ellipse in the bounds of their ends.
    GetRectImg(&min, &max);
    SetFromImageRect(min.x, min.y, max.x, max.y);
    Settings().filled = item.GetString(NAnnot::tagGraphicFilled) == L"Y";
    ReadPrivateTagsFrom(item);
    // Cleared last, after positions and settings have been changed, so a freshly read ellipse
    // counts as unmodified.
    SetModifiedFlag(false);
    return true;
}

// Must make the same choice as WriteShapeTo, or Shutter Shape would name a shape whose attributes
// are not written. Rounded bounds count: 10 to 50.3 across and 10 to 49.8 down are both 40, hence
// CIRCULAR.
CString CAnnotROIEllipse::GetShutterShapeName() const {
    const CRect r = GetRectImgROI();
    return r.Width() != r.Height() ? L"RECTANGULAR" : L"CIRCULAR";
}

void CAnnotROIEllipse::WriteShapeTo(CDDicomIOD* iod) const {
    const CRect r = GetRectImgROI();
    if (r.Width() != r.Height()) {
        WriteRectShutterTo(iod, r);
        return;
    }
    iod->InsertValue(NAnnot::tagShutterShape, L"CIRCULAR");
    // The row comes before the column: bounds (10,20) to (50,60) give centre 40, 30 and radius 20.
    // Integer division drops halves, so a width of 41 also has radius 20.
    iod->InsertValue(NAnnot::tagCenterOfCircularShutter,
                     RG<int>{static_cast<int>((r.top + r.bottom) / 2), static_cast<int>((r.left + r.right) / 2)});
    iod->InsertValue(NAnnot::tagRadiusOfCircularShutter, static_cast<int>((r.right - r.left) / 2));
    iod->InsertValue(NAnnot::tagShutterPresentationValue, GetShutterPValue());
}

// Accepts both shapes WriteShapeTo can produce. The axis ends are set only after the shape's
// attributes have been read, so a failure there leaves them as they were.
bool CAnnotROIEllipse::ReadShutterFrom(const CDDicomIOD* iod) {
    if (!CAnnotROIBase::ReadShutterFrom(iod)) return false;
    const CString shape = ShapeToRead(iod);
    // The bounding box in reals: a centre and radius anywhere in the integer
    // range reach beyond it. The drawing holds what lies far off at a
    // distance, so what shows of a huge circle over the image stays exact.
    NVTransform::CPointImg tl, br;
    if (shape == L"RECTANGULAR") {
        if (!ReadRectShutterFrom(&tl, &br, iod)) return false;
    } else if (shape == L"CIRCULAR") {
        RG<int> centre;
        int radius = 0;
        // The centre needs exactly two values, as both are indexed below. A radius of 0 is
        // accepted and puts all four ends on the centre.
        if (!iod->GetValue(NAnnot::tagCenterOfCircularShutter, &centre) || centre.GetSize() != 2 ||
            !iod->GetValue(NAnnot::tagRadiusOfCircularShutter, &radius) || radius < 0) {
            NGEventLog::LogIf(NGEventLog::Error, 12828,
                              [] { return NGEventLog::CMessage(L"failed to read parameters of %1 shutter") << L"CIRCULAR"; });
            return false;
        }
        const double row = centre[0], column = centre[1], r = radius;
        tl = NVTransform::CPointImg{column - r, row - r};
        br = NVTransform::CPointImg{column + r, row + r};
        ReadShutterValue(iod);
    } else {
        NGEventLog::LogIf(NGEventLog::Error, 12827,
                          [&] { return NGEventLog::CMessage(L"%1: unrecognized shutter shape") << shape; });
        return false;
    }
    // Whole-pixel midpoints, halves cut towards zero as integers divide.
    const double midX = std::trunc((tl.x + br.x) / 2), midY = std::trunc((tl.y + br.y) / 2);
    SetImagePosition(0, NVTransform::CPointImg{tl.x, midY});
    SetImagePosition(1, NVTransform::CPointImg{midX, tl.y});
    SetImagePosition(2, NVTransform::CPointImg{br.x, midY});
    SetImagePosition(3, NVTransform::CPointImg{midX, br.y});
    return true;
}
