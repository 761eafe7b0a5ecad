// The window card's number work: the scales between a window function's
// slope or parameter and its slider, both ways, at the points the card's
// users meet (the default sigmoid slope, the steps of the exponential
// scale, the ends), the names of the functions in their order, and the
// preset group of a modality and body part.
#include "toolsuite/cards/windowfunctions.h"

#include "tagwidgets/tests/langbundles.h"

#include <gtest/gtest.h>

namespace {

using namespace NLVWindowFunctions;

TEST(WindowCardNumbers, SlopeScalesBothWays) {
    const struct {
        EDWindowFunction function;
        double slope;
        int position;
    } toSlider[] = {
        {WF_EXPONENTIAL, 5.0, 13},  {WF_EXPONENTIAL, 1.5, 5},  {WF_EXPONENTIAL, 2.0, 10}, {WF_EXPONENTIAL, 80.0, 25},
        {WF_EXPONENTIAL, 1.0, 1},   {WF_LOGARITHMIC, 10.0, 18}, {WF_SIGMOID1, 4.0, 16},    {WF_SIGMOID1, 0.5, 5},
        {WF_SIGMOID1, 20.0, 38},    {WF_SIGMOID1, 100.0, 55},  {WF_SIGMOID1, 0.05, 16},   {WF_SIGMOID1, 101.0, 16},
        {WF_SIGMOID2, 0.5, 1},      {WF_SIGMOID2, 42.9, 42},   {WF_SIGMOID2, 250.0, 100}, {WF_LINEAR, 7.0, 1},
    };
    for (const auto& c : toSlider)
        EXPECT_EQ(SlopeToSliderPos(c.function, c.slope), c.position) << c.function << " slope " << c.slope;
    const struct {
        EDWindowFunction function;
        int position;
        double slope;
    } toSlope[] = {
        {WF_EXPONENTIAL, 13, 5.0}, {WF_EXPONENTIAL, 25, 80.0}, {WF_EXPONENTIAL, 1, 1.1},  {WF_EXPONENTIAL, 0, 3.0},
        {WF_EXPONENTIAL, 28, 3.0}, {WF_LOGARITHMIC, 27, 100.0}, {WF_SIGMOID1, 16, 4.0},   {WF_SIGMOID1, 0, 4.0},
        {WF_SIGMOID1, 56, 4.0},    {WF_SIGMOID1, 99, 4.0},      {WF_SIGMOID1, 5, 0.5},    {WF_SIGMOID1, 48, 30.0},
        {WF_SIGMOID1, 55, 100.0},  {WF_SIGMOID2, 0, 1.0},       {WF_SIGMOID2, 150, 100.0}, {WF_VOILUT, 9, 1.0},
    };
    for (const auto& c : toSlope)
        EXPECT_DOUBLE_EQ(SliderPosToSlope(c.function, c.position), c.slope) << c.function << " at " << c.position;
    EXPECT_EQ(GetSlopeSliderMax(WF_EXPONENTIAL), 27);
    EXPECT_EQ(GetSlopeSliderMax(WF_LOGARITHMIC), 27);
    EXPECT_EQ(GetSlopeSliderMax(WF_SIGMOID1), 55);
    EXPECT_EQ(GetSlopeSliderMax(WF_SIGMOID2), 99);
    EXPECT_EQ(GetSlopeSliderMax(WF_LINEAR), 2);
}

TEST(WindowCardNumbers, OnlyTheSecondSigmoidHasAParameter) {
    EXPECT_EQ(Param0ToSliderPos(WF_SIGMOID2, 0.5), 50);
    EXPECT_EQ(Param0ToSliderPos(WF_SIGMOID2, -2.0), -100);
    EXPECT_EQ(Param0ToSliderPos(WF_SIGMOID2, 0.259), 25);
    EXPECT_DOUBLE_EQ(SliderPosToParam0(WF_SIGMOID2, -100), -1.0);
    EXPECT_DOUBLE_EQ(SliderPosToParam0(WF_SIGMOID2, 50), 0.5);
    EXPECT_DOUBLE_EQ(SliderPosToParam0(WF_SIGMOID2, 300), 1.0);
    for (const EDWindowFunction other : {WF_LINEAR, WF_SIGMOID1, WF_EXPONENTIAL}) {
        EXPECT_EQ(Param0ToSliderPos(other, 0.5), 0);
        EXPECT_DOUBLE_EQ(SliderPosToParam0(other, 50), 0.0);
    }
}

TEST(WindowCardNumbers, FunctionNamesInTheirOrder) {
    NTagWidgetsTest::BundleList bundles;
    NTagWidgetsTest::AddBundles(bundles, {"ToolSuite_en-us.lvlang"});
    const auto& names = GetWindowFunctionNames();
    ASSERT_EQ(names.size(), 7u);
    const wchar_t* texts[] = {L"Linear",   L"VOI LUT",  L"Exponential",  L"Logarithmic",
                              L"Sigmoid 1", L"Sigmoid 2", L"Palette color"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(names[static_cast<std::size_t>(i)].first, static_cast<EDWindowFunction>(i));
        EXPECT_EQ(names[static_cast<std::size_t>(i)].second, CString(texts[i]));
    }
    NTagWidgetsTest::RemoveBundles(bundles);
    EXPECT_EQ(GetSeriesPresetGroupName(nullptr), CString());
}

} // namespace
