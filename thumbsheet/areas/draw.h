// Small drawing helpers the areas share.
#pragma once

#include "platform/ui/uitypes.h"

class CDC;

namespace NPIDraw {

// A one-pixel 3-D frame: top and left edges in one colour, right and
// bottom in the other (the top-right and bottom-left corners theirs).
void Draw3dRect(CDC* dc, const RECT& rect, COLORREF topLeft, COLORREF bottomRight);

} // namespace NPIDraw
