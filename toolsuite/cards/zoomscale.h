// The zoom card's slider scale: factors below 1 in hundredths on positions
// 1 to 99, factors 1 to 8 in fiftieths on positions 100 to 450.
#pragma once

#include <cmath>

namespace NLVZoomScale {

inline constexpr int kLowest = 1;
inline constexpr int kHighest = 450;

inline int ToPosition(double factor) {
    return static_cast<int>(factor < 1 ? factor * 100 : factor * 50 + 50);
}

inline double ToFactor(int position) { return position >= 100 ? (position - 50) / 50.0 : position / 100.0; }

// The preset (0 for 1x to 3 for 4x) the factor rounds to in tenths; -1 for none.
inline int PresetOf(double factor) {
    const int tenths = static_cast<int>(std::floor(10 * factor + 0.5));
    return tenths % 10 == 0 && tenths >= 10 && tenths <= 40 ? tenths / 10 - 1 : -1;
}

} // namespace NLVZoomScale
