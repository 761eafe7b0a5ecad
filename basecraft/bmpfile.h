// CGFileFormatBmp: uncompressed Windows bitmaps. Reads 1-, 4-, 8-, 16-, 24-
// and 32-bit files (core and information headers) into 8-bit gray (1 bit) or
// 24-bit R, G, B pixels; writes 8-bit files with a 256-entry palette and 24-
// or 32-bit colour files, the 32-bit ones opaque (alpha byte 255).
#pragma once

#include "basecraft/bmpfile_base.h"

class CGFileFormatBmp : public CGFileFormat {
public:
    CGFileFormatBmp() = default;

    using CGFileFormat::WriteFile;

    // file: the information header in memory (the file image less its first
    // 14 bytes); fileSize: the bytes readable from there.
    int GetImageData(const void* file, std::size_t fileSize, BYTE* out, std::size_t outSize) override;
    int SetImageInfo(const void* header, std::size_t size) override;
    int WriteFile(CFile* file) override;
    CString GetDefaultExtension() const override { return L"bmp"; }
    // Accepts a file image starting with "BM" and remembers where its pixels lie.
    int CheckFile(const void* file, std::size_t size) override;

private:
    int Corrupt();
    int ConvertRows(const BYTE* pixels, std::size_t stride, BYTE* out);

    BYTE* m_pOut = nullptr;
    int m_bSourceBottomUp = 0;
    bool m_bCoreHeader = false;
    // From the start of the information header, when a file header gave it.
    bool m_bPixelOffsetKnown = false;
    long long m_nPixelOffset = 0;
    // Fields of the header parsed last.
    bool m_bInfoValid = false;
    DWORD m_nHeaderSize = 0;
    DWORD m_nCompression = 0;
    DWORD m_nColorsUsed = 0;
};
