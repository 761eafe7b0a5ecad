// Grabs of the X screen by ImageMagick's import and their comparison with
// other pictures by testsupport/shot_compare.sh: the one way the tests of
// windows on a real display take and judge their pictures.
#pragma once

#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#ifndef LV_SHOT_COMPARE
#error "LV_SHOT_COMPARE names the picture comparison script: link LvTestSupport"
#endif

namespace NTest {

// A rectangle of the screen in screen pixels; made from any rectangle with
// left, top, Width() and Height() (a CRect).
struct CScreenArea {
    int left = 0, top = 0, width = 0, height = 0;
    CScreenArea(int l, int t, int w, int h) : left(l), top(t), width(w), height(h) {}
    template <class R, class = decltype(std::declval<const R&>().Width())>
    CScreenArea(const R& r) : CScreenArea(r.left, r.top, r.Width(), r.Height()) {}
};

// An answer of the picture comparison as a number of pixels; -1 unless it
// is a plain count (ImageMagick's compare writes a million pixels and more
// as "1.31072e+06", which strtol reads as 1, unless asked for digits).
inline long PlainPixelCount(const std::string& answer) {
    const std::size_t end = answer.find_last_not_of(" \n");
    if (end == std::string::npos) return -1;
    long count = 0;
    for (std::size_t i = 0; i <= end; ++i) {
        const char c = answer[i];
        if (c < '0' || c > '9' || count > (LONG_MAX - 9) / 10) return -1;
        count = count * 10 + (c - '0');
    }
    return count;
}

// The script that compares two pictures for every picture check of the
// tests, shell or C++ (LvTestSupport names it to those that link it).
inline std::string ShotCompareScript() { return LV_SHOT_COMPARE; }

// The pixels of the two pictures whose colours differ by more than fuzz (a
// share of the range, "0" for exact), counted by the tests' one picture
// comparison. -1, with the reason in *why, when they cannot be compared:
// a picture is missing or unreadable, they differ in size (compare alone
// then compares what they have in common, so a wrong grab can come out
// equal) or compare answered anything but a count. The difference picture
// goes to diff.
inline long PixelsApart(const std::string& a, const std::string& b, std::string* why = nullptr,
                        const std::string& fuzz = "10%", const std::string& diff = "null:") {
    std::string answer;
    const int status =
        Run("sh '" + ShotCompareScript() + "' '" + a + "' '" + b + "' '" + fuzz + "' '" + diff + "' 2>&1", &answer);
    const long count = status == 0 ? PlainPixelCount(answer) : -1;
    if (count < 0 && why) *why = answer.substr(0, answer.find_last_not_of(" \n") + 1);
    return count;
}

// The verdict on a picture: at most maxPixels of it differ by more than
// fuzz from the reference, and the two could be compared.
inline testing::AssertionResult ShotWithin(const std::string& picture, const std::string& reference, long maxPixels,
                                           const std::string& fuzz = "10%", const std::string& diff = "null:") {
    std::string why;
    const long pixels = PixelsApart(picture, reference, &why, fuzz, diff);
    if (pixels < 0) return testing::AssertionFailure() << why; // it names both pictures
    if (pixels > maxPixels)
        return testing::AssertionFailure() << picture << " differs from " << reference << " in " << pixels
                                           << " pixels by more than " << fuzz << " (at most " << maxPixels
                                           << " may)";
    return testing::AssertionSuccess();
}

// One grab of the screen's area into file (its name says the format, or a
// prefix "ppm:" does); options go to import before the file. False, with
// import's words in *why, when it failed.
inline bool GrabScreen(const CScreenArea& area, const std::string& file, std::string* why = nullptr,
                       const std::string& options = "") {
    std::string output;
    const bool grabbed = Run("import -window root -crop " + std::to_string(area.width) + "x" +
                                 std::to_string(area.height) + "+" + std::to_string(area.left) + "+" +
                                 std::to_string(area.top) + " +repage " + options + " '" + file + "' 2>&1",
                             &output) == 0;
    if (!grabbed && why) *why = output;
    return grabbed;
}

// One more grab of the area into the PNG file: true when it has the pixels
// of the grab that was there before (never when there was none or the
// grab failed, which leaves the file as it was).
inline bool GrabAgain(const CScreenArea& area, const std::string& file) {
    const std::string next = file + ".next.png";
    if (!GrabScreen(area, next)) return false;
    const bool same = Exists(file) && PixelsApart(next, file, nullptr, "0") == 0;
    std::rename(next.c_str(), file.c_str());
    return same;
}

// Grabs the area into the PNG file until two grabs in a row agree (the
// display may still be putting the last paint on the screen), calling pump
// before each grab, at most tries times; false when they never agreed (the
// file then holds the last grab).
inline bool GrabSettled(const CScreenArea& area, const std::string& file, const std::function<void()>& pump,
                        int tries = 50) {
    std::remove(file.c_str());
    for (int i = 0; i < tries; ++i) {
        if (pump) pump();
        if (GrabAgain(area, file)) return true;
    }
    return false;
}

} // namespace NTest
