// Text boxes: the corners of each font orientation and justification, the
// orientation and position read back from stored corners, and the one-pixel
// box in every display orientation.
#include "inkmarks/textbox.h"

#include <gtest/gtest.h>

namespace {

using NAnnot::CBoxCorners;
using NVTransform::CPointImg;

// Each case is laid out and then read back, so the corners pin TextBoxCorners while the last two
// checks pin its inverses, OrientationFromBox and PositionFromBox. For 900 and centred, the offset
// is 40 / 2 = 20: the corners run from y = 30 up to y = -10, and reading back adds 20 to 30 and
// gives 50 again.
TEST(TextBox, LaidOutBoxesReadBackTheirOrientationAndPosition) {
    struct Case {
        int orientation;
        NVAnnot::EJustify justify;
        CPointImg first, second;
    };
    // A 40 x 12 text at (100, 50).
    const Case cases[] = {
        {0, NVAnnot::JUSTIFY_LEFT, {100, 50}, {140, 62}},
        {0, NVAnnot::JUSTIFY_RIGHT, {60, 50}, {100, 62}},
        {900, NVAnnot::JUSTIFY_LEFT, {100, 50}, {112, 10}},
        {900, NVAnnot::JUSTIFY_CENTER, {100, 30}, {112, -10}},
        {1800, NVAnnot::JUSTIFY_LEFT, {100, 50}, {60, 38}},
        {1800, NVAnnot::JUSTIFY_RIGHT, {140, 50}, {100, 38}},
        {2700, NVAnnot::JUSTIFY_LEFT, {100, 50}, {88, 90}},
        {2700, NVAnnot::JUSTIFY_RIGHT, {100, 90}, {88, 130}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << " justified " << c.justify);
        const CBoxCorners box = NAnnot::TextBoxCorners(c.orientation, c.justify, 100, 50, 40, 12);
        EXPECT_EQ(box.first, c.first);
        EXPECT_EQ(box.second, c.second);
        EXPECT_EQ(NAnnot::OrientationFromBox(box, CVOrient()), c.orientation);
        // This takes the orientation from the case, because the stored corners alone do not tell
        // along which axis the justification's offset has to be undone.
        EXPECT_EQ(NAnnot::PositionFromBox(box, c.orientation, c.justify, CVOrient()), (CPointImg{100, 50}))
            << "the text comes back where it was placed";
    }
}

// Only the order of the corners matters here, not their distance. In an unturned display, x
// running backwards means 1800 or 2700, and the direction of y then decides between the two; x
// running forwards leaves 0 or 900.
TEST(TextBox, CornerOrderGivesTheOrientation) {
    // Bottom-right above top-left and not left of it: turned 90 degrees.
    EXPECT_EQ(NAnnot::OrientationFromBox({{10, 20}, {30, 5}}, CVOrient()), 900);
    EXPECT_EQ(NAnnot::OrientationFromBox({{10, 20}, {30, 25}}, CVOrient()), 0);
    EXPECT_EQ(NAnnot::OrientationFromBox({{10, 20}, {5, 25}}, CVOrient()), 2700);
    EXPECT_EQ(NAnnot::OrientationFromBox({{10, 20}, {5, 15}}, CVOrient()), 1800);
    // The same upright box seen through a display turned upside down.
    EXPECT_EQ(NAnnot::OrientationFromBox({{10, 20}, {30, 25}}, CVOrient(2)), 1800);
}

// All 32 combinations of quarter turn, mirroring and font orientation must survive storing and
// reading with the same display orientation. The box keeps its one-pixel size because the display
// only swaps or exchanges coordinates.
TEST(TextBox, OnePixelBoxesReadBackInEveryDisplayOrientation) {
    const CPointImg p{68, 132};
    for (int turns = 0; turns < 4; ++turns)
        for (bool mirror : {false, true})
            for (int orientation : {0, 900, 1800, 2700}) {
                SCOPED_TRACE(testing::Message() << turns << " turns, mirror " << mirror << ", " << orientation);
                const CVOrient display(turns, mirror);
                const CBoxCorners box = NAnnot::OnePixelBox(orientation, NVAnnot::JUSTIFY_LEFT, display, p);
                EXPECT_EQ(NAnnot::OrientationFromBox(box, display), orientation);
                // A tolerance of 0 demands an exact result, which holds because the coordinates
                // are small whole numbers.
                EXPECT_NEAR(std::abs(box.first.x - box.second.x), 1.0, 0) << "one pixel wide";
                EXPECT_NEAR(std::abs(box.first.y - box.second.y), 1.0, 0) << "one pixel high";
            }
    // In the plain case the unit box (0, 0) to (1, 1) is just moved by p. Left justification adds
    // no offset, so the first corner is the text's position itself.
    const CBoxCorners upright = NAnnot::OnePixelBox(0, NVAnnot::JUSTIFY_LEFT, CVOrient(), p);
    EXPECT_EQ(upright.first, p);
    EXPECT_EQ(upright.second, (CPointImg{69, 133}));
    EXPECT_EQ(NAnnot::PositionFromBox(upright, 0, NVAnnot::JUSTIFY_LEFT, CVOrient()), p);
}

} // namespace
