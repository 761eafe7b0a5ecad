/*
 * Turns away unknown ids before loading; in both cursors the hot spot is (15, 15).
 */
#include "paneforge/viewing/viewcursors.h"

#include "widgetry/bundlecursor.h"

namespace NUIViewCursors {

HCURSOR Load(UINT id) {
    if (id != IDC_PAN && id != IDC_WINDOWLEVEL) return nullptr;
    return LoadBundleCursor(id, CPoint(15, 15));
}

} // namespace NUIViewCursors
