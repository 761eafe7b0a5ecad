// Cursors drawn as bitmaps of the resource chain: a deliverable's own
// cursor images (32 x 32, the bundle's mask colour not drawn) by their id.
#pragma once

#include "platform/geometry.h"
#include "platform/ui/uitypes.h"

// Made once per id and kept while the process runs (the hot spot of the
// first request holds); null for an id no bundle has an image of.
// User-interface thread only.
HCURSOR LoadBundleCursor(UINT id, CPoint hotSpot);
