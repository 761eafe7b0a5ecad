// The cursors of the viewports' mouse gestures: PaneForge's own images for
// panning (117) and windowing (118), 32 x 32 with the hot spot in the middle.
#pragma once

#include "platform/ui/uitypes.h"

namespace NUIViewCursors {

constexpr UINT IDC_PAN = 117;
constexpr UINT IDC_WINDOWLEVEL = 118;

// The cursor of one of the two ids, made once; null for another id.
// User-interface thread only.
HCURSOR Load(UINT id);

} // namespace NUIViewCursors
