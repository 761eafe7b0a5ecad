// CGFileFormatTiff: uncompressed single-image TIFF files with 8-bit gray or
// RGB samples, in either byte order, in strips, samples together or in
// planes. Writes little-endian gray or RGB files in one strip.
#pragma once

#include "basecraft/bmpfile_base.h"

#include <vector>

class CGFileFormatTiff : public CGFileFormat {
public:
    CGFileFormatTiff() = default;

    using CGFileFormat::WriteFile;

    // file: the whole file image; fileSize: its length.
    int GetImageData(const void* file, std::size_t fileSize, BYTE* out, std::size_t outSize) override;
    int SetImageInfo(const void* file, std::size_t size) override;
    int WriteFile(CFile* file) override;
    CString GetDefaultExtension() const override { return L"tif"; }

    int GetPhotometric() const { return m_nPhotometric; }
    int GetResolutionUnit() const { return m_nResolutionUnit; }
    float GetXResolution() const { return m_fXResolution; }
    float GetYResolution() const { return m_fYResolution; }
    const CString& GetImageDescription() const { return m_strImageDescription; }
    const CString& GetSoftware() const { return m_strSoftware; }

private:
    struct CEntry;
    bool ReadEntry(std::size_t at, CEntry* entry) const;
    bool ParseTag(const CEntry& entry);
    bool ReadArray(const CEntry& entry, std::vector<std::uint32_t>* values);
    bool ReadRational(const CEntry& entry, float* value);
    CString ReadString(const CEntry& entry);
    // Values in the file's byte order; width 8, 16 or 32 bits.
    std::uint32_t ReadNbit(const BYTE* p, int bits) const;
    bool CheckRepresentable();
    int Corrupt() { return Fail(kErrTiffCorrupt, L"TIFF data is corrupt"); }
    void Reset();

    int m_nPhotometric = 1;
    bool m_bPhotometricSet = false;
    bool m_bBigEndian = false;
    int m_nResolutionUnit = 1;
    int m_nBitsPerSample = 1;
    std::uint32_t m_nRowsPerStrip = 0xFFFFFFFF;
    int m_nSamplesPerPixel = 1;
    float m_fXResolution = 1.0f;
    float m_fYResolution = 1.0f;
    int m_nCompression = 0;
    std::size_t m_nStrips = 0;
    std::vector<std::uint32_t> m_stripByteCounts;
    std::vector<std::uint32_t> m_stripOffsets;
    CString m_strImageDescription;
    CString m_strSoftware;
    // The file image parsed last.
    const BYTE* m_pFile = nullptr;
    std::size_t m_nFileSize = 0;
    bool m_bInfoValid = false;
};
