// NXASpatialFilters: the nine spatial filters of X-ray angiography images,
// and the one an image of the Tamrix interventional system asks for.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rgr.h"
#include "pixelvane/filter.h"

class CDImage;

namespace NXASpatialFilters {

// Filters 1 to 9, sharpening more with each; built on the first call.
const RGR<const CVFilter>& GetTamrixFilterSet();
// The filter the system's private number (1 to 9) names; none for another
// system's image, a missing or an unknown number.
ref_ptr<const CVFilter> GetDefaultXAFilter(const CDImage* image);

} // namespace NXASpatialFilters
