// Rounding of image and screen positions: halves go up, so that a point on a
// pixel's edge lands in the pixel to its right or below, whatever its sign.
#pragma once

#include <cmath>

namespace NAnnot {

inline int RoundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

} // namespace NAnnot
