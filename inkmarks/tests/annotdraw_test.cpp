// Drawing annotations: the outline over its black shadow, what an invisible
// annotation leaves, the label's text (measurement, label number), its place
// beside a vertex and inside the surface, and the label font's size.
#include "inkmarks/annotimpl.h"

#include "qtenvironment.h"
#include "testannot.h"

#include <gtest/gtest.h>

namespace {

// Painting needs the Qt backend, here without a display.
const testing::Environment* const kQt = testing::AddGlobalTestEnvironment(new NTest::CQtEnvironment("inkmarks-draw"));

using NTest::CTestAnnot;

TEST(AnnotDraw, OutlineOverItsShadowAndTheRectangleItCovers) {
    NTest::CShownImage shown;
    // The background is sampled before the line exists and away from its place. The later
    // comparison with (70, 62) relies on both spots showing the same grey.
    const unsigned background = shown.Pixel(10, 10);
    auto line = NTest::Line(NTest::kDistanceInfo, CPoint(40, 0));
    line->SetColor(RGB(255, 0, 0), false);
    line->SetInitialScreenPos(shown.context.get(), CPoint(50, 60), 0);
    EXPECT_EQ(shown.Pixel(70, 60), 0xFF0000u) << "the line in its colour";
    EXPECT_EQ(shown.Pixel(70, 61), 0x000000u) << "its shadow one pixel down";
    EXPECT_EQ(shown.Pixel(70, 62), background);
    EXPECT_EQ(shown.Pixel(50, 55), 0xFF0000u) << "the cross at the first vertex";
    // The line runs from (50, 60) to (90, 60) and its crosses reach 5 pixels each way, so the
    // colour covers x 45 to 95 and y 55 to 65. The shadow, one pixel right and down, extends that
    // to 96 and 66, and the exclusive right and bottom of a CRect make it 97 and 67.
    const CRect drawn = line->GetRectDrawn();
    EXPECT_EQ(drawn, CRect(45, 55, 97, 67)) << "crosses of 11 pixels and their shadows";

    // Hidden annotations draw nothing and remember nothing.
    line->SetVisibleFlag(false);
    // No Draw() stands between the flag and this check, so changing the flag must itself empty the
    // remembered rectangle.
    EXPECT_TRUE(line->GetRectDrawn().IsRectEmpty());
    shown.context->SetShowImageAnnots(false);
    line->SetVisibleFlag(true);
    EXPECT_FALSE(line->IsVisible()) << "the context hides image annotations";
    EXPECT_TRUE(line->GetRectDrawn().IsRectEmpty());
    shown.context->SetShowImageAnnots(true);
    // Shutters follow the shutter state instead.
    auto shutter = NTest::Triangle(NVAnnot::ROI_SHUTTER);
    shutter->SetInitialScreenPos(shown.context.get(), CPoint(20, 20), 0);
    shown.context->SetShutterState(NVAnnot::SHUTTER_NONE);
    EXPECT_FALSE(shutter->IsVisible());
    shown.context->SetShutterState(NVAnnot::SHUTTER_SHOW);
    // With image annotations switched off and the shutter state on SHOW, the shutter must still
    // count as visible. That separates its rule from the line's, which the same switch hid above.
    shown.context->SetShowImageAnnots(false);
    EXPECT_TRUE(shutter->IsVisible());
}

TEST(AnnotDraw, ClosedContoursCloseAndFilledOnesFillOnlyInColour) {
    NTest::CShownImage shown;
    auto triangle = NTest::Triangle();
    triangle->SetColor(RGB(0, 0, 255), false);
    triangle->SetInitialScreenPos(shown.context.get(), CPoint(100, 100), 0);
    EXPECT_EQ(shown.Pixel(100, 115), 0x0000FFu) << "the edge back to the first vertex";
    // Sampled while the triangle is still an outline, so that the blue found here after filling
    // can come from the fill alone.
    const unsigned inside = shown.Pixel(110, 105);
    EXPECT_NE(inside, 0x0000FFu);

    triangle->Settings().filled = true;
    // Settings() hands out the fields themselves, so writing one repaints nothing; Draw() has to
    // follow before the pixels are read.
    triangle->Draw();
    EXPECT_EQ(shown.Pixel(110, 105), 0x0000FFu) << "filled in colour";
    EXPECT_EQ(shown.Pixel(100, 115), 0x0000FFu) << "the colour pass covers the shadow's inside";
}

TEST(AnnotDraw, LabelTextsNumbersAndEmptyLabels) {
    NTest::CShownImage shown;
    auto line = NTest::Line();
    line->SetInitialScreenPos(shown.context.get(), CPoint(100, 100), 0);
    const CRect withoutText = line->GetRectDrawn();

    // m_measure is a plain member, so the text reaches the surface and the label rectangle with
    // the next Draw().
    line->m_measure = L"12.50 mm";
    line->Draw();
    const CRect label = line->GetRectLabelDrawn();
    EXPECT_EQ(label.right, 100) << "left of vertex 0";
    EXPECT_EQ(label.top, 100);
    EXPECT_GT(label.Width(), 20);
    CRect both;
    both.UnionRect(withoutText, label);
    EXPECT_TRUE(line->GetRectDrawn().PtInRect(CPoint(label.left, label.top)));

    // A label number adds a line; a text typed by the user replaces the measurement.
    line->SetLabelNumber(7);
    shown.context->SetShowAnnotLabels(true);
    line->Draw();
    EXPECT_GT(line->GetRectLabelDrawn().Height(), label.Height());
    line->SetText(L"Mine");
    // SetText() is not followed by Draw() here, so it has to redraw by itself. The label can be
    // narrower than "12.50 mm" only if the measurement is gone and not merely joined by the typed
    // text.
    EXPECT_LT(line->GetRectLabelDrawn().Width(), label.Width());
}

// The surface is 200 by 200. A 30 by 12 label normally ends at the x of its vertex and starts at
// its y: vertex (100, 100) gives (70, 100, 100, 112). At (10, 100) it would start at -20 and is
// pushed to 0; at (100, 195) it would end at 207 and is pushed up to 188. A label of 300 by 250
// keeps its right and bottom edges at 200 and overhangs left and top.
TEST(AnnotDraw, LabelsStayInsideTheSurface) {
    NTest::CShownImage shown;
    struct CCase {
        const char* name;
        CPoint at, to;     // vertex 0 and the offset of vertex 1
        CRect label;       // measured, at (0, 0)
        CRect expected;
    } const cases[] = {
        {"left of vertex 0", {100, 100}, {40, 0}, {0, 0, 30, 12}, {70, 100, 100, 112}},
        {"above a line leaving down-left", {100, 100}, {-40, 20}, {0, 0, 30, 12}, {70, 88, 100, 100}},
        {"moved right at the left edge", {10, 100}, {40, 0}, {0, 0, 30, 12}, {0, 100, 30, 112}},
        {"moved up at the bottom", {100, 195}, {40, 0}, {0, 0, 30, 12}, {70, 188, 100, 200}},
        {"moved down at the top", {100, 100}, {-40, -110}, {0, 0, 30, 12}, {70, 100, 100, 112}},
        {"larger than the surface", {100, 100}, {40, 0}, {0, 0, 300, 250}, {-100, -50, 200, 200}},
        // Vertex 0 off the surface: the first visible vertex takes the label.
        {"at the visible vertex", {-20, 100}, {60, 0}, {0, 0, 30, 12}, {10, 100, 40, 112}},
        {"no vertex visible", {-100, -100}, {40, 0}, {0, 0, 30, 12}, {0, 0, 0, 0}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = NTest::Line(NTest::kDistanceInfo, c.to);
        // The position is worked out from the vertices on the screen, so the line is placed first;
        // the label passed in contributes its size.
        line->SetInitialScreenPos(shown.context.get(), c.at, 0);
        EXPECT_EQ(line->CalculateLabelPosition(c.label, 0), c.expected);
    }
}

// With scale type 0 the size follows the surface in proportion to 512: 1024 doubles 140 to 280.
// Type 1 grows more slowly: 1024 gives 200 and 256 gives 100. The results stop at 70 from below,
// also for an empty surface, which must not lead to a division by zero.
TEST(AnnotDraw, LabelFontGrowsWithTheSurface) {
    struct CCase {
        int configured;
        CSize dib;
        int scaleType;
        int expected;
    } const cases[] = {
        {140, {512, 512}, 0, 140}, {140, {1024, 1024}, 0, 280}, {140, {256, 256}, 0, 70},
        {140, {1024, 1024}, 1, 200}, {140, {256, 256}, 1, 100}, {100, {10, 10}, 1, 70},
        {140, {0, 0}, 0, 70},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dib.cx << " scale type " << c.scaleType);
        EXPECT_EQ(CAnnotImpl::ScaleFontSize(c.configured, c.dib, c.scaleType), c.expected);
    }
}

} // namespace
