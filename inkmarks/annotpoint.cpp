/*
 * Sets up an annotation with a single cross vertex; the constructor adds vertex 0, which the
 * initial placement then puts at the given screen point.
 */
#include "inkmarks/annotpoint.h"

namespace {

const NVAnnot::INFO kPointInfo{NVAnnot::TYPE_POINT, 0, false, false};

} // namespace

CAnnotPoint::CAnnotPoint()
    : CAnnotImpl(kPointInfo, NVAnnot::ROI_NONE, CMenuMask::FromBits(NVAnnot::kMenuPoint)) {
    AddVertex(NAnnot::VX_CROSS, NAnnot::ACTION_MOVE);
}

ref_ptr<CVAnnot> CAnnotPoint::CreateCopy() { return ref_ptr<CVAnnot>(new CAnnotPoint(*this)); }

void CAnnotPoint::SetInitialScreenPosImpl(CPoint point, UINT) { SetScreenPosition(0, point); }
