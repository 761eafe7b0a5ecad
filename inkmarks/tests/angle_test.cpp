// The angle and COBB measurements as stored in their label attribute, on
// square and non-square pixels, and the creation layout of both kinds.
#include "inkmarks/annotangle.h"
#include "inkmarks/annottags.h"
#include "pixelvane/displayedarea.h"
#include "tagstream/set.h"

#include "testannot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The measurement as the graphic item stores it for the label.
std::string Measured(CAnnotImpl& annot) {
    NDcm::CSet item;
    annot.WriteTo(&item, CVOrient(), false);
    return item.GetString(NAnnot::tagAnnotText).ToUtf8();
}

void Place(CAnnotImpl& annot, const std::vector<NVTransform::CPointImg>& points) {
    for (std::size_t i = 0; i < points.size(); ++i) annot.SetImagePosition(static_cast<int>(i), points[i]);
}

TEST(AnnotAngle, MeasuresTheExamplesInDegrees) {
    struct Case {
        const char* name;
        bool cobb;
        double aspect; // x spacing over y spacing; 0: no spacing
        std::vector<NVTransform::CPointImg> points;
        const char* expected;
    };
    const Case cases[] = {
        // Angle: P0 ends the first arm, P1 is the apex, P2 ends the second.
        {"arms of zero length", false, 0, {{5, 5}, {5, 5}, {5, 5}}, "0.0°"},
        {"one arm of zero length", false, 0, {{5, 5}, {5, 5}, {9, 7}}, "0.0°"},
        {"opposite arms", false, 0, {{11, 5}, {10, 5}, {9, 5}}, "180.0°"},
        {"a right angle", false, 0, {{11, 5}, {10, 5}, {10, 6}}, "90.0°"},
        {"an obtuse angle", false, 0, {{20, 10}, {10, 10}, {0, 0}}, "135.0°"},
        {"square pixels of a known spacing", false, 1, {{1, 0}, {0, 0}, {1, 1}}, "45.0°"},
        {"x spacing twice the y spacing", false, 2, {{1, 0}, {0, 0}, {1, 1}}, "26.6°"},
        {"both arms stretched by the spacing", false, 2, {{1, 1}, {0, 0}, {1, -1}}, "53.1°"},
        // COBB: P0-P1 the first line (outer, inner), P2-P3 the second (inner, outer).
        {"COBB of the example", true, 0, {{10, 0}, {0, 0}, {0, 5}, {10, 15}}, "45.0°"},
        {"COBB of parallel lines, outer ends on one side", true, 0, {{10, 0}, {0, 0}, {0, 5}, {10, 5}}, "0.0°"},
        {"COBB of parallel lines, outer ends opposite", true, 0, {{10, 0}, {0, 0}, {10, 5}, {0, 5}}, "180.0°"},
        {"COBB takes no aspect correction", true, 2, {{10, 0}, {0, 0}, {0, 5}, {10, 15}}, "45.0°"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = NTest::GreyImage(std::vector<int>(16, 0), 8, false, PI_MONOCHROME2, nullptr, 4);
        ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
        if (c.aspect) loader->m_userSpacing = NVTransform::CSizeImg{0.5 * c.aspect, 0.5};
        ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, loader.get()));
        ref_ptr<CAnnotImpl> annot = c.cobb ? ref_ptr<CAnnotImpl>(new CAnnotCOBB) : ref_ptr<CAnnotImpl>(new CAnnotAngle);
        annot->SetImageContext(context.get());
        Place(*annot, c.points);
        EXPECT_EQ(Measured(*annot), c.expected);
    }
    // Without an image context the pixels count as square.
    ref_ptr<CAnnotAngle> loose(new CAnnotAngle);
    Place(*loose, {{1, 0}, {0, 0}, {1, 1}});
    EXPECT_EQ(Measured(*loose), "45.0°");
}

TEST(AnnotAngle, TheFormulaServesAllThreeVectorTypes) {
    EXPECT_DOUBLE_EQ(NAnnot::CalculateAngle(CSize(1, 0), CSize(0, 1)), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(NAnnot::CalculateAngle(NVTransform::CSizeScr{1, 0}, NVTransform::CSizeScr{-1, 0}), std::numbers::pi);
    EXPECT_DOUBLE_EQ(NAnnot::CalculateAngle(NVTransform::CSizeImg{0, 0}, NVTransform::CSizeImg{-1, 0}), 0);
    // Nearly parallel: the rounded cosine may exceed 1, the angle stays a number.
    const double tiny = NAnnot::CalculateAngle(NVTransform::CSizeImg{0.1, 0.3}, NVTransform::CSizeImg{0.2, 0.6});
    EXPECT_FALSE(std::isnan(tiny));
    EXPECT_NEAR(tiny, 0, 1e-7);
}

// Stored as one polyline of their vertices; the keyword tells COBB apart.
TEST(AnnotAngle, CreationLayoutAndStorage) {
    NTest::CShownImage shown(200);
    ref_ptr<CAnnotAngle> angle(new CAnnotAngle);
    angle->SetInitialScreenPos(shown.context.get(), CPoint(100, 100), 0);
    EXPECT_EQ(angle->GetScreenPosition(0, false), CPoint(100, 100));
    EXPECT_EQ(angle->GetScreenPosition(2, false), CPoint(132, 132)) << "the second arm waits down and right";
    // The creation drag pulls the first arm's end out of the apex.
    angle->Move(CSize(40, -20), CPoint(100, 100));
    EXPECT_EQ(angle->GetScreenPosition(0, false), CPoint(140, 80));
    EXPECT_EQ(angle->GetScreenPosition(1, false), CPoint(100, 100));
    EXPECT_FALSE(angle->IsClosedContour());

    ref_ptr<CAnnotCOBB> cobb(new CAnnotCOBB);
    cobb->SetInitialScreenPos(shown.context.get(), CPoint(100, 100), 0);
    EXPECT_EQ(cobb->GetScreenPosition(2, false), CPoint(100, 68));
    EXPECT_EQ(cobb->GetScreenPosition(3, false), CPoint(132, 68));
    cobb->Move(CSize(30, 0), CPoint(100, 100));
    EXPECT_EQ(cobb->GetScreenPosition(0, false), CPoint(130, 100)) << "the first line's outer end follows the drag";
    EXPECT_EQ(cobb->GetScreenPosition(1, false), CPoint(100, 100));

    NDcm::CSet item;
    cobb->WriteTo(&item, CVOrient(), false);
    EXPECT_EQ(item.GetString(NAnnot::tagGraphicType), L"POLYLINE");
    EXPECT_EQ(item.GetString(NAnnot::tagAnnotType), L"COBB");
    RG<double> data;
    ASSERT_TRUE(item.GetValue(NAnnot::tagGraphicData, &data));
    EXPECT_EQ(data.GetSize(), 8) << "four points, not closed";
    ref_ptr<CAnnotCOBB> back(new CAnnotCOBB);
    ASSERT_TRUE(back->ReadFrom(item, CVDisplayedArea()));
    EXPECT_TRUE(back->Equals(cobb.get()));
    ref_ptr<CAnnotAngle> wrong(new CAnnotAngle);
    EXPECT_FALSE(wrong->ReadFrom(item, CVDisplayedArea())) << "four points do not make an angle";
}

} // namespace
