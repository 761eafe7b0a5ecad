// Small drawing helpers the areas share.
#pragma once

#include "platform/ui/uitypes.h"

class CBitmap;
class CDC;

namespace NPIDraw {

// A one-pixel 3-D frame: top and left edges in one colour, right and
// bottom in the other (the top-right and bottom-left corners theirs).
void Draw3dRect(CDC* dc, const RECT& rect, COLORREF topLeft, COLORREF bottomRight);

// Where a picture of the size goes fitted by its aspect into a box of
// width x height at (left, top): centred and one pixel in.
CRect FittedRect(CSize picture, int left, int top, int width, int height);

// Draws the picture fitted into the box as cells and the zoom window show
// pictures; the stretch mode is the caller's.
void DrawFitted(CDC* dc, CBitmap* picture, int left, int top, int width, int height);

// The picture stretched to width x height (both positive) in the stretch
// mode, as DrawFitted would draw it there; false when it cannot be made.
bool MakeScaled(CBitmap* picture, int width, int height, int stretchMode, CBitmap* scaled);

} // namespace NPIDraw
