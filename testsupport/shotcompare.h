// How far a grabbed picture lies from its committed reference picture, as
// ImageMagick's compare counts it: the pixels that differ by more than 10%.
#pragma once

#include "testsupport/tempdir.h"

#include <cstdlib>
#include <string>

namespace NTest {

// -1 when compare could not compare the two; its words are then in *why.
inline int PixelsApart(const std::string& grab, const std::string& reference, std::string* why = nullptr) {
    std::string output;
    Run("compare -metric AE -fuzz 10% '" + grab + "' '" + reference + "' null: 2>&1", &output);
    char* end = nullptr;
    const long pixels = std::strtol(output.c_str(), &end, 10);
    if (end == output.c_str()) {
        if (why) *why = output;
        return -1;
    }
    return static_cast<int>(pixels);
}

} // namespace NTest
