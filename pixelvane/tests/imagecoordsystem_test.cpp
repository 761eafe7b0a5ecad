// The image plane in patient space: DICOM's mapping of pixel centres to
// millimetres (the standard's worked example), round trips on an oblique
// plane, the plane's thickness and what a missing orientation leaves.
#include "modelcore/image.h"
#include "pixelvane/imagecoordsystem.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include "pixeltest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An empty list leaves its attribute out, which is how the last test makes its gaps. The spacing
// is in DICOM's order, the distance between rows first.
std::unique_ptr<CDImage> Plane(const RG<CString>& position, const RG<CString>& orientation, const RG<CString>& spacing) {
    auto image = NTest::GreyImage({0, 1, 2, 3}, 8, false, PI_MONOCHROME2, nullptr, 2);
    if (!position.IsEmpty()) image->InsertValue(NDcm::CTag(0x0020, 0x0032), position);
    if (!orientation.IsEmpty()) image->InsertValue(NDcm::CTag(0x0020, 0x0037), orientation);
    if (!spacing.IsEmpty()) image->InsertValue(NDcm::CTag(0x0028, 0x0030), spacing);
    return image;
}

TEST(ImageCoordSystem, PixelCentresMapAsDicomSays) {
    // A coronal plane: columns run along patient x, rows along -z; rows
    // 0.5 mm apart, columns 0.25 mm.
    auto image = Plane({L"-100", L"20", L"50"}, {L"1", L"0", L"0", L"0", L"0", L"-1"}, {L"0.5", L"0.25"});
    const CVImageCoordSystem system(image.get(), 0);
    EXPECT_DOUBLE_EQ(system.GetSpacingX(), 0.25);
    // The first value of the pair, 0.5, separates the rows and so becomes the vertical spacing;
    // the horizontal one is the second value.
    EXPECT_DOUBLE_EQ(system.GetSpacingY(), 0.5);
    const CPointPhysical p = system.ToPhysical(NVTransform::CPointImg{4, 10});
    EXPECT_DOUBLE_EQ(p[0], -100 + 4 * 0.25);
    EXPECT_DOUBLE_EQ(p[1], 20);
    EXPECT_DOUBLE_EQ(p[2], 50 - 10 * 0.5);
    const CPointPhysical origin = system.ToPhysical(NVTransform::CPointImg{0, 0});
    EXPECT_EQ(origin, CPointPhysical(-100, 20, 50)) << "image (0, 0) is the first pixel's centre";
    // The row direction (1, 0, 0) crossed with the column direction (0, 0, -1); swapping the two
    // would turn the sign.
    EXPECT_EQ(system.GetNormal(), CVector(0, 1, 0));
    // A size is a difference between points, so the position stays out of it: 2 x 0.25 along x,
    // and -2 rows of 0.5 mm along -z give +1.
    const CSizePhysical d = system.ToPhysical(NVTransform::CSizeImg{2, -2});
    EXPECT_EQ(d, CSizePhysical(0.5, 0, 1));
}

TEST(ImageCoordSystem, RoundTripsAndPlaneThicknessOnAnObliquePlane) {
    // Two angles give a row and a column direction that are unit vectors at right angles, with no
    // axis of the plane's normal left at zero.
    const double c = std::cos(0.3), s = std::sin(0.3), c2 = std::cos(0.2), s2 = std::sin(0.2);
    auto text = [](double v) {
        CString t;
        // Seventeen significant digits bring a double back unchanged, so the text form adds no
        // error to the round trip.
        t.Format(L"%.17g", v);
        return t;
    };
    auto image = Plane({L"12.5", L"-7", L"3"}, {text(c), text(s), L"0", text(-s * c2), text(c * c2), text(-s2)}, {L"0.7", L"0.9"});
    CVImageCoordSystem system;
    ASSERT_TRUE(system.Init(image.get(), 3));
    // Fractions, negative values and points far outside the small image are all valid: the mapping
    // does not clip to the pixels.
    for (const NVTransform::CPointImg p : {NVTransform::CPointImg{0, 0}, {511, 0}, {-3.25, 700.5}, {128.125, 64.5}}) {
        const NVTransform::CPointImg back = system.ToImage(system.ToPhysical(p));
        EXPECT_NEAR(back.x, p.x, 1e-9);
        EXPECT_NEAR(back.y, p.y, 1e-9);
        EXPECT_TRUE(system.IsInPlane(system.ToPhysical(p)));
    }
    CVector unitNormal = system.GetNormal();
    // Made one unit long so that the factors below are distances in millimetres. The accepted
    // distance lies between 1e-7 and 1e-5, wide enough for rounding errors.
    unitNormal.Normalize();
    const CPointPhysical on = system.ToPhysical(NVTransform::CPointImg{20, 30});
    EXPECT_FALSE(system.IsInPlane(CPointPhysical(on + unitNormal * 1e-5)));
    EXPECT_TRUE(system.IsInPlane(CPointPhysical(on + unitNormal * 1e-7)));
    // A size is judged by direction alone, without the plane's position; this one runs 40 mm along
    // a row.
    EXPECT_TRUE(system.IsInPlane(CSizePhysical(system.GetX() * 40.0)));
}

TEST(ImageCoordSystem, WhatIsMissingStopsTheReading) {
    auto noOrientation = Plane({L"1", L"2", L"3"}, {}, {L"1", L"1"});
    CVImageCoordSystem system;
    EXPECT_FALSE(system.Init(noOrientation.get(), 0));
    EXPECT_EQ(system.GetPos(), CVector(1, 2, 3)) << "the position was read before the gap";
    EXPECT_TRUE(system.GetX().IsNull());
    EXPECT_TRUE(system.GetNormal().IsNull());
    // Position, orientation and spacing are read in that order and the first gap ends the reading,
    // so the spacing stays 0 although the image has one.
    EXPECT_EQ(system.GetSpacingX(), 0.0);
    // Without a spacing nothing maps to infinity.
    const NVTransform::CPointImg p = system.ToImage(CPointPhysical(5, 5, 5));
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);

    auto noSpacing = Plane({L"0", L"0", L"0"}, {L"1", L"0", L"0", L"0", L"1", L"0"}, {});
    EXPECT_FALSE(CVImageCoordSystem().Init(noSpacing.get(), 0));
    EXPECT_FALSE(CVImageCoordSystem().Init(nullptr, 0));
    auto complete = Plane({L"0", L"0", L"0"}, {L"1", L"0", L"0", L"0", L"1", L"0"}, {L"1", L"2"});
    EXPECT_TRUE(CVImageCoordSystem().Init(complete.get(), 0));
}

} // namespace
