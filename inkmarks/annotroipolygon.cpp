/*
 * Builds, stores and measures closed outlines whose number of vertices grows while they are drawn.
 * A creation starts with two vertices on the clicked point, and FixatePoint appends the next one
 * as long as m_creating holds and the last hit names a vertex. The freehand class sends its drag
 * steps through MoveAppending, which either appends or moves the whole outline, and the release of
 * the drag ends the creation. Vertices are image positions throughout; the shutter form reduces
 * them to whole pixel numbers and so loses the fraction.
 */
#include "inkmarks/annotroipolygon.h"

#include "basecraft/eventlog.h"
#include "modelcore/dicomiod.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/statistics.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const CString kPolygonalShape = L"POLYGONAL";

// The 1-based number of the pixel a position lies in, held within the
// integers a stored vertex can hold.
int PixelNumber(double position) {
    // Position 0 gives 1 and 2.5 gives 3. ReadShutterFrom takes 0.5 off again, so 3 comes back as
    // 2.5 and is written as 3 the next time too.
    const double number = std::floor(position + 1);
    // std::clamp passes a NaN through, and casting a NaN or a double beyond the int range is
    // undefined, so both cases are settled before the cast.
    if (std::isnan(number)) return 0;
    return static_cast<int>(std::clamp(number, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

} // namespace

CAnnotROIPolygon::CAnnotROIPolygon(const NVAnnot::INFO& info, NVAnnot::EROIType role) : CAnnotROIBase(info, role) {
    // A line into the first vertex: the outline is closed from the start.
    AddVertex(NAnnot::VX_NONE, NAnnot::ACTION_LINE);
}

ref_ptr<CVAnnot> CAnnotROIPolygon::CreateCopy() { return ref_ptr<CVAnnot>(new CAnnotROIPolygon(*this)); }

// Creation ---------------------------------------------------------------------

void CAnnotROIPolygon::SetInitialScreenPosImpl(CPoint point, UINT) {
    SetLastHit(point, 0);
    SetScreenPosition(0, point);
    // Must be set, with vertex 0 as the last hit, before FixatePoint, which otherwise adds
    // nothing. Vertices 0 and 1 then share the clicked point; the edge of length zero between them
    // changes neither perimeter nor area.
    m_creating = true;
    FixatePoint();
}

void CAnnotROIPolygon::FixatePoint() {
    // A drag that started away from the rubber band ended the creation.
    if (GetLastHitVertex() == -1) m_creating = false;
    if (!m_creating) return;
    // The appended vertex starts on the last hit point and becomes the last hit itself, while the
    // one before it keeps its position.
    AddVertex(NAnnot::VX_NONE, NAnnot::ACTION_LINE);
    const int index = GetVertexCount() - 1;
    SetLastHit(GetLastHitPoint(), index);
    SetScreenPosition(index, GetLastHitPoint());
}

void CAnnotROIPolygon::EndCreation() {
    m_creating = false;
    SetLastHit(CPoint(INT_MAX, INT_MAX), -1);
}

void CAnnotROIPolygon::MoveAppending(CSize delta, CPoint from) {
    // A step continues the creation when it starts exactly where the previous one ended. With the
    // last hit at (10,10), a step from there by (3,0) appends a vertex at (13,10), and the next
    // step has to start at (13,10). Any other start clears the hit vertex, which ends the creation
    // below.
    if (!m_creating || from != GetLastHitPoint()) SetLastHit(GetLastHitPoint(), -1);
    if (GetLastHitVertex() == -1) {
        m_creating = false;
        MoveAll(ToImage(delta));
        return;
    }
    SetLastHit(CPoint(from.x + delta.cx, from.y + delta.cy), GetLastHitVertex());
    FixatePoint();
}

// Storage ----------------------------------------------------------------------

bool CAnnotROIPolygon::SetImagePositions(const RG<double>& coordinates) {
    const bool closed = IsClosedContour();
    // The repeated closing point is not a vertex: 12 values of a closed outline are 6 points and 5
    // vertices. Vertices are added as needed but not removed, so a shorter list is refused before
    // a position changes.
    const int n = coordinates.GetSize() / 2 - (closed ? 1 : 0);
    if (n < GetVertexCount()) return false;
    for (int i = 0; i < n; ++i) {
        const NVTransform::CPointImg p{coordinates[2 * i], coordinates[2 * i + 1]};
        if (i >= GetVertexCount()) AddVertex(NAnnot::VX_NONE, NAnnot::ACTION_LINE);
        SetImagePosition(i, p);
    }
    // Exact equality fits because WriteTo stores the first vertex's own coordinates again as the
    // closing point. The check follows the loop, so the vertices already hold the new positions
    // when it returns false.
    if (closed && (coordinates[2 * n] != coordinates[0] || coordinates[2 * n + 1] != coordinates[1])) {
        NGEventLog::LogIf(NGEventLog::Error, 12829,
                          L"expected a closed contour, but coordinates of last point don't agree with first");
        return false;
    }
    return true;
}

// Measurement ------------------------------------------------------------------

bool CAnnotROIPolygon::ComputeStatistics(CVStatistics* statistics) const {
    if (!statistics || !GetImageContext() || GetVertexCount() == 0) return false;
    double sx = 1, sy = 1;
    bool imager = false;
    const bool known = GetSpacing(&sx, &sy, &imager);
    double perimeter = 0, twiceArea = 0;
    // The closing edge is the first pass of the loop, so index -1 has to stand for the last
    // vertex.
    NVTransform::CPointImg prev = GetImagePosition(-1);
    for (int i = 0; i < GetVertexCount(); ++i) {
        const NVTransform::CPointImg p = GetImagePosition(i);
        perimeter += std::hypot((p.x - prev.x) * sx, (p.y - prev.y) * sy);
        twiceArea += p.y * prev.x - p.x * prev.y;
        prev = p;
    }
    statistics->m_perimeter = perimeter;
    // The sign of the sum depends on the drawing direction, hence fabs. Corners (0,0), (4,0),
    // (4,3), (0,3) sum to 24; with a spacing of 0.5 both ways the area is 24 * 0.5 * 0.5 * 0.5 = 3
    // and the perimeter 7.
    statistics->m_area = std::fabs(twiceArea) * sx * sy * 0.5;
    statistics->m_perimeterCalibrated = statistics->m_areaCalibrated = known;
    statistics->m_imagerCalibration = imager;
    return CAnnotROIBase::ComputeStatistics(statistics);
}

// The polygonal shutter --------------------------------------------------------

CString CAnnotROIPolygon::GetShutterShapeName() const { return kPolygonalShape; }

void CAnnotROIPolygon::WriteShapeTo(CDDicomIOD* iod) const {
    RG<int> vertices;
    for (int i = 0; i < GetVertexCount(); ++i) {
        // The 1-based row and column of the pixel the vertex lies in.
        const NVTransform::CPointImg p = GetImagePosition(i);
        // Row before column: a vertex at x 2.5, y 7.2 is stored as 8, 3 and read back as x 2.5, y
        // 7.5.
        vertices.Add(PixelNumber(p.y));
        vertices.Add(PixelNumber(p.x));
    }
    iod->InsertValue(NAnnot::tagShutterShape, kPolygonalShape);
    iod->InsertValue(NAnnot::tagVerticesOfThePolygonalShutter, vertices);
    iod->InsertValue(NAnnot::tagShutterPresentationValue, GetShutterPValue());
}

bool CAnnotROIPolygon::ReadShutterFrom(const CDDicomIOD* iod) {
    if (!CAnnotROIBase::ReadShutterFrom(iod)) return false;
    // The constructor has already made a vertex, which would otherwise stay in front of the stored
    // ones.
    RemoveAllVertices();
    const CString shape = ShapeToRead(iod);
    if (shape != kPolygonalShape) {
        NGEventLog::LogIf(NGEventLog::Error, 12830,
                          [&] { return NGEventLog::CMessage(L"%1: unrecognized shutter shape") << shape; });
        return false;
    }
    RG<int> vertices;
    if (!iod->GetValue(NAnnot::tagVerticesOfThePolygonalShutter, &vertices) || vertices.GetSize() == 0 ||
        vertices.GetSize() % 2 != 0) {
        NGEventLog::LogIf(NGEventLog::Error, 12831,
                          [&] { return NGEventLog::CMessage(L"%1: failed to read vertex coordinates") << shape; });
        return false;
    }
    // The grey is kept from the value's high byte, as for the other shapes.
    ReadShutterValue(iod);
    for (int i = 0; i + 1 < vertices.GetSize(); i += 2) {
        // The centre of the stored pixel.
        AddVertex(NAnnot::VX_NONE, NAnnot::ACTION_LINE)
            .SetPosition(NVTransform::CPointImg{vertices[i + 1] - 0.5, vertices[i] - 0.5});
    }
    return true;
}

// ------------------------------------------------------------- CAnnotROIFreehand

CAnnotROIFreehand::CAnnotROIFreehand(const NVAnnot::INFO& info, NVAnnot::EROIType role)
    : CAnnotROIPolygon(info, role) {}

ref_ptr<CVAnnot> CAnnotROIFreehand::CreateCopy() { return ref_ptr<CVAnnot>(new CAnnotROIFreehand(*this)); }

void CAnnotROIFreehand::MoveImpl(CSize delta, CPoint from) { MoveAppending(delta, from); }

void CAnnotROIFreehand::OnMoveCompleted() {
    // Comes first so that the creation is already over when the base class handles the release.
    EndCreation();
    CAnnotROIPolygon::OnMoveCompleted();
}
