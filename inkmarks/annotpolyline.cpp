/*
 * Turns the polygon region into an outline that starts open and is closed through the action of
 * vertex 0.
 */
#include "inkmarks/annotpolyline.h"

namespace {

const NVAnnot::INFO kPolyLineInfo{NVAnnot::TYPE_POLYGON, 132, false, false};

} // namespace

CAnnotPolyLine::CAnnotPolyLine() : CAnnotROIPolygon(kPolyLineInfo, NVAnnot::ROI_NONE) {
    // No line back into the first vertex: open until the stored points close it.
    GetVertex(0).SetAction(NAnnot::ACTION_MOVE);
}

ref_ptr<CVAnnot> CAnnotPolyLine::CreateCopy() { return ref_ptr<CVAnnot>(new CAnnotPolyLine(*this)); }

bool CAnnotPolyLine::SetImagePositions(const RG<double>& coordinates) {
    const int n = coordinates.GetSize() / 2;
    // For {1,1, 5,1, 1,1} n is 3, and elements 4 and 5 are compared exactly with 0 and 1; a lone
    // point would match itself.
    if (n > 1 && coordinates[2 * n - 2] == coordinates[0] && coordinates[2 * n - 1] == coordinates[1])
        GetVertex(0).SetAction(NAnnot::ACTION_LINE);
    return CAnnotROIPolygon::SetImagePositions(coordinates);
}

void CAnnotPolyLine::MoveImpl(CSize delta, CPoint from) { MoveAppending(delta, from); }
