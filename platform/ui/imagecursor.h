// Cursors of one's own, made from a bitmap: the bitmap's pixels of the
// mask colour are not drawn and the hot spot is one of its pixels. Shown
// with SetCursor like the standard ones.
#pragma once

#include "platform/ui/gdi.h"

// Null for a bitmap without pixels or a hot spot outside it. The cursor
// lives until DestroyCursor.
HCURSOR CreateBitmapCursor(const CBitmap& image, CPoint hotSpot, COLORREF maskColour);
// False for a standard cursor or null.
BOOL DestroyCursor(HCURSOR cursor);

namespace NUi {

// What the backend shows of a cursor made from a bitmap: 32-bit pixels
// 0xAARRGGBB (alpha 0 where the mask colour was) and the hot spot.
struct CCursorImage {
    CPixels pixels;
    CPoint hotSpot;
};
// Null for a standard cursor or null.
const CCursorImage* GetCursorImage(HCURSOR cursor);

} // namespace NUi
