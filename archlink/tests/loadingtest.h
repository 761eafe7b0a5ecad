// Test support of the study loader tests: the fixtures' UIDs, a loader the
// tests can make, and an image's decoded frames as pydicom lays out pixels.
#pragma once

#include "archlink/loading/pacsstudyloader.h"
#include "modelcore/image.h"
#include "modelcore/tests/decodedpixels.h"

#include <gtest/gtest.h>

#include <string>

namespace NLoadingTest {

inline const std::string kCases = std::string(LV_LOADING_CASES) + "/";
inline const std::string kSeries1 = "1.2.826.0.1.3680043.10.1102.1.1";
inline const std::string kSeries2 = "1.2.826.0.1.3680043.10.1102.1.2";
inline const std::string kImageA = kSeries1 + ".1", kImageB = kSeries1 + ".2", kImageC = kSeries2 + ".1";

inline CString W(const std::string& text) { return CString::FromUtf8(text); }

// The study sources supply the saver; the tests need none.
class CTestLoader : public CPacsStudyLoader {
public:
    using CPacsStudyLoader::CPacsStudyLoader;
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy&) override { return nullptr; }
};

using NTest::DecodedPixels;

} // namespace NLoadingTest
