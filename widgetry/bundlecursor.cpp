/*
 * Builds a cursor from a bundle bitmap on the first request for an id and answers later requests
 * from a function-local map, which owns the handles and destroys them at process exit.
 */
#include "widgetry/bundlecursor.h"

#include "platform/ui/imagecursor.h"
#include "widgetry/bitmapfile.h"

#include <map>

HCURSOR LoadBundleCursor(UINT id, CPoint hotSpot) {
    // Not copyable, since two copies would destroy the same handles twice.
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
    HCURSOR cursor = image.LoadResource(id) ? CreateBitmapCursor(image, hotSpot, RGB(0x80, 0x80, 0x00)) : nullptr;
    // A null result is stored too, so a failed id is not loaded again.
    made.emplace(id, cursor);
    return cursor;
}
