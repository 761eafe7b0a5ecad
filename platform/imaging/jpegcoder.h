// The JPEG coders of the imaging layer, one per sample precision: the same
// code compiled against libjpeg-turbo (8-bit samples) and against the 12-bit
// IJG build (12-bit samples). The jobs hold no JPEG library type.
#pragma once

#include "platform/types.h"

#include <cstddef>

namespace NImagingJpeg {

// A coder's answer: an NImaging::EStatus, or kOutputFull.
constexpr LONG kOutputFull = 1;

struct SDecodeJob {
    const BYTE* in;
    std::size_t inLength;
    BYTE* out; // width x height x components samples, colour by pixel
    int width;
    int height;
    int components; // 1 or 3
    bool wide; // 16-bit little-endian output samples, else bytes
    bool ycc; // three components: YCbCr to be turned into RGB
    const void* clip; // 4096 entries of the output sample width, or null
    // The rectangle decoded into out, its rows packed; the whole image by
    // default. A part of it needs libjpeg-turbo: the 12-bit coder refuses.
    int left;
    int top;
    int cropWidth;
    int cropHeight;
};

struct SEncodeJob {
    const BYTE* in; // rows of width x components samples, colour by pixel: bytes, or 16-bit little-endian words
    int width;
    int height;
    int components; // 1 grey, 3 RGB (coded as YCbCr 4:2:2)
    bool wide;
    int scale; // the quantisation tables' scaling in percent
    BYTE* out;
    std::size_t capacity;
};

namespace NIjg8 {
LONG Decode(const SDecodeJob& job);
LONG Encode(const SEncodeJob& job, std::size_t* written);
} // namespace NIjg8

namespace NIjg12 {
LONG Decode(const SDecodeJob& job);
LONG Encode(const SEncodeJob& job, std::size_t* written);
} // namespace NIjg12

} // namespace NImagingJpeg
