// CEImageDesc: the plain description of an image that a compressor-expander
// is created on. The caller owns it; an engine keeps a pointer to it and may
// change its rows, columns and cached byte size while it works.
#pragma once

#include <cstdint>
#include <string>

struct CEImageDesc {
    static constexpr std::size_t kModalityLimit = 18;
    static constexpr std::size_t kPhotometricLimit = 98;

    int compressionType = 0;
    std::string modality; // at most kModalityLimit characters
    int samplesPerPixel = 0;
    std::string photometric; // "MONO", "PALETTE", "RGB", "YBR", ...; at most kPhotometricLimit characters
    int planar = 0; // 1: one colour plane after the other
    int frameMode = 1;
    int rows = 0;
    int columns = 0;
    int bitsAllocated = 0;
    int bitsStored = 0;
    int highBit = 0;
    int isSigned = 0;
    std::int64_t cachedByteSize = 0; // 0: not yet computed

    // Samples per pixel as the photometric name implies them (its first
    // letter; a name of nine or more characters beginning with "Y" is a
    // 4:2:2 form of two samples), the member itself for an empty name.
    int GetSampleCount() const;
    // rows x columns x samples x bytes per sample, one more sample's bytes
    // for two samples over an odd pixel count; computed when the cache is 0.
    std::int64_t GetByteSize();
    // Changes the size and drops the cached byte size.
    void SetSize(int newRows, int newColumns);
};
