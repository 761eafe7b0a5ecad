#include "inkmarks/annotcursors.h"

#include "platform/ui/imagecursor.h"
#include "platform/ui/input.h"
#include "widgetry/bitmapfile.h"

#include <map>

namespace NAnnot {

HCURSOR LoadAnnotCursor(UINT id) {
    if (HCURSOR standard = LoadCursor(nullptr, id)) return standard;
    // Cursors are asked for on the user-interface thread only.
    struct CMade : std::map<UINT, HCURSOR> {
        CMade() = default;
        CMade(const CMade&) = delete;
        CMade& operator=(const CMade&) = delete;
        ~CMade() {
            for (const auto& entry : *this) DestroyCursor(entry.second);
        }
    };
    static CMade made;
    const auto found = made.find(id);
    if (found != made.end()) return found->second;
    CBitmapFromFile image;
    // The bundle's mask colour (olive) is what the cursor does not draw.
    HCURSOR cursor = image.LoadResource(id) ? CreateBitmapCursor(image, CPoint(0, 0), RGB(0x80, 0x80, 0x00)) : nullptr;
    made.emplace(id, cursor);
    return cursor;
}

} // namespace NAnnot
