// Small drawing helpers the areas share.
#pragma once

#include "platform/ui/uitypes.h"

class CBitmap;
class CDC;

namespace NPIDraw {

// A one-pixel 3-D frame: top and left edges in one colour, right and
// bottom in the other (the top-right and bottom-left corners theirs).
void Draw3dRect(CDC* dc, const RECT& rect, COLORREF topLeft, COLORREF bottomRight);

// Draws the picture fitted by its aspect into a box of width x height at
// (left, top), centred and one pixel in, as cells and the zoom window show
// pictures; the stretch mode is the caller's.
void DrawFitted(CDC* dc, CBitmap* picture, int left, int top, int width, int height);

} // namespace NPIDraw
