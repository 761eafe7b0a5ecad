// Distances and profiles on a shown image: placement by the mouse, the
// caption of each calibration (millimetres, inches, imager, pixels), tick
// marks on the surface from the very first drawing, and the profile's
// labelled ends, empty caption and line profile.
#include "inkmarks/annotdistance.h"
#include "inkmarks/annottags.h"
#include "pixelvane/statistics.h"
#include "platform/ui/menu.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"

#include "shapestest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace {

// Reads the caption back from the dataset the annotation writes, so the tests check the text that
// gets stored, as UTF-8.
std::string Caption(const CAnnotDistance& d) {
    NDcm::CSet item;
    d.WriteTo(&item, CVOrient(), false);
    return item.GetString(NAnnot::tagAnnotText).ToUtf8();
}

class Distance : public ::testing::Test {
protected:
    // The tick spacing is static and so shared by every distance. Without this reset, a test that
    // sets it would leave ticks on for the next one.
    void TearDown() override { CAnnotDistance::SetMininiumTickSpacing(0); }
};

// A case with spacing 0 leaves the context without Pixel Spacing, so the length comes from the
// imager value or stays in pixels. Imperial: 10 pixels * 0.5 mm = 5 mm, and 5 / 25.4 = 0.197,
// shown as 0.20 inches.
TEST_F(Distance, CaptionOfEachCalibration) {
    struct Case {
        const char* what;
        double spacing; // 0: none
        const wchar_t* imager;
        EIMeasure system;
        const char* caption;
    } const cases[] = {
        {"10 pixels at 0.5 mm", 0.5, nullptr, IMEASURE_METRIC, "5.00 mm"},
        {"imperial", 0.5, nullptr, IMEASURE_US, "0.20 inches"},
        {"detector spacing", 0, L"0.5\\0.5", IMEASURE_METRIC, "5.00 mm (imager)"},
        {"uncalibrated", 0, nullptr, IMEASURE_METRIC, "10.00 units"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NTest::CShownGrey shown(64);
        if (c.spacing > 0) shown.context->SetPixelSpacing(c.spacing, c.spacing);
        if (c.imager) shown.image->InsertValue(NDcm::CTag(0x0018, 0x1164), CString(c.imager));
        ref_ptr<CAnnotDistance> d(new CAnnotDistance);
        d->SetMeasurementSystem(c.system);
        // The given point becomes vertex 1, and vertex 0 lies the given length to its left: 30 -
        // 10 = 20 on the same row.
        d->SetInitialScreenPos(shown.context.get(), CPoint(30, 20), 10);
        EXPECT_EQ(d->GetScreenPosition(0, false), CPoint(20, 20));
        EXPECT_EQ(d->GetScreenPosition(1, false), CPoint(30, 20));
        EXPECT_EQ(Caption(*d), c.caption);
    }
}

TEST_F(Distance, UltrasoundRegionsMeasureInTheirOwnUnits) {
    NTest::CShownGrey shown(64);
    // A time-distance strip over the whole image: 10 ms across, 1 mm down a pixel.
    auto region = std::make_unique<NDcm::CSet>();
    // The region's bounds are inclusive, so 0 to 63 covers the 64 pixels. The last two values are
    // the units across and down, which the captions below show as sec and cm.
    for (auto [tag, value] : {std::pair{0x6018, 0}, {0x601A, 0}, {0x601C, 63}, {0x601E, 63}, {0x6024, 4}, {0x6026, 3}})
        region->InsertValue(NDcm::CTag(0x0018, static_cast<WORD>(tag)), value);
    region->InsertValue(NDcm::CTag(0x0018, 0x602C), 0.01);
    region->InsertValue(NDcm::CTag(0x0018, 0x602E), 0.1);
    auto regions = std::make_unique<NDcm::CSequence>();
    // The sequence takes ownership of the region here, and the dataset takes the sequence next, so
    // the region has to be complete before this line.
    regions->InsertSet(0, std::move(region));
    shown.image->GetSet()->InsertValue(NDcm::CTag(0x0018, 0x6011), std::move(regions));
    ref_ptr<CAnnotDistance> d(new CAnnotDistance);
    d->SetInitialScreenPos(shown.context.get(), CPoint(30, 20), 10);
    EXPECT_EQ(Caption(*d), "0.10 sec");
    // Vertex 0 stays at (20, 20), so the line now spans 10 columns * 0.01 = 0.10 sec and 20 rows *
    // 0.1 = 2.00 cm. Different units cannot be joined into one length, so both are listed.
    d->SetImagePosition(1, {30, 40});
    EXPECT_EQ(Caption(*d), "dy: 2.00 cm\r\ndx: 0.10 sec");
    EXPECT_EQ(d->GetLastLength().m_unit, 0) << "no single length to tick";
    d->SetImagePosition(1, {80, 40});
    EXPECT_EQ(Caption(*d), "- ?") << "outside the region nothing is measured";
}

TEST_F(Distance, TicksFromTheFirstDrawing) {
    NTest::CShownGrey shown(160);
    shown.context->SetPixelSpacing(0.5, 0.5);
    // Sampled before the annotation exists and away from its line, as the colour to expect
    // wherever no tick may be.
    const unsigned background = shown.Pixel(5, 5);
    CAnnotDistance::SetMininiumTickSpacing(20);
    EXPECT_EQ(CAnnotDistance::GetMinimumTickSpacing(), 20);
    ref_ptr<CAnnotDistance> d(new CAnnotDistance);
    // 100 pixels, 50 mm: a tick every 10 mm (20 pixels), the last at the end.
    d->SetColor(RGB(255, 0, 0), false);
    // Metric whatever the user's setting, which other test programs change in the shared store.
    d->SetMeasurementSystem(IMEASURE_METRIC);
    // Puts the line from (20, 80) to (120, 80). No Draw call follows before the pixels are read,
    // so placing the annotation must itself draw the ticks.
    d->SetInitialScreenPos(shown.context.get(), CPoint(120, 80), 100);
    EXPECT_EQ(d->GetLastLength().m_unit, -5);
    EXPECT_DOUBLE_EQ(d->GetLastLength().m_value, 50.0);
    int ticks = 0;
    // Row 74 lies six pixels above the line, so it crosses the ticks but not the line. Both end
    // points are left out, which leaves ticks at x = 40, 60, 80 and 100.
    for (int x = 21; x < 120; ++x)
        if (shown.Pixel(x, 74) == 0xFF0000u) {
            ++ticks;
            EXPECT_EQ((x - 20) % 20, 0) << "a tick off the 20-pixel grid at " << x;
            EXPECT_EQ(shown.Pixel(x + 1, 75), 0u) << "its shadow";
        }
    EXPECT_EQ(ticks, 4) << "four ticks inside the line";
    EXPECT_EQ(shown.Pixel(120, 74), 0xFF0000u) << "the fifth on the end point";
    EXPECT_EQ(shown.Pixel(50, 74), background);

    // Below 5 pixels there are no ticks at all.
    CAnnotDistance::SetMininiumTickSpacing(4);
    // A spacing below the limit is stored as 0, so the getter does not return the 4 that was set.
    EXPECT_EQ(CAnnotDistance::GetMinimumTickSpacing(), 0);
    // Repaints the image over the old ticks. Otherwise those of the first drawing would still be
    // on the surface and the check at (40, 74) would fail.
    shown.surface->DrawImage(shown.context.get(), CSize(160, 160), 1.0);
    d->Draw();
    EXPECT_EQ(shown.Pixel(40, 74), background);
    EXPECT_EQ(shown.Pixel(40, 80), 0xFF0000u) << "the line itself";
}

TEST_F(Distance, ProfileLabelsItsEndsAndMeasuresNothing) {
    NTest::CShownGrey shown(64);
    shown.context->SetPixelSpacing(0.5, 0.5);
    ref_ptr<CAnnotDistance> profile(new CAnnotDistance(true));
    EXPECT_EQ(profile->GetType(), NVAnnot::TYPE_PROFILE);
    EXPECT_EQ(profile->GetVertex(0).GetText(), CString(L"1"));
    EXPECT_EQ(profile->GetVertex(1).GetText(), CString(L"2"));
    CAnnotDistance::SetMininiumTickSpacing(5);
    profile->SetInitialScreenPos(shown.context.get(), CPoint(40, 10), 30);
    EXPECT_EQ(Caption(*profile), "");
    EXPECT_EQ(profile->GetLastLength().m_unit, 0) << "so it never ticks";

    CVStatistics stats;
    ASSERT_TRUE(profile->ComputeStatistics(&stats));
    // Both end pixels count: 40 - 10 + 1 = 31 values, while the size below is the distance between
    // the ends, 30.
    EXPECT_EQ(stats.m_profile.GetSize(), 31) << "one value per pixel from (10, 10) to (40, 10)";
    EXPECT_EQ(profile->GetSizeImg().cx, 30.0);

    // The profile offers its information; the distance does not.
    auto menuOf = [](CAnnotDistance* a) {
        // A null menu ends the loop at once and counts as not offering the command.
        auto menu = a->CreatePopupMenu();
        bool info = false;
        for (int i = 0; menu && i < menu->GetMenuItemCount(); ++i) info |= menu->GetMenuItemID(i) == 27101;
        return info;
    };
    ref_ptr<CAnnotDistance> distance(new CAnnotDistance);
    EXPECT_TRUE(menuOf(profile.get()));
    EXPECT_FALSE(menuOf(distance.get()));

    // The copy has to carry over the profile flag given to the constructor, or it would come back
    // as a plain distance.
    ref_ptr<CVAnnot> copy = profile->CreateCopy();
    EXPECT_TRUE(copy->Equals(profile.get()));
    EXPECT_EQ(copy->GetType(), NVAnnot::TYPE_PROFILE);
}

} // namespace
