// The zoom card's slider scale both ways and the preset a factor checks.
#include "toolsuite/cards/zoomscale.h"

#include <gtest/gtest.h>

namespace {

TEST(ZoomScale, PositionsAndFactorsMeetAtOneAndSpanTheSlider) {
    const struct {
        double factor;
        int position;
    } toPosition[] = {{0.01, 1}, {0.5, 50}, {0.99, 99}, {1.0, 100}, {2.0, 150}, {8.0, 450}};
    for (const auto& c : toPosition) EXPECT_EQ(NLVZoomScale::ToPosition(c.factor), c.position) << c.factor;
    const struct {
        int position;
        double factor;
    } toFactor[] = {{1, 0.01}, {50, 0.5}, {99, 0.99}, {100, 1.0}, {125, 1.5}, {450, 8.0}};
    for (const auto& c : toFactor) EXPECT_DOUBLE_EQ(NLVZoomScale::ToFactor(c.position), c.factor) << c.position;
    for (int p = NLVZoomScale::kLowest; p <= NLVZoomScale::kHighest; ++p)
        EXPECT_EQ(NLVZoomScale::ToPosition(NLVZoomScale::ToFactor(p) + 1e-9), p) << "round trip at " << p;
}

TEST(ZoomScale, APresetIsCheckedOnlyWhenTheFactorRoundsToIt) {
    const struct {
        double factor;
        int preset;
    } cases[] = {{1.0, 0}, {1.96, 1}, {2.04, 1}, {2.1, -1}, {2.95, 2}, {4.0, 3}, {0.5, -1}, {5.0, -1}, {0.0, -1}};
    for (const auto& c : cases) EXPECT_EQ(NLVZoomScale::PresetOf(c.factor), c.preset) << c.factor;
}

} // namespace
