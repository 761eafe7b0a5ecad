#include "thumbsheet/areas/draw.h"

#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"

#include <cmath>

namespace NPIDraw {

void Draw3dRect(CDC* dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    dc->FillSolidRect(r.left, r.top, w - 1, 1, topLeft);
    dc->FillSolidRect(r.left, r.top, 1, h - 1, topLeft);
    dc->FillSolidRect(r.right - 1, r.top, 1, h, bottomRight);
    dc->FillSolidRect(r.left, r.bottom - 1, w, 1, bottomRight);
}

void DrawFitted(CDC* dc, CBitmap* picture, int left, int top, int width, int height) {
    if (!picture || width <= 0 || height <= 0) return;
    const CSize source = picture->GetSize();
    const double aspect = source.cx > 0 && source.cy > 0 ? double(source.cx) / source.cy : 1.0;
    const double box = double(width) / height;
    int dw = width, dh = height;
    if (aspect > box)
        dh = static_cast<int>(std::floor(width / aspect + 0.5));
    else
        dw = static_cast<int>(std::floor(aspect * height + 0.5));
    CDC memory;
    memory.CreateCompatibleDC(dc);
    memory.SelectObject(picture);
    dc->StretchBlt(left + 1 + (width - dw) / 2, top + 1 + (height - dh) / 2, dw, dh, &memory, 0, 0, source.cx,
                   source.cy, SRCCOPY);
}

} // namespace NPIDraw
