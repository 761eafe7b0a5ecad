// CVCopyBitmap: a surface's pixels as a device-independent bitmap (header,
// colour table for 8 bits, rows) or as packed rows, for image files,
// secondary capture and copies of a viewport.
#pragma once

#include "platform/geometry.h"
#include "platform/printing_gdi.h"

class CVSurface;

class CVCopyBitmap {
public:
    // 32-bit surfaces give 24-bit rows unless aligned; 12-bit ones 16. Aligned
    // widens the width until a row fills whole 4-byte units.
    CVCopyBitmap(CVSurface* surface, bool aligned);

    void SetReverseScanLines(bool reverse) { m_reverse = reverse; }
    CSize GetSizeDIB() const { return CSize(m_width, m_height); }
    int GetBitCount() const { return m_bits; }
    int GetColorTableSize() const { return m_bits == 8 ? 1024 : 0; }
    int GetHeaderSize() const { return m_bits == 8 ? 1064 : 40; }
    int GetPixelDataLength() const { return m_bits * m_height * m_width / 8; }
    int GetDibLength() const { return GetHeaderSize() + GetPixelDataLength(); }

    void GetBitmapInfoHeader(BITMAPINFOHEADER* header) const;
    // The header, then the surface's colour table for 8 bits.
    void WriteHeaderTo(void* to) const;
    // Rows packed without fill bytes; 24-bit pixels in B, G, R order, or
    // R, G, B when asked. False when the surface has no pixels.
    bool WritePixelData(void* to, bool rgbOrder) const;
    bool WriteDib(void* to) const;

private:
    CVSurface* m_surface;
    bool m_reverse = false;
    int m_width = 0;
    int m_height = 0;
    int m_bits = 0;
};
