// An unscaled copy of an 8-bit device-independent bitmap onto 32-bit
// pixels in one pass through its colour table: what a viewport sends to its
// window for every frame of a cine.
#pragma once

#include "platform/geometry.h"

#include <vector>

struct BITMAPINFO;

namespace NUi {

struct CDibLayout;
struct CPixels;

// Copies the bitmap's rectangle from onto the target's rectangle dest
// (device pixels) inside clip (null: anywhere on the target; empty:
// nowhere). from counts rows from the first in memory, which is a bottom-up
// bitmap's bottom row: such a bitmap is turned the right way up. Parts of
// from outside the bitmap leave the target as it was; indexes past the
// colour table are black. False, nothing copied, unless the bitmap has 8
// bits, the target 32 and both rectangles the same positive size.
bool CopyIndexedDib(CPixels* target, const CRect& dest, const void* bits, const BITMAPINFO& info,
                    const CDibLayout& layout, const CRect& from, const std::vector<CRect>* clip);

} // namespace NUi
