// Helpers of the JPEG codec tests: descriptions, stores, and the largest
// difference between two images' samples.
#pragma once

#include "codec/tests/codec_test_util.h"

#include <cstdlib>
#include <string>

namespace NJfifTest {

using NCodecTest::Bytes;
using NCodecTest::Store;

inline CCodecMetaData Grey(int allocated, int stored, int width, int height, bool isSigned = false) {
    CCodecMetaData meta = NCodecTest::Describe(PI_MONOCHROME2, 1, allocated, stored, stored - 1, width, height);
    meta.m_bSigned = isSigned;
    return meta;
}

inline CCodecMetaData Rgb(int width, int height) { return NCodecTest::Describe(PI_RGB, 3, 8, 8, 7, width, height); }

// Samples of 8 bits, or 16-bit little-endian words; -1 when the lengths differ.
inline int MaxDifference(const std::string& a, const std::string& b, int bitsAllocated) {
    if (a.size() != b.size()) return -1;
    int worst = 0;
    const std::size_t step = bitsAllocated == 8 ? 1 : 2;
    for (std::size_t i = 0; i + step <= a.size(); i += step) {
        int x = static_cast<unsigned char>(a[i]);
        int y = static_cast<unsigned char>(b[i]);
        if (step == 2) {
            x |= static_cast<unsigned char>(a[i + 1]) << 8;
            y |= static_cast<unsigned char>(b[i + 1]) << 8;
        }
        worst = std::max(worst, std::abs(x - y));
    }
    return worst;
}

} // namespace NJfifTest
