// Display properties: what is given, what a reset takes away, and how many
// indicator squares a set asks for.
#include "layoutrules/properties.h"

#include <gtest/gtest.h>

namespace {

TEST(Properties, PinAndCineExcludeEachOther) {
    CVViewportProperties viewport;
    viewport.SetPropCine(CINE_ON, 10, CINE_BOUNCE);
    viewport.SetPropPin(CUTLINE_SETS_ALL);
    EXPECT_TRUE(viewport.GetPropPin(nullptr));
    EXPECT_FALSE(viewport.GetPropCine(nullptr, nullptr, nullptr));
    EXPECT_EQ(viewport.GetPropCount(), 1);
    viewport.SetPropCine(CINE_MANUAL, 3, CINE_UP);
    EXPECT_FALSE(viewport.GetPropPin(nullptr));
    EVCineType type = CINE_DEFAULT;
    int speed = 0;
    EVCineDir dir = CINE_DOWN;
    EXPECT_TRUE(viewport.GetPropCine(&type, &speed, &dir));
    EXPECT_EQ(type, CINE_MANUAL);
    EXPECT_EQ(speed, 3);
    EXPECT_EQ(dir, CINE_UP);
    EXPECT_EQ(viewport.GetPropCount(), 1);
}

TEST(Properties, AViewportResetKeepsTheSeriesPart) {
    CVViewportProperties viewport;
    viewport.SetPropWindow(CDWindowLevel(WT_AUTO));
    viewport.SetPropPin(CUTLINE_SETS_FIRST_LAST);
    viewport.SetPropOrientation(L"A\\P");
    viewport.SetPlugIn(L"Fusion");
    EXPECT_EQ(viewport.GetPropCount(), 3) << "the plug-in has no square";
    viewport.Reset();
    CDWindowLevel window;
    EXPECT_TRUE(viewport.GetPropWindow(&window));
    EXPECT_EQ(window.GetType(), WT_AUTO);
    EXPECT_FALSE(viewport.GetPropPin(nullptr));
    EXPECT_EQ(viewport.GetPropCount(), 2);

    CVSeriesProperties series;
    series.SetPlugIn(L"Fusion");
    EXPECT_EQ(series.GetPropCount(), 0);
    series.SetPlugIn(L"");
    CString name = L"kept";
    EXPECT_FALSE(series.GetPlugIn(&name)) << "an empty name removes the plug-in";
    EXPECT_EQ(name, CString(L"kept"));
    series.SetPropZoom(CVZoom(CVZoom::TRUE_SIZE, 2.5));
    CVZoom zoom;
    EXPECT_TRUE(series.GetPropZoom(&zoom));
    EXPECT_EQ(zoom, CVZoom(CVZoom::TRUE_SIZE, 1.0));
    series.Reset();
    EXPECT_FALSE(series.GetPropZoom(&zoom));
    EXPECT_EQ(series.GetPropCount(), 0);
}

} // namespace
