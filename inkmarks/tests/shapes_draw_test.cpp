// Shapes drawn through the Qt backend: the polyline open unless its stored
// points close it, the angle labels hanging at their vertex 1.
#include "inkmarks/annotangle.h"
#include "inkmarks/annotpolyline.h"
#include "inkmarks/annottags.h"
#include "pixelvane/displayedarea.h"
#include "tagstream/set.h"

#include "shapeitems.h"
#include "testannot.h"

#include <gtest/gtest.h>

namespace {

// The open polyline has no closing line on the screen; the closed one has.
TEST(AnnotPolyLine, APolylineIsDrawnOpenUnlessItsPointsCloseIt) {
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        NTest::CShownImage shown(160);
        const unsigned background = shown.Pixel(70, 70);
        ref_ptr<CAnnotPolyLine> line(new CAnnotPolyLine);
        line->SetImageContext(shown.context.get());
        RG<double> data{20, 20, 120, 20, 120, 120};
        if (closed) data.Add(20), data.Add(20);
        ASSERT_TRUE(line->ReadFrom(*NTest::PolylineItem(data), CVDisplayedArea()));
        line->SetColor(RGB(255, 0, 0), false);
        line->Draw();
        EXPECT_EQ(shown.Pixel(70, 20), 0xFF0000u) << "the first segment";
        EXPECT_EQ(shown.Pixel(120, 70), 0xFF0000u) << "the second segment";
        EXPECT_EQ(shown.Pixel(70, 70) == background, !closed) << "the diagonal back to the start";
        // Not editable: a drag changes nothing.
        line->Move(CSize(10, 10), CPoint(70, 20));
        EXPECT_EQ(line->GetImagePosition(0).x, 20);
        EXPECT_FALSE(line->IsModified());
    }
}

// The label hangs left of and below vertex 1 (the apex, the first line's
// inner end), not at vertex 0 as other kinds' labels do.
TEST(AnnotAngle, TheLabelHangsAtVertexOne) {
    for (bool cobb : {false, true}) {
        SCOPED_TRACE(cobb ? "COBB" : "angle");
        NTest::CShownImage shown(200);
        ref_ptr<CAnnotImpl> annot = cobb ? ref_ptr<CAnnotImpl>(new CAnnotCOBB) : ref_ptr<CAnnotImpl>(new CAnnotAngle);
        annot->SetInitialScreenPos(shown.context.get(), CPoint(100, 100), 0);
        // Vertex 0 pulled well away from vertex 1, up and to the right.
        annot->Move(CSize(60, -50), CPoint(100, 100));
        const CRect label = annot->GetRectLabelDrawn();
        ASSERT_FALSE(label.IsRectEmpty());
        EXPECT_EQ(label.right, 100);
        EXPECT_EQ(label.top, 100);
        EXPECT_GT(label.Width(), 10) << "a text such as 90.0°";
    }
}

} // namespace
