#include "testsupport/shotcompare.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Only a plain count is a number of pixels: ImageMagick writes a million and
// more in exponent form, and its errors are words.
TEST(ShotCompare, OnlyAPlainCountIsANumberOfPixels) {
    const struct {
        const char* answer;
        long pixels;
    } cases[] = {
        {"0", 0},
        {"299", 299},
        {"999000\n", 999000},
        {"1.31072e+06", -1},
        {"2.304e+06", -1},
        {"12 (0.000183)", -1},
        {"compare: image widths or heights differ `a.png' @ error/compare.c/CompareImageCommand/1070.", -1},
        {"", -1},
        {"-3", -1},
        {"99999999999999999999999", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(NTest::PlainPixelCount(c.answer), c.pixels) << c.answer;
}

// Two pictures a million pixels apart, or of different sizes, never pass;
// equal ones do, and so do close ones within their limit.
TEST(ShotCompare, PicturesFarApartOrOfAnotherSizeFailTheVerdict) {
    NTest::CTempDir dir;
    const auto make = [&](const std::string& name, const std::string& size, const std::string& colour) {
        const std::string file = dir / name;
        EXPECT_EQ(NTest::Run("convert -size " + size + " xc:'" + colour + "' '" + file + "'"), 0);
        return file;
    };
    const std::string green = make("green.png", "1280x1024", "#00FF00");
    const std::string red = make("red.png", "1280x1024", "#FF0000");
    const std::string small = make("small.png", "100x100", "#00FF00");
    const std::string dot = dir / "dot.png";
    ASSERT_EQ(NTest::Run("convert '" + green + "' -fill '#FF0000' -draw 'point 5,5' '" + dot + "'"), 0);

    std::string why;
    // A million pixels and more are counted exactly, not in exponent form.
    EXPECT_EQ(NTest::PixelsApart(green, red, &why), 1280 * 1024) << why;
    EXPECT_FALSE(NTest::ShotWithin(green, red, 400));
    // compare alone answers 0 here: it compares what the two have in common.
    EXPECT_EQ(NTest::PixelsApart(green, small, &why), -1);
    EXPECT_NE(why.find("size"), std::string::npos) << why;
    EXPECT_FALSE(NTest::ShotWithin(green, small, 400));
    EXPECT_FALSE(NTest::ShotWithin(green, dir / "missing.png", 400));
    EXPECT_EQ(NTest::PixelsApart(green, dir / "missing.png", &why), -1);
    EXPECT_NE(why.find("missing.png does not exist"), std::string::npos) << why;
    { std::ofstream(dir / "text.png") << "not a picture"; }
    EXPECT_FALSE(NTest::ShotWithin(green, dir / "text.png", 400));
    EXPECT_FALSE(NTest::ShotWithin(dir / "text.png", green, 400));

    EXPECT_EQ(NTest::PixelsApart(green, dot), 1);
    EXPECT_TRUE(NTest::ShotWithin(green, dot, 1));
    EXPECT_FALSE(NTest::ShotWithin(green, dot, 0));
    EXPECT_TRUE(NTest::ShotWithin(green, green, 0, "0"));
}

} // namespace
