// The annotations that older versions kept inside the image itself (the
// annotation sequence, points in patient coordinates) turned into
// annotations of one frame at their image positions.
#pragma once

#include "basecraft/rgr.h"

class CDImage;
class CVAnnot;

namespace NAnnot {

// Appends the legacy marks of the frame; items that do not convert are
// skipped (logged).
void CreateLegacyAnnots(CDImage* image, int frame, RGR<CVAnnot>* annots);

} // namespace NAnnot
