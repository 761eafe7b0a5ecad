// The indicator boxes of the layout miniature.
#include "layoutrules/hputils.h"
#include "platform/geometry.h"
#include "widgetry/monitorsystem.h"

#include <gtest/gtest.h>

namespace {

struct CBox {
    CRect box;
    int step;
};

CBox Box(const CRect& area, bool seriesArea, int rescale) {
    CBox b{};
    NHPUtils::CalcRectInfo(&b.box, &b.step, area, seriesArea, rescale);
    return b;
}

void ExpectRect(const CRect& r, int l, int t, int rr, int b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

// The sizes are those of the first call in the process: this test must stay
// the process's only caller.
TEST(HPUtils, IndicatorBoxesFollowTheFirstCallsScreenHeight) {
    ASSERT_EQ(CCtlMonitorSystem::GetScreenAreaHeight(), 1024) << "the test runs without a window system";
    const CRect area(10, 20, 200, 300);
    // u = 1024 * 100 / 25000 = 4, a series box 6 wide, margin 3.
    CBox series = Box(area, true, 100);
    ExpectRect(series.box, 13, 23, 19, 27);
    EXPECT_EQ(series.step, 9);
    CBox viewport = Box(area, false, 100);
    ExpectRect(viewport.box, 13, 293, 17, 297);
    EXPECT_EQ(viewport.step, 7);

    // Another rescale factor later changes nothing.
    CBox rescaled = Box(area, true, 300);
    ExpectRect(rescaled.box, 13, 23, 19, 27);
    EXPECT_EQ(rescaled.step, 9);
}

} // namespace
