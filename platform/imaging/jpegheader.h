// The frame header of a JPEG stream, found by walking its markers: enough to
// pick the coder and to check the stream against what the caller expects
// before any coder allocates for it.
#pragma once

#include <cstddef>

namespace NImagingJpeg {

struct SFrameHeader {
    unsigned char sof; // the frame marker's second byte: 0xC0 baseline, 0xC1 extended, ...
    int precision;
    int width;
    int height; // 0 when a DNL marker sets it later
    int components;
};

// False when the data does not start with SOI or ends, or reaches a scan,
// before a frame header.
bool ReadFrameHeader(const unsigned char* data, std::size_t length, SFrameHeader* header);

} // namespace NImagingJpeg
