// Internal to PixelOps: grey samples of 8 or 16 bits read as integers in
// their sign and written back wrapped to their width, and the byte size of
// one pixel of the layouts the geometry operations move whole.
#pragma once

#include "codec/codecmetadata.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace NPixelOpsSamples {

inline bool IsGrey(const CCodecMetaData& meta) {
    return (meta.m_ePhotoInterp == PI_MONOCHROME1 || meta.m_ePhotoInterp == PI_MONOCHROME2) &&
           meta.m_nSamplesPerPixel == 1 && (meta.m_nBitsAllocated == 8 || meta.m_nBitsAllocated == 16);
}

inline bool IsRgb8(const CCodecMetaData& meta) {
    return meta.m_ePhotoInterp == PI_RGB && meta.m_nSamplesPerPixel == 3 && meta.m_nBitsAllocated == 8 &&
           !meta.m_bSigned;
}

inline int Read(const void* data, std::size_t i, int bytes, bool isSigned) {
    if (bytes == 1) {
        const std::uint8_t v = static_cast<const std::uint8_t*>(data)[i];
        return isSigned ? static_cast<std::int8_t>(v) : v;
    }
    std::uint16_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(data) + 2 * i, 2);
    return isSigned ? static_cast<std::int16_t>(v) : v;
}

inline void Write(void* data, std::size_t i, int bytes, int value) {
    if (bytes == 1) {
        static_cast<std::uint8_t*>(data)[i] = static_cast<std::uint8_t>(value);
        return;
    }
    const std::uint16_t v = static_cast<std::uint16_t>(value);
    std::memcpy(static_cast<std::uint8_t*>(data) + 2 * i, &v, 2);
}

inline std::size_t PixelCount(const CCodecMetaData& meta) {
    return static_cast<std::size_t>(meta.m_size.cx) * static_cast<std::size_t>(meta.m_size.cy);
}

// Bytes of one pixel moved as a unit: grey 1 or 2, interleaved 8-bit RGB
// 3, planar 8-bit RGB 1 per plane (with planar allowed); 0 for any other
// layout.
inline int PixelBytes(const CCodecMetaData& meta, bool planarAllowed) {
    if (IsGrey(meta)) return meta.m_nBitsAllocated / 8;
    if (IsRgb8(meta) && (!meta.m_bPerPlane || planarAllowed)) return meta.m_bPerPlane ? 1 : 3;
    return 0;
}

} // namespace NPixelOpsSamples
