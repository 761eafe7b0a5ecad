#include "inkmarks/annotcursors.h"

#include "platform/ui/input.h"
#include "widgetry/bundlecursor.h"

namespace NAnnot {

HCURSOR LoadAnnotCursor(UINT id) {
    if (HCURSOR standard = LoadCursor(nullptr, id)) return standard;
    return LoadBundleCursor(id, CPoint(0, 0));
}

} // namespace NAnnot
