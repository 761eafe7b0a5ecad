// The polyline drawn through the Qt backend: open unless its stored points
// close it.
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

} // namespace
