// The viewport's rules that need no screen: the window/level a mouse
// movement gives, the annotation a click picks (distance, image annotations
// before the shutter, last use across a wrap of the tick count) and the
// viewport texts' font size.
#include "modelcore/image.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/viewports.h"

#include "doubles.h"
#include "pixeltest.h"

#include <gtest/gtest.h>

namespace {

// An annotation at a set squared distance from every point, last used at a set tick.
class CNearAnnot : public NTest::CFakeAnnotT<CVAnnot, CNearAnnot> {
public:
    explicit CNearAnnot(UINT distance = 0, std::uint32_t used = 0) : m_distance(distance) {
        SetLastAccessTime(COstrelTick(static_cast<std::int32_t>(used)));
    }
    UINT GetDistanceSquare(CPoint) const override { return m_distance; }
    UINT m_distance;
};

class CBareViewport : public CVViewport {
public:
    CRect GetDisplayRect() const override { return CRect(0, 0, 100, 100); }
};

struct CLevelled {
    double centre, width;
};

CLevelled Level(EPhotoInterp pi, double centre, double width, int dx, int dy, double slope = 1) {
    auto image = NTest::GreyImage({0, 4095, 4095, 0}, 12, false, pi, nullptr, 2);
    ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
    loader->m_modality = CDModalityLUT(0, slope);
    loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(centre, width), WT_USER, L"W");
    ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, loader.get()));
    const CDWindowLevel wl = CVViewport::GetNewWindowLevel(context.get(), dx, dy);
    return {wl.GetCenter(), wl.GetWidth()};
}

TEST(Viewport, MouseMovementLevelsInStepsOfTheWindow) {
    struct CCase {
        EPhotoInterp pi;
        double centre, width;
        int dx, dy;
        double slope;
        CLevelled expected;
    } const cases[] = {
        {PI_MONOCHROME2, 40, 400, 0, 0, 1, {40, 400}},
        {PI_MONOCHROME2, 40, 400, 50, 20, 1, {20, 450}},     // a pixel to the right adds 1, down lowers
        {PI_MONOCHROME1, 40, 400, 50, 20, 1, {60, 450}},     // inverted: down raises
        {PI_MONOCHROME2, 2000, 4000, 50, 20, 1, {1960, 4200}}, // steps of 4 and 2
        {PI_MONOCHROME1, 2000, 4000, -50, -20, 1, {1960, 3800}},
        {PI_MONOCHROME2, 40, 400, -1000, 0, 1, {40, 1}},      // never below the output scale
        {PI_MONOCHROME2, 40, 400, -1000, 0, 2, {40, 2}},
        {PI_MONOCHROME2, 100, 4000, 10, 1, 2, {98, 4040}},    // steps of 2, scaled by 2
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre << "/" << c.width << " by " << c.dx << "," << c.dy);
        const CLevelled got = Level(c.pi, c.centre, c.width, c.dx, c.dy, c.slope);
        EXPECT_DOUBLE_EQ(got.centre, c.expected.centre);
        EXPECT_DOUBLE_EQ(got.width, c.expected.width);
    }
    EXPECT_EQ(CVViewport::GetNewWindowLevel(nullptr, 1, 1).GetType(), WT_NONE);
}

TEST(Viewport, ClickFindsTheNearestAnnotationByLayer) {
    auto image = NTest::GreyImage({0, 1, 1, 0}, 8, false, PI_MONOCHROME2, nullptr, 2);
    ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
    ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, loader.get()));
    CBareViewport viewport;
    EXPECT_FALSE(viewport.GetClosestAnnot(CPoint(1, 1), 100)) << "no context";
    viewport.SetImageContext(context.get());

    ref_ptr<CNearAnnot> shutter(new CNearAnnot(25));
    context->SetShutter(shutter.get());
    EXPECT_EQ(viewport.GetClosestAnnot(CPoint(1, 1), 25).get(), shutter.get()) << "a shutter exactly at grab distance";
    EXPECT_FALSE(viewport.GetClosestAnnot(CPoint(1, 1), 24));

    ref_ptr<CNearAnnot> far(new CNearAnnot(25)), near(new CNearAnnot(9)), hidden(new CNearAnnot(1));
    hidden->SetVisibleFlag(false);
    context->AddImageAnnot(far.get());
    EXPECT_EQ(viewport.GetClosestAnnot(CPoint(1, 1), 25).get(), shutter.get()) << "an annotation at grab distance is not found";
    EXPECT_EQ(viewport.GetClosestAnnot(CPoint(1, 1), 26).get(), far.get()) << "annotations come before the shutter";
    context->AddImageAnnot(near.get());
    context->AddImageAnnot(hidden.get());
    RG<CVAnnotDistance> found;
    viewport.GetAnnotsWithinGrab(&found, CPoint(1, 1), 26);
    ASSERT_EQ(found.GetSize(), 2) << "the hidden one is left out";
    EXPECT_EQ(found[0].annot.get(), near.get()) << "topmost first";
    EXPECT_EQ(found[0].distance, 9u);
    EXPECT_EQ(viewport.GetClosestAnnot(CPoint(1, 1), 100).get(), near.get());

    context->SetShowImageAnnots(false);
    EXPECT_EQ(viewport.GetClosestAnnot(CPoint(1, 1), 100).get(), shutter.get()) << "hidden image annotations are not hit";
    viewport.SetImageContext(nullptr);
    context->SetShutter(nullptr);
}

TEST(Viewport, EqualDistancesGoToTheOneUsedLastAcrossATickWrap) {
    auto image = NTest::GreyImage({0, 1, 1, 0}, 8, false, PI_MONOCHROME2, nullptr, 2);
    ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
    ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, loader.get()));
    CBareViewport viewport;
    viewport.SetImageContext(context.get());
    struct CCase {
        std::uint32_t first, second;
        int expected; // 0: the first added, 1: the second
    } const cases[] = {
        {1000, 2000, 1},
        {2000, 1000, 0},
        {0xFFFFFFF0u, 0x10u, 1}, // the second was used after the tick count wrapped
        {0x10u, 0xFFFFFFF0u, 0},
        {0x7FFFFFF0u, 0x80000010u, 1}, // across the sign of the 32-bit count
        {500, 500, 0}, // a complete tie keeps the earlier entry (the topmost)
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        context->RemoveAllImageAnnots();
        ref_ptr<CNearAnnot> a(new CNearAnnot(4, c.first)), b(new CNearAnnot(4, c.second));
        context->AddImageAnnot(a.get());
        context->AddImageAnnot(b.get());
        // Topmost first: b is the earlier entry of the hit list.
        const CVAnnot* expected = c.expected == 1 ? b.get() : a.get();
        const CVAnnot* tieWinner = c.first == c.second ? b.get() : expected;
        EXPECT_EQ(viewport.GetClosestAnnot(CPoint(0, 0), 5).get(), tieWinner);
    }

    viewport.SetImageContext(nullptr);
}

TEST(Viewport, TextFontGrowsWithTheFourthRootOfTheArea) {
    struct CCase {
        unsigned long size;
        CSize area;
        unsigned long expected;
    } const cases[] = {
        {140, {100, 100}, 70}, {140, {512, 512}, 140}, {140, {2048, 2048}, 280},
        {140, {0, 0}, 70},     {200, {1024, 1024}, 280}, {140, {1024, 256}, 140},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(CVViewport::ScaleFontSize(c.size, c.area), c.expected) << c.area.cx << "x" << c.area.cy;
}

} // namespace
