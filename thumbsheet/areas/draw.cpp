/*
 * Draws frames and pictures for the areas. FittedRect holds the fitting arithmetic: DrawFitted
 * stretches straight into its rectangle, while a caller of MakeScaled takes the size from it and
 * keeps the result.
 */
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

CRect FittedRect(CSize picture, int left, int top, int width, int height) {
    // A picture without a size counts as square. A 200 x 100 picture in a 100 x 100 box at (0, 0)
    // has aspect 2, so dh is 50 and the result is (1, 26) to (101, 76). Very flat pictures can
    // round to a height of 0, so callers may get an empty rectangle.
    const double aspect = picture.cx > 0 && picture.cy > 0 ? double(picture.cx) / picture.cy : 1.0;
    const double box = double(width) / height;
    int dw = width, dh = height;
    if (aspect > box)
        dh = static_cast<int>(std::floor(width / aspect + 0.5));
    else
        dw = static_cast<int>(std::floor(aspect * height + 0.5));
    const int x = left + 1 + (width - dw) / 2, y = top + 1 + (height - dh) / 2;
    return CRect(x, y, x + dw, y + dh);
}

void DrawFitted(CDC* dc, CBitmap* picture, int left, int top, int width, int height) {
    if (!picture || width <= 0 || height <= 0) return;
    const CSize source = picture->GetSize();
    const CRect at = FittedRect(source, left, top, width, height);
    CDC memory;
    memory.CreateCompatibleDC(dc);
    memory.SelectObject(picture);
    dc->StretchBlt(at.left, at.top, at.Width(), at.Height(), &memory, 0, 0, source.cx, source.cy, SRCCOPY);
}

bool MakeScaled(CBitmap* picture, int width, int height, int stretchMode, CBitmap* scaled) {
    // Once this line has passed, the bitmap exists even if the stretch below fails, so the caller
    // must go by the result and not by the bitmap.
    if (!picture || width <= 0 || height <= 0 || !scaled->CreateBitmap(width, height, 1, 32, nullptr)) return false;
    const CSize source = picture->GetSize();
    CDC from, to;
    from.CreateCompatibleDC(nullptr);
    from.SelectObject(picture);
    to.CreateCompatibleDC(nullptr);
    to.SelectObject(scaled);
    to.SetStretchBltMode(stretchMode);
    return to.StretchBlt(0, 0, width, height, &from, 0, 0, source.cx, source.cy, SRCCOPY) != FALSE;
}

} // namespace NPIDraw
