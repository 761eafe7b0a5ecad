// Packed device-independent bitmaps (a 40-byte header, its colour table
// and its rows in one array, as hosts hand pictures over) read into 32-bit
// pixels, with every size the header states checked against the array.
#pragma once

#include "platform/ui/gdi.h"

#include <cstddef>

namespace NUi {

// The largest picture read, in pixels.
constexpr long long kMaxPackedDibPixels = 1LL << 26;

// False, and pixels untouched, unless the array holds a 40-byte header of
// one plane, 1, 4, 8, 16 (5-5-5), 24 or 32 bits, no compression, a
// positive width, a non-zero height (negative: top row first), a colour
// table of biClrUsed entries (1 to 2^bits of them below 16 bits) and
// every row. Indices past the table give black.
bool ReadPackedDib(const void* data, std::size_t size, CPixels* pixels);

} // namespace NUi
