// The scan filler's runs of rectangles, ellipses and polygons compared
// pixel for pixel with masks numpy computes per pixel by the same rule
// (scanfill_reference.py).
#include "platform/ui/dc.h"
#include "platform/ui/scanfill.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Draws shapes with the scan filler and checks the runs it returns, row by row, in two ways. In
// the first test a shape holds both a text line for the reference script and the spans computed
// from the same geometry. The script runs once over the whole list, and its masks are matched to
// the shapes purely by order. The second test needs no script: it takes the unclipped runs, cuts
// them by hand and expects the clipped calls to return the same.
struct CShape {
    const char* name;
    std::string line; // the reference's input line
    CRect window; // x0, y0, width, height of the compared pixels
    std::vector<NUi::CSpan> spans;
};

// Paints the spans into a text grid, one line per row. The window's right and bottom hold its
// width and height, not edges, so they size the grid directly and must be at least 1. With window
// {-1, -1, 12, 8}, the run y = 0 from 0 to 10 fills row 1, columns 1 to 10.
std::string Mask(const std::vector<NUi::CSpan>& spans, const CRect& w) {
    std::vector<std::string> rows(static_cast<std::size_t>(w.bottom), std::string(static_cast<std::size_t>(w.right), '.'));
    for (const NUi::CSpan& s : spans)
        for (int x = s.left; x < s.right; ++x) {
            const int row = s.y - w.top, col = x - w.left;
            // The bounds test keeps the write inside the grid. A pixel outside still leaves a
            // mark, so a shape that spills over its window fails the comparison instead of being
            // cut off unseen.
            if (row >= 0 && row < w.bottom && col >= 0 && col < w.right) rows[row][col] = '#';
            else rows[0][0] = '!'; // outside the window: never the reference's
        }
    std::string out;
    for (const std::string& r : rows) out += r + "\n";
    return out;
}

std::string Window(const CRect& w) {
    return std::to_string(w.left) + " " + std::to_string(w.top) + " " + std::to_string(w.right) + " " +
           std::to_string(w.bottom);
}

// The corners go to both sides as given, so {10, 6, 0, 0} reaches the filler and the reference
// with right below left, and each has to order them itself.
CShape Rect(const char* name, CRect w, CRect r) {
    return {name,
            "rect " + Window(w) + " " + Window(r),
            w, NUi::RectangleSpans(r)};
}

CShape Ellipse(const char* name, CRect w, CRect r) {
    return {name, "ellipse " + Window(w) + " " + Window(r), w, NUi::EllipseSpans(r)};
}

// The filler takes the corners of all polygons in one flat array plus a count for each polygon,
// while the reference gets them as text with a bar between polygons. The square with a hole
// becomes eight points with counts {4, 4}, written "0,0 10,0 10,10 0,10 | 3,3 7,3 7,7 3,7".
CShape Polygon(const char* name, CRect w, int mode, std::vector<std::vector<POINT>> polygons) {
    std::string line = "polygon " + Window(w) + (mode == WINDING ? " winding" : " alternate");
    std::vector<POINT> points;
    std::vector<int> counts;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        if (i) line += " |";
        for (const POINT& p : polygons[i]) line += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        points.insert(points.end(), polygons[i].begin(), polygons[i].end());
        counts.push_back(static_cast<int>(polygons[i].size()));
    }
    return {name, line, w,
            NUi::PolygonSpans(points.data(), counts.data(), static_cast<int>(counts.size()), mode)};
}

TEST(ScanFill, RunsEqualNumpysPerPixelMasks) {
    // Windows are x0, y0, width, height, a pixel or more round each shape.
    const std::vector<CShape> shapes = {
        Rect("rectangle", {-1, -1, 12, 8}, {0, 0, 10, 6}),
        Rect("rectangle given by its other corners", {-1, -1, 12, 8}, {10, 6, 0, 0}),
        Rect("rectangle without width", {-1, -1, 6, 6}, {2, 0, 2, 4}),
        Ellipse("circle of even diameter", {-1, -1, 12, 12}, {0, 0, 10, 10}),
        Ellipse("circle of odd diameter", {-1, -1, 11, 11}, {0, 0, 9, 9}),
        Ellipse("wide ellipse", {-1, -1, 23, 9}, {0, 0, 21, 7}),
        Ellipse("tall ellipse at negative coordinates", {-8, -12, 9, 26}, {-7, -11, 0, 12}),
        Ellipse("ellipse given by its other corners", {-1, -1, 16, 10}, {14, 8, 0, 0}),
        Ellipse("one pixel", {-1, -1, 3, 3}, {0, 0, 1, 1}),
        Ellipse("two by one", {-1, -1, 4, 3}, {0, 0, 2, 1}),
        Ellipse("one pixel high and long", {-1, -1, 42, 3}, {0, 0, 40, 1}),
        Ellipse("without width", {-1, -1, 4, 7}, {1, 0, 1, 5}),
        Ellipse("far from the origin", {99999, 49999, 34, 22}, {100000, 50000, 100032, 50020}),
        Ellipse("large", {-1, -1, 403, 253}, {0, 0, 401, 251}),
        Polygon("square with horizontal edges", {-1, -1, 8, 8}, ALTERNATE, {{{0, 0}, {5, 0}, {5, 5}, {0, 5}}}),
        // Edges that pass exactly through pixel centres: (1, 3) to (0, 0)
        // crosses row 1's centre line at x = 0.5.
        Polygon("triangle through pixel centres", {-1, -1, 12, 9}, ALTERNATE, {{{0, 0}, {1, 3}, {9, 7}, {10, 0}}}),
        Polygon("diamond", {-1, -1, 13, 13}, ALTERNATE, {{{5, 0}, {10, 5}, {5, 10}, {0, 5}}}),
        Polygon("star by alternation", {-1, -1, 23, 22}, ALTERNATE, {{{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}}}),
        Polygon("star by winding", {-1, -1, 23, 22}, WINDING, {{{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}}}),
        Polygon("bow tie", {-1, -1, 14, 10}, ALTERNATE, {{{0, 0}, {12, 8}, {12, 0}, {0, 8}}}),
        Polygon("square with a hole by alternation", {-1, -1, 12, 12}, ALTERNATE,
                {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {7, 3}, {7, 7}, {3, 7}}}),
        Polygon("square with a same-way square by winding", {-1, -1, 12, 12}, WINDING,
                {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {7, 3}, {7, 7}, {3, 7}}}),
        Polygon("square with a reversed square by winding", {-1, -1, 12, 12}, WINDING,
                {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {3, 7}, {7, 7}, {7, 3}}}),
        Polygon("steep and shallow edges at negative coordinates", {-21, -6, 40, 16}, ALTERNATE,
                {{{-20, -5}, {17, -2}, {3, 9}, {-1, 0}}}),
        Polygon("two corners only", {-1, -1, 6, 6}, ALTERNATE, {{{0, 0}, {4, 4}}}),
    };
    NTest::CTempDir dir;
    const std::string input = dir / "shapes.txt";
    {
        // The enclosing block closes the stream, which flushes the file before the script is
        // started on it.
        std::ofstream out(input);
        for (const CShape& s : shapes) out << s.line << "\n";
    }
    std::string output;
    ASSERT_EQ(NTest::Run("/usr/bin/python3 '" LV_SCANFILL_REFERENCE "' < '" + input + "'", &output), 0) << output;
    std::istringstream masks(output);
    for (const CShape& s : shapes) {
        SCOPED_TRACE(s.name);
        // A blank line ends a shape's mask. If the script printed too few masks, expected stays
        // empty and the comparison fails, since a window has at least one row.
        std::string expected, row;
        while (std::getline(masks, row) && !row.empty()) expected += row + "\n";
        EXPECT_EQ(Mask(s.spans, s.window), expected);
        // Runs come top first, left to right, none empty or overlapping.
        for (std::size_t i = 0; i < s.spans.size(); ++i) {
            // The mask cannot show an empty run or a pixel painted twice, so the runs themselves
            // are checked as well.
            EXPECT_LT(s.spans[i].left, s.spans[i].right);
            if (i) {
                // The strict comparison also rejects runs that merely touch: 0 to 3 followed by 3
                // to 5 in one row must come as the single run 0 to 5.
                EXPECT_TRUE(s.spans[i - 1].y < s.spans[i].y ||
                            (s.spans[i - 1].y == s.spans[i].y && s.spans[i - 1].right < s.spans[i].left));
            }
        }
    }
}

// Clipped, the runs are those of the whole shape cut to the clip; a shape
// far larger than the clip costs only what the clip holds.
TEST(ScanFill, ClippedRunsAreTheWholeShapesCut) {
    // Runs are half open, and so is the clip. With clip {2, 3, 8, 6} a run 0 to 10 in row 3
    // becomes 2 to 8, and row 6 is dropped. A run left without pixels is dropped too, because the
    // clipped calls must not return empty ones.
    auto cut = [](const std::vector<NUi::CSpan>& spans, const CRect& clip) {
        std::vector<NUi::CSpan> out;
        for (NUi::CSpan s : spans) {
            if (s.y < clip.top || s.y >= clip.bottom) continue;
            s.left = std::max(s.left, static_cast<int>(clip.left));
            s.right = std::min(s.right, static_cast<int>(clip.right));
            if (s.left < s.right) out.push_back(s);
        }
        return out;
    };
    const CRect ellipses[] = {{0, 0, 10, 10}, {0, 0, 21, 7}, {-7, -11, 0, 12}, {14, 8, 0, 0}, {0, 0, 401, 251}};
    const std::vector<POINT> star = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    const int count = static_cast<int>(star.size());
    // These are true edges, unlike the windows above. {30, 30, 40, 40} lies inside the box of the
    // 401 by 251 ellipse but wholly outside its curve, so it must give no runs there, and the last
    // clip is empty.
    const CRect clips[] = {{2, 3, 8, 6}, {-5, -5, 4, 100}, {5, -20, 500, 4}, {30, 30, 40, 40}, {0, 0, 0, 0}};
    for (const CRect& clip : clips) {
        SCOPED_TRACE(Window(clip));
        for (const CRect& r : ellipses) EXPECT_EQ(NUi::EllipseSpans(r, clip), cut(NUi::EllipseSpans(r), clip)) << Window(r);
        for (int mode : {ALTERNATE, WINDING})
            EXPECT_EQ(NUi::PolygonSpans(star.data(), &count, 1, mode, clip),
                      cut(NUi::PolygonSpans(star.data(), &count, 1, mode), clip));
    }

    // A circle of radius 2^28 about the origin and a square of that half
    // side cover all of a small clip by the origin: one full run a row.
    const int far = 1 << 28;
    const CRect clip(-50, -40, 50, 40);
    std::vector<NUi::CSpan> full;
    for (int y = clip.top; y < clip.bottom; ++y) full.push_back({y, static_cast<int>(clip.left), static_cast<int>(clip.right)});
    // The box is 2^29 rows high, so walking the rows outside the clip would show as a very slow
    // test. Squared coordinates reach 2^56, far more than a 32-bit int holds.
    EXPECT_EQ(NUi::EllipseSpans(CRect(-far, -far, far, far), clip), full);
    const POINT square[] = {{-far, -far}, {far, -far}, {far, far}, {-far, far}};
    const int four = 4;
    EXPECT_EQ(NUi::PolygonSpans(square, &four, 1, ALTERNATE, clip), full);
}

} // namespace
