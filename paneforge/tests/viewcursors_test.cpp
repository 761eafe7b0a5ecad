// The viewports' own cursors come from PaneForge's bundle with their hot
// spot in the middle and the mask colour left out.
#include "paneforge/viewing/viewcursors.h"
#include "platform/ui/imagecursor.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewCursors, PanAndWindowLevelAreImagesWithTheirHotSpotInTheMiddle) {
    for (UINT id : {NUIViewCursors::IDC_PAN, NUIViewCursors::IDC_WINDOWLEVEL}) {
        const HCURSOR cursor = NUIViewCursors::Load(id);
        ASSERT_NE(cursor, nullptr) << id;
        EXPECT_EQ(NUIViewCursors::Load(id), cursor) << "made once";
        const NUi::CCursorImage* image = NUi::GetCursorImage(cursor);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixels.width, 32);
        EXPECT_EQ(image->pixels.height, 32);
        EXPECT_EQ(image->hotSpot, CPoint(15, 15));
        const auto at = [&](int x, int y) { return image->pixels.bits[static_cast<std::size_t>(y) * 32 + x]; };
        EXPECT_EQ(at(0, 0) >> 24, 0u) << "the corner is not drawn";
        EXPECT_EQ(at(15, 15), 0xFF000000u) << "the middle is black";
    }
    EXPECT_EQ(NUIViewCursors::Load(119), nullptr);
}

} // namespace
