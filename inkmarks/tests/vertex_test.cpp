// Annotation vertices: the arrowhead's geometry and rectangle, the rounding
// of screen positions, squared distances, and the drawing position and
// rectangles that plotting leaves.
#include "inkmarks/vertex.h"
#include "platform/ui/dc.h"

#include <gtest/gtest.h>

namespace {

using NAnnot::CVertex;

// The rectangles exclude their right and bottom edges, so they end one past the last pixel. For
// the direction (10, 0) the base lies 16 back at x = 84 and the wings at y = 92 and 108, which
// gives 84, 92, 101, 109.
TEST(Vertex, ArrowheadRectangles) {
    CDC dc;
    dc.MoveTo(7, 9);
    EXPECT_EQ(CVertex::PlotArrow(&dc, CPoint(100, 100), CSize(10, 0)), CRect(84, 92, 101, 109));
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(7, 9)) << "the drawing position is kept";
    // A zero direction has no length to divide by; the result is an empty rectangle.
    EXPECT_EQ(CVertex::PlotArrow(&dc, CPoint(100, 100), CSize(0, 0)), CRect(0, 0, 0, 0));
    // Pointing up and left along a diagonal: base 16 back, wings 8 aside.
    EXPECT_EQ(CVertex::PlotArrow(&dc, CPoint(50, 50), CSize(-3, -4)), CRect(50, 50, 67, 69));
    EXPECT_EQ(CVertex::PlotCross(&dc, CPoint(10, 20)), CRect(5, 15, 16, 26));
    EXPECT_EQ(CVertex::PlotCircle(&dc, CPoint(10, 20)), CRect(5, 15, 16, 26));
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(7, 9));
}

TEST(Vertex, ScreenPositionsAndDistances) {
    // Without an annotation the vertex maps one to one.
    CVertex v(nullptr, NAnnot::VX_CROSS, NAnnot::ACTION_LINE);
    v.SetPosition(NVTransform::CPointImg{2.5, -2.5});
    EXPECT_EQ(v.GetScreenPosition(false), CPoint(3, -2)) << "halves round up";
    EXPECT_EQ(v.GetScreenPosition(true), CPoint(4, -1));
    v.Move(NVTransform::CSizeImg{1.0, 0.25});
    EXPECT_EQ(v.GetScreenPosition(false), CPoint(4, -2));
    // The vertex now lies at (3.5, -2.25), which rounds to (4, -2). The differences are 3 and 4,
    // so the square is 25.
    EXPECT_EQ(v.CalculateDistanceSquare(CPoint(7, 2)), 25u);
    // The sum is 3600480052, which fits an unsigned 32-bit value but not a signed one.
    EXPECT_EQ(v.CalculateDistanceSquare(CPoint(-60000, 4)), 60004u * 60004u + 36u);
    v.SetScreenPosition(CPoint(11, 12));
    EXPECT_DOUBLE_EQ(v.GetPositionImg().x, 11.0);
    CVertex copy = v;
    EXPECT_EQ(copy.GetScreenPosition(false), CPoint(11, 12));
}

TEST(Vertex, PlotMovesLinesAndMarks) {
    CDC dc;
    dc.MoveTo(0, 0);
    // The vertex has a text but no marker type, and Plot returns before drawing texts for VX_NONE,
    // so the rectangle stays empty.
    CVertex start(nullptr, NAnnot::VX_NONE, NAnnot::ACTION_MOVE, L"hidden");
    start.SetPosition(NVTransform::CPointImg{20, 30});
    EXPECT_TRUE(start.Plot(&dc, false).IsRectEmpty()) << "a move without marker touches nothing";
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(20, 30));

    CVertex arrow(nullptr, NAnnot::VX_ARROW, NAnnot::ACTION_LINE_NEXT_STYLE);
    arrow.SetPosition(NVTransform::CPointImg{40, 30});
    const int style = dc.GetPenStyle();
    // The line covers 20, 30, 41, 31 and the arrowhead, pointing along (20, 0), covers 24, 22, 41,
    // 39; the expected rectangle is their union.
    const CRect touched = arrow.Plot(&dc, false);
    EXPECT_EQ(touched, CRect(20, 22, 41, 39)) << "the line's end pixels and the arrowhead along it";
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(40, 30)) << "the next line starts here";
    EXPECT_EQ(dc.GetPenStyle(), style) << "the pen of the shape is selected again";

    // The value 9 matches no enumerator and reaches the default branch of Plot, which neither
    // draws nor moves.
    CVertex skip(nullptr, NAnnot::VX_NONE, static_cast<NAnnot::EAction>(9));
    skip.SetPosition(NVTransform::CPointImg{90, 90});
    EXPECT_TRUE(skip.Plot(&dc, false).IsRectEmpty());
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(40, 30)) << "an unknown action leaves the position";
}

} // namespace
