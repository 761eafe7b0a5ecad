// The pixels of filled rectangles, ellipses and polygons as runs of rows,
// by the rule the device contexts fill with: a pixel belongs to a shape
// when its centre lies inside; a centre on the outline belongs only on the
// shape's left side, so right and bottom edges are exclusive and shapes
// that share an edge share no pixel. Masks, shutters and statistics count
// exactly these pixels.
#pragma once

#include "platform/geometry.h"

#include <vector>

namespace NUi {

// Columns [left, right) of one row.
struct CSpan {
    int y = 0;
    int left = 0;
    int right = 0;
    bool operator==(const CSpan& o) const { return y == o.y && left == o.left && right == o.right; }
};

// Coordinates are pixel corners: the rectangle (0, 0, 2, 2) covers four pixels.
// Rows top first, runs left to right within a row; no run is empty.
std::vector<CSpan> RectangleSpans(const CRect& rect);
// The ellipse inscribed in the rectangle (either order of corners); none when it has no width or height.
std::vector<CSpan> EllipseSpans(const CRect& rect);
// Closed outlines filled together: counts[i] corners for the i-th; fillMode
// ALTERNATE (odd number of crossings on the left) or WINDING (non-zero winding).
std::vector<CSpan> PolygonSpans(const POINT* points, const int* counts, int polygons, int fillMode);
// The same pixels, only those inside clip: a shape far larger than where it
// is shown costs what its visible part costs.
std::vector<CSpan> EllipseSpans(const CRect& rect, const CRect& clip);
std::vector<CSpan> PolygonSpans(const POINT* points, const int* counts, int polygons, int fillMode,
                                const CRect& clip);

} // namespace NUi
