// Test support for ToolSuite's pictures: pixels written as a PNG, and how
// far two pictures lie apart (or a part of each) within a fuzz.
#pragma once

#include "platform/ui/gdi.h"
#include "testsupport/shotcompare.h"
#include "testsupport/tempdir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

namespace NToolSuiteTest {

// The pixels as a binary PPM turned into a PNG by convert; false when that failed.
inline bool WritePng(const NUi::CPixels& pixels, const std::string& png) {
    const std::string ppm = png + ".ppm";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << pixels.width << " " << pixels.height << "\n255\n";
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x) {
                const std::uint32_t rgb = pixels.GetRgb(x, y);
                const char bytes[] = {static_cast<char>((rgb >> 16) & 0xFF), static_cast<char>((rgb >> 8) & 0xFF),
                                      static_cast<char>(rgb & 0xFF)};
                out.write(bytes, 3);
            }
        if (!out) return false;
    }
    const bool made = NTest::Run("convert '" + ppm + "' '" + png + "' 2>&1") == 0;
    std::remove(ppm.c_str());
    return made;
}

// The pixels of a grab that differ from the reference by more than the
// fuzz (in percent), in the crop ("WxH+X+Y", empty for all), counted by the
// tests' one picture comparison; negative, with the reason in why, when
// the two could not be compared. The crops lie beside the grab.
inline double PixelsApart(const std::string& grab, const std::string& reference, int fuzz, const std::string& crop,
                          std::string* why) {
    std::string a = grab, b = reference;
    if (!crop.empty()) {
        a = grab + ".part.png";
        b = grab + ".reference-part.png";
        for (const auto& [from, to] : {std::pair{grab, a}, std::pair{reference, b}}) {
            std::string output;
            if (NTest::Run("convert '" + from + "' -crop " + crop + " +repage '" + to + "' 2>&1", &output) != 0) {
                if (why) *why = from + " cannot be cropped: " + output;
                return -1;
            }
        }
    }
    return static_cast<double>(NTest::PixelsApart(a, b, why, std::to_string(fuzz) + "%"));
}

// LV_UPDATE_REFERENCE=1: the grab replaces the committed picture.
inline bool UpdatingReferences() {
    const char* update = std::getenv("LV_UPDATE_REFERENCE");
    return update && std::string(update) == "1";
}

} // namespace NToolSuiteTest
