// The annotations of an image context that a mouse position can grab, and
// the one among them a click takes: nearest first, then the one used last.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "platform/geometry.h"
#include "platform/types.h"

class CVAnnot;
class CVImageContext;

// An annotation and its squared screen distance to a point.
struct CVAnnotDistance {
    ref_ptr<CVAnnot> annot;
    UINT distance = 0;
};

namespace NVAnnot {

// out := the shown image annotations (topmost first) strictly within grab
// (a squared distance); if none, the shown cutline sets; if none, the
// visible shutter at a distance of at most grab.
void GetAnnotsWithinGrab(const CVImageContext* context, RG<CVAnnotDistance>* out, CPoint point, UINT grab);
// The nearest; on a tie the one accessed last (ticks compared across the
// clock's wrap), then the earlier entry. Null for none.
ref_ptr<CVAnnot> GetClosestAnnot(const RG<CVAnnotDistance>& found);

} // namespace NVAnnot
