// CBitmapFromFile: a bitmap read from a BMP file image, a file's or a
// language bundle's, through the BMP reader: 32-bit colour at the image's
// own size, with the colour table of an image of 8 bits or fewer kept
// for a palette.
#pragma once

#include "platform/ui/gdi.h"

#include <vector>

class CBitmapFromFile : public CBitmap {
public:
    // False, the bitmap as it was, when the file cannot be read as a BMP.
    bool LoadFile(const CString& path);
    // A bitmap of the resource chain (the language bundles first).
    bool LoadResource(UINT id);
    bool LoadBytes(const unsigned char* file, std::size_t size);

    // The image's bits per pixel and its colour table (empty above 8 bits).
    int GetSourceBits() const { return m_sourceBits; }
    const std::vector<PALETTEENTRY>& GetColorTable() const { return m_colours; }

private:
    void ReadColourTable(const unsigned char* file, std::size_t size);

    int m_sourceBits = 0;
    std::vector<PALETTEENTRY> m_colours;
};
