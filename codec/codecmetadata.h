// CCodecMetaData: the description of a block of pixel data that every codec
// operation takes and returns: size, photometric interpretation, samples,
// bit layout and sign. And the photometric interpretations by number and by
// their DICOM defined terms.
#pragma once

#include "platform/cstring.h"
#include "platform/printing_gdi.h"
#include "platform/types.h"

#include <iosfwd>

enum EPhotoInterp : int {
    PI_UNKNOWN = -1,
    PI_MONOCHROME1 = 0,
    PI_MONOCHROME2 = 1,
    PI_PALETTE_COLOR = 2,
    PI_RGB = 3,
    PI_HSV = 4,
    PI_ARGB = 5,
    PI_CMYK = 6,
    PI_YBR_FULL = 7,
    PI_YBR_FULL_422 = 8,
    PI_YBR_PARTIAL_422 = 9,
    PI_YBR_PARTIAL_420 = 10,
    PI_YBR_ICT = 11,
    PI_YBR_RCT = 12,
};

// The defined term; "<unknown>" for a value outside the table.
CString PhotoInterpToString(EPhotoInterp photoInterp);
// The value whose defined term equals the text exactly (case matters);
// PI_UNKNOWN when none does.
EPhotoInterp PhotoInterpFromString(const CString& text);

// A plain value, copied freely. The default value is invalid.
class CCodecMetaData {
public:
    // Checks the bit layout, the interpretation and its sample count; every
    // failing rule but the all-zero layout of an invalid description writes
    // one warning.
    bool IsValid() const;
    // Bytes of one uncompressed frame: width x height x samples x bytes per
    // sample, and for the 4:2:2 interpretations (width rounded up to even) x
    // height x bytes x 2. The values are taken as they are (callers validate
    // first); the product is 64-bit, as a frame of 65535 x 65535 samples does
    // not fit an int.
    LONGLONG GetByteSize() const;
    // Bits allocated, bits stored and high bit become 0; the rest stays.
    void Invalidate();

    EPhotoInterp m_ePhotoInterp = PI_MONOCHROME2;
    int m_nBitsAllocated = 0;
    int m_nBitsStored = 0;
    int m_nHighBit = 0;
    bool m_bSigned = false; // pixel representation two's complement
    CSize m_size; // width and height in pixels
    int m_nSamplesPerPixel = 0;
    bool m_bPerPlane = false; // planar configuration 1: one colour plane after the other
    bool m_bOverlay = false; // overlay bits in the unused bits; equality and the text ignore it
};

// Every field but the overlay flag.
bool operator==(const CCodecMetaData& a, const CCodecMetaData& b);

// "size = (512,512), photo interpretation = MONOCHROME2, spp = 1,
// allocated = 16, stored = 12, high = 11, per pixel, unsigned"
std::wostream& operator<<(std::wostream& os, const CCodecMetaData& meta);
