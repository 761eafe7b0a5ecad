#include "pixelvane/filterrank.h"

#include "pixelvane/filterplanes.h"

#include <algorithm>
#include <cstddef>

namespace {

// Each output row is built in a row buffer; the plane's outermost rows and
// columns keep their samples.
template <class T>
void Rank(T* out, const T* in, int w, int h, CVFilterRank::ERank rank) {
    std::copy(in, in + static_cast<std::size_t>(w) * h, out);
    if (w < 3 || h < 3) return;
    for (int y = 1; y < h - 1; ++y) {
        const T* up = in + static_cast<std::size_t>(y - 1) * w;
        const T* mid = up + w;
        const T* down = mid + w;
        T* dst = out + static_cast<std::size_t>(y) * w;
        for (int x = 1; x < w - 1; ++x) {
            T n[9] = {up[x - 1],  up[x],  up[x + 1],   mid[x - 1], mid[x],
                      mid[x + 1], down[x - 1], down[x], down[x + 1]};
            switch (rank) {
            case CVFilterRank::MEDIAN:
                std::nth_element(n, n + 4, n + 9);
                dst[x] = n[4];
                break;
            case CVFilterRank::MINIMUM: dst[x] = *std::min_element(n, n + 9); break;
            case CVFilterRank::MAXIMUM: dst[x] = *std::max_element(n, n + 9); break;
            }
        }
    }
}

} // namespace

bool CVFilterRank::DoProcessFilter(void* dest, const void* source, const CCodecMetaData& format) const {
    const bool done = NVFilterPlanes::ForEachPlane(
        dest, source, format,
        [&](auto* out, const auto* in, int w, int h, const NVFilterPlanes::CRange&) { Rank(out, in, w, h, m_rank); });
    if (!done) LogUnhandledFormat(format);
    return done;
}
