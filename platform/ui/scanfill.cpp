#include "platform/ui/scanfill.h"

#include "platform/ui/dc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

namespace NUi {

namespace {

using Wide = __int128;

// ceil(p / q) for q > 0.
std::int64_t CeilDiv(std::int64_t p, std::int64_t q) { return p >= 0 ? (p + q - 1) / q : -((-p) / q); }

struct CEdge {
    std::int64_t x0, y0, x1, y1; // y0 < y1
    int dir; // +1 running down, -1 up
};

// The first column whose pixel centre lies at or right of where the edge
// crosses the centre line of row y: x + 0.5 >= xi, so x = ceil(xi - 0.5),
// with xi - 0.5 = (2 x0 dy + (2y + 1 - 2 y0) dx - dy) / (2 dy) in whole numbers.
std::int64_t FirstColumn(const CEdge& e, std::int64_t y) {
    const std::int64_t dy = e.y1 - e.y0;
    const std::int64_t p = 2 * e.x0 * dy + (2 * y + 1 - 2 * e.y0) * (e.x1 - e.x0) - dy;
    return CeilDiv(p, 2 * dy);
}

int Clamp(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN / 2, INT_MAX / 2)); }

// No clip at all.
const CRect kEverywhere(INT_MIN, INT_MIN, INT_MAX, INT_MAX);

} // namespace

std::vector<CSpan> RectangleSpans(const CRect& rect) {
    const int l = std::min(rect.left, rect.right), r = std::max(rect.left, rect.right);
    const int t = std::min(rect.top, rect.bottom), b = std::max(rect.top, rect.bottom);
    std::vector<CSpan> spans;
    if (l == r) return spans;
    spans.reserve(static_cast<std::size_t>(b - t));
    for (int y = t; y < b; ++y) spans.push_back({y, l, r});
    return spans;
}

std::vector<CSpan> EllipseSpans(const CRect& rect) { return EllipseSpans(rect, kEverywhere); }

std::vector<CSpan> EllipseSpans(const CRect& rect, const CRect& clip) {
    const std::int64_t l = std::min(rect.left, rect.right), r = std::max(rect.left, rect.right);
    const std::int64_t t = std::min(rect.top, rect.bottom), b = std::max(rect.top, rect.bottom);
    std::vector<CSpan> spans;
    const std::int64_t a = r - l, h = b - t; // the axes, in half pixels of the doubled coordinates below
    if (a == 0 || h == 0) return spans;
    // Doubled coordinates about the centre: X = 2x + 1 - (l + r) for the
    // centre of column x, Y likewise; inside is X^2 h^2 + Y^2 a^2 < a^2 h^2,
    // and a centre on the outline counts on the left half only.
    const Wide a2 = Wide(a) * a, h2 = Wide(h) * h;
    const std::int64_t firstRow = std::max<std::int64_t>(t, clip.top), lastRow = std::min<std::int64_t>(b, clip.bottom);
    for (std::int64_t y = firstRow; y < lastRow; ++y) {
        const std::int64_t yy = 2 * y + 1 - (t + b);
        const Wide room = a2 * h2 - Wide(yy) * yy * a2; // X^2 h^2 must stay below this
        if (room <= 0) continue;
        auto inside = [&](std::int64_t x) {
            const std::int64_t xx = 2 * x + 1 - (l + r);
            const Wide v = Wide(xx) * xx * h2;
            return v < room || (v == room && xx < 0);
        };
        // Half the row's width, in pixels, from floating point; then made exact.
        const double half = std::sqrt(static_cast<double>(room)) / static_cast<double>(h) / 2.0;
        const double centre = static_cast<double>(l + r) / 2.0;
        std::int64_t from = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(centre - half - 0.5)), l, r);
        std::int64_t to = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(centre + half - 0.5)), l, r);
        while (from > l && inside(from - 1)) --from;
        while (from < r && !inside(from)) ++from;
        while (to < r && inside(to)) ++to;
        while (to > from && !inside(to - 1)) --to;
        from = std::max<std::int64_t>(from, clip.left);
        to = std::min<std::int64_t>(to, clip.right);
        if (to > from) spans.push_back({Clamp(y), Clamp(from), Clamp(to)});
    }
    return spans;
}

std::vector<CSpan> PolygonSpans(const POINT* points, const int* counts, int polygons, int fillMode) {
    return PolygonSpans(points, counts, polygons, fillMode, kEverywhere);
}

std::vector<CSpan> PolygonSpans(const POINT* points, const int* counts, int polygons, int fillMode,
                                const CRect& clip) {
    std::vector<CSpan> spans;
    std::vector<CEdge> edges;
    std::int64_t top = INT64_MAX, bottom = INT64_MIN;
    const POINT* p = points;
    for (int i = 0; i < polygons; p += counts[i], ++i) {
        const int n = counts[i];
        for (int k = 0; k < n; ++k) {
            const POINT& a = p[k];
            const POINT& b = p[(k + 1) % n];
            top = std::min<std::int64_t>(top, a.y);
            bottom = std::max<std::int64_t>(bottom, a.y);
            if (a.y == b.y) continue; // a horizontal edge crosses no centre line
            if (a.y < b.y)
                edges.push_back({a.x, a.y, b.x, b.y, 1});
            else
                edges.push_back({b.x, b.y, a.x, a.y, -1});
        }
    }
    std::vector<std::pair<std::int64_t, int>> crossings;
    top = std::max<std::int64_t>(top, clip.top);
    bottom = std::min<std::int64_t>(bottom, clip.bottom);
    for (std::int64_t y = top; y < bottom; ++y) {
        crossings.clear();
        for (const CEdge& e : edges)
            if (e.y0 <= y && y < e.y1) crossings.emplace_back(FirstColumn(e, y), e.dir);
        std::sort(crossings.begin(), crossings.end());
        // A pixel is inside by the crossings at or left of its centre: their
        // number is odd (alternate), or their directions do not cancel (winding).
        int count = 0;
        std::int64_t start = 0;
        for (std::size_t k = 0; k < crossings.size();) {
            const std::int64_t x = crossings[k].first;
            const bool was = fillMode == WINDING ? count != 0 : (count & 1) != 0;
            for (; k < crossings.size() && crossings[k].first == x; ++k)
                count += fillMode == WINDING ? crossings[k].second : 1;
            const bool is = fillMode == WINDING ? count != 0 : (count & 1) != 0;
            if (!was && is) start = x;
            const std::int64_t from = std::max<std::int64_t>(start, clip.left), to = std::min<std::int64_t>(x, clip.right);
            if (was && !is && to > from) spans.push_back({Clamp(y), Clamp(from), Clamp(to)});
        }
    }
    return spans;
}

} // namespace NUi
