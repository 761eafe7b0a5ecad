// The cursors of the annotation kinds: InkMarks' own images (32 x 32, hot
// spot at the top-left pixel) by their resource id, or a standard cursor.
#pragma once

#include "platform/ui/uitypes.h"

namespace NAnnot {

// Made once and kept while the process runs; null for an id that is
// neither a standard cursor nor an image of the bundle.
HCURSOR LoadAnnotCursor(UINT id);

} // namespace NAnnot
