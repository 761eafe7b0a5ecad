// Rounding of image and screen positions: halves go up, so that a point on a
// pixel's edge lands in the pixel to its right or below, whatever its sign.
// Positions far outside any image (stored items may say anything) are held
// at 2^28 pixels, where sums and differences of two still fit an int.
#pragma once

#include <cmath>

namespace NAnnot {

inline int RoundHalfUp(double v) {
    constexpr double kFar = 268435456.0;
    const double r = std::floor(v + 0.5);
    if (std::isnan(r)) return 0;
    return static_cast<int>(r < -kFar ? -kFar : r > kFar ? kFar : r);
}

} // namespace NAnnot
