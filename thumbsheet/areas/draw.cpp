#include "thumbsheet/areas/draw.h"

#include "platform/ui/dc.h"

namespace NPIDraw {

void Draw3dRect(CDC* dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    dc->FillSolidRect(r.left, r.top, w - 1, 1, topLeft);
    dc->FillSolidRect(r.left, r.top, 1, h - 1, topLeft);
    dc->FillSolidRect(r.right - 1, r.top, 1, h, bottomRight);
    dc->FillSolidRect(r.left, r.bottom - 1, w, 1, bottomRight);
}

} // namespace NPIDraw
