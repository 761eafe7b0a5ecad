// The distance's caption and ticks: calibrated lengths in millimetres and
// inches, the imager caption, single components, unit mixtures, and the
// 1-2-5 tick spacing along a screen line.
#include "inkmarks/distancemeasure.h"
#include "pixelvane/langtable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NAnnot::CDistanceParts;

std::string Utf8(const CString& s) { return s.ToUtf8(); }

TEST(DistanceMeasure, CaptionsAndLengths) {
    struct Case {
        const char* what;
        double dx, dy;
        bool spacing;
        double sx, sy;
        bool imager;
        EIMeasure system;
        const char* text;
        double length;
        int unit;
    };
    const Case cases[] = {
        {"10 pixels at 0.5 mm", 10, 0, true, 0.5, 0.5, false, IMEASURE_METRIC, "5.00 mm", 5.0, -5},
        {"backwards reads positive", -10, 0, true, 0.5, 0.5, false, IMEASURE_METRIC, "5.00 mm", 5.0, -5},
        {"vertical, one component", 0, 8, true, 0.25, 0.5, false, IMEASURE_METRIC, "4.00 mm", 4.0, -5},
        {"diagonal, Euclidean", 6, 8, true, 0.5, 0.5, false, IMEASURE_METRIC, "5.00 mm", 5.0, -5},
        {"imperial", 127, 0, true, 0.2, 0.2, false, IMEASURE_US, "1.00 inches", 1.0, -3},
        {"imager caption", 10, 0, true, 0.5, 0.5, true, IMEASURE_METRIC, "5.00 mm (imager)", 5.0, -5},
        {"uncalibrated: pixels in plain units", 3, 4, false, 0, 0, false, IMEASURE_METRIC, "5.00 units", 5.0, -1},
        {"imager ignored without spacing", 3, 0, false, 0, 0, true, IMEASURE_METRIC, "3.00 units", 3.0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CDistanceParts parts =
            NAnnot::DistanceFromSpacing({c.dx, c.dy}, c.spacing, c.sx, c.sy, c.imager, c.system);
        CQuantity length;
        EXPECT_EQ(Utf8(NAnnot::FormatDistance(parts, &length)), c.text);
        EXPECT_NEAR(length.m_value, c.length, 1e-9);
        EXPECT_EQ(length.m_unit, c.unit);
    }
}

TEST(DistanceMeasure, ComponentsOfDifferentUnitsAreListed) {
    // An ultrasound time-distance region: seconds across, centimetres down.
    CDistanceParts parts;
    parts.x = {0.5, 4, 0};
    parts.y = {-2.0, 3, 0};
    CQuantity length{7, -5, 0};
    EXPECT_EQ(Utf8(NAnnot::FormatDistance(parts, &length)), "dy: 2.00 cm\r\ndx: 0.50 sec");
    EXPECT_EQ(length.m_unit, 0) << "no single length to tick";

    // Without units (no image) the plain length is shown and nothing ticks.
    EXPECT_EQ(Utf8(NAnnot::FormatDistance(CDistanceParts{}, &length)), "- ?");
    EXPECT_EQ(length.m_unit, 0);
}

TEST(DistanceMeasure, TicksFollowTheOneTwoFiveSeries) {
    // 100 screen pixels measuring 50 mm with ticks at least 20 pixels apart:
    // every 10 mm, the last one on the end point, 10 pixels below the line.
    auto ticks = NAnnot::ComputeTicks({10, 40}, {110, 40}, 50.0, 20, false);
    ASSERT_EQ(ticks.size(), 5u);
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(ticks[j].from, CPoint(30 + 20 * j, 40)) << j;
        EXPECT_EQ(ticks[j].to, CPoint(30 + 20 * j, 30)) << "to the right-hand normal, which points up here";
    }
    // 25 pixels at least: 12.5 mm rounds up to 20 mm, 40 pixels, 2 ticks.
    ticks = NAnnot::ComputeTicks({10, 40}, {110, 40}, 50.0, 25, true);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[0].from, CPoint(51, 41)) << "the shadow is one pixel down and right";
    // A vertical line ticks sideways.
    ticks = NAnnot::ComputeTicks({0, 0}, {0, 60}, 30.0, 20, false);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[2].from, CPoint(0, 60));
    EXPECT_EQ(ticks[2].to, CPoint(10, 60));
    // No spacing, a spacing beyond the line, a point-like or zero-length line.
    EXPECT_TRUE(NAnnot::ComputeTicks({0, 0}, {100, 0}, 50.0, 0, false).empty());
    EXPECT_TRUE(NAnnot::ComputeTicks({0, 0}, {100, 0}, 50.0, 101, false).empty());
    EXPECT_TRUE(NAnnot::ComputeTicks({5, 5}, {5, 5.001}, 50.0, 5, false).empty());
    EXPECT_TRUE(NAnnot::ComputeTicks({0, 0}, {100, 0}, 0.0, 20, false).empty());
}

} // namespace
