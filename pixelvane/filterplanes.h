// The plane loop that the built-in filters share: splits a buffer into its
// planes, picks the sample type and the range of the format, and refuses the
// formats the filters cannot handle. Internal to PixelVane.
#pragma once

#include "codec/codecmetadata.h"

#include <cstddef>
#include <cstdint>

namespace NVFilterPlanes {

struct CRange {
    int min;
    int max;
};

inline CRange SampleRange(const CCodecMetaData& format) {
    const int b = format.m_nBitsStored;
    if (format.m_bSigned) return {-(1 << (b - 1)), (1 << (b - 1)) - 1};
    return {0, static_cast<int>((1u << b) - 1)};
}

// A format whose samples the filters know: 8 bits of any interpretation,
// 16 bits of grey, bits stored inside the allocation and a plane not empty.
inline bool CanFilter(const CCodecMetaData& format) {
    const int allocated = format.m_nBitsAllocated;
    if (allocated != 8 && allocated != 16) return false;
    if (allocated == 16 && format.m_ePhotoInterp != PI_MONOCHROME1 && format.m_ePhotoInterp != PI_MONOCHROME2)
        return false;
    if (format.m_nBitsStored < 1 || format.m_nBitsStored > allocated) return false;
    return format.m_size.cx > 0 && format.m_size.cy > 0 && format.m_nSamplesPerPixel > 0;
}

// Calls filter(out, in, width, height, range) for every plane in the
// sample's own type; false when the format cannot be filtered.
template <class F>
bool ForEachPlane(void* dest, const void* source, const CCodecMetaData& format, F&& filter) {
    if (!CanFilter(format)) return false;
    const int w = format.m_size.cx, h = format.m_size.cy;
    const int planes = format.m_bPerPlane ? format.m_nSamplesPerPixel : 1;
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    const CRange range = SampleRange(format);
    auto run = [&](auto* out, const auto* in) {
        for (int p = 0; p < planes; ++p) filter(out + p * count, in + p * count, w, h, range);
    };
    if (format.m_nBitsAllocated == 8) {
        if (format.m_bSigned)
            run(static_cast<int8_t*>(dest), static_cast<const int8_t*>(source));
        else
            run(static_cast<uint8_t*>(dest), static_cast<const uint8_t*>(source));
    } else {
        if (format.m_bSigned)
            run(static_cast<int16_t*>(dest), static_cast<const int16_t*>(source));
        else
            run(static_cast<uint16_t*>(dest), static_cast<const uint16_t*>(source));
    }
    return true;
}

} // namespace NVFilterPlanes
