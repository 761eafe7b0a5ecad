// CGFileFormat: the base of the small codec for uncompressed BMP and TIFF
// files. Writing stores an image held in memory (8-bit gray with an optional
// palette, 24- or 32-bit colour) as a file; reading parses a file image that
// the caller has loaded into memory and converts its pixels into the caller's
// buffer. Every read is bounded by the sizes the caller passes; failures
// return 0 with a text (GetMsgLastError) and, for parse errors, a last-error
// code of the system's own range (the kErr... values).
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/printing_gdi.h"
#include "platform/types.h"

#include <cstddef>

class CFile;
namespace NPlat {
class CFolderHandle;
}

class CGFileFormat {
public:
    // How the samples of a pixel are laid out.
    enum EPlanConf { PlanConfSeparate = 1, PlanConfContig = 2 };

    // Last-error codes set by the readers.
    static constexpr DWORD kErrCompressedBitmap = 0x10001001;
    static constexpr DWORD kErrNotBitmap = 0x10001002;
    static constexpr DWORD kErrTiffCorrupt = 0x10001003;
    static constexpr DWORD kErrBitCount = 0x10001004;
    static constexpr DWORD kErrNotRgbOrGray = 0x10001005;
    static constexpr DWORD kErrDifferentSizes = 0x10001006;
    static constexpr DWORD kErrPhotometric = 0x10001007;
    static constexpr DWORD kErrSamplesPerPixel = 0x10001008;
    static constexpr DWORD kErrResponseCurves = 0x10001009;
    static constexpr DWORD kErrFaxCompression = 0x1000100A;
    static constexpr DWORD kErrMultiPage = 0x1000100B;
    static constexpr DWORD kErrLzw = 0x1000100C;
    static constexpr DWORD kErrColorMap = 0x1000100D;
    static constexpr DWORD kErrUnsupportedTag = 0x1000100E;
    static constexpr DWORD kErrCompression = 0x1000100F;

    CGFileFormat() = default;
    CGFileFormat(const CGFileFormat&) = delete;
    CGFileFormat& operator=(const CGFileFormat&) = delete;
    virtual ~CGFileFormat() = default;

    // Converts the pixels of the file image parsed by SetImageInfo into out,
    // rows packed, top row first; out must hold GetImageDataSize() bytes.
    virtual int GetImageData(const void* file, std::size_t fileSize, BYTE* out, std::size_t outSize) = 0;
    // Parses the header: for BMP the bytes after the 14-byte file header, for
    // TIFF the whole file; size is the number of bytes readable from there.
    virtual int SetImageInfo(const void* header, std::size_t size) = 0;
    // Writes the image set with SetImageData to an open file.
    virtual int WriteFile(CFile* file) = 0;
    virtual CString GetDefaultExtension() const = 0;
    // Checks the signature of a whole file image (the base accepts anything).
    virtual int CheckFile(const void* file, std::size_t size);

    // Writes the image to path. The file appears only when complete: it is
    // written under a temporary name beside it and renamed at the end, so a
    // failure leaves an older file of that name as it was.
    int WriteFile(const CString& path);
    // Writes the image to the file at relative inside the open folder, as
    // NPlat::CFolderHandle::WriteFile does: complete or not at all, and
    // never through a link.
    int WriteFileIn(const NPlat::CFolderHandle& folder, const CString& relative);

    void SetWidth(int width) { m_nWidth = width; }
    int GetWidth() const { return m_nWidth; }
    void SetHeight(int height) { m_nHeight = height; }
    int GetHeight() const { return m_nHeight; }
    int IsTopDown() const { return m_bTopDown; }
    void SetTopDown(int topDown) { m_bTopDown = topDown; }
    int GetBitsPerPixel() const { return m_nBitsPerPixel; }
    void SetBitsPerPixel(int bits) { m_nBitsPerPixel = bits; }
    int GetBitsPerPixelOrg() const { return m_nBitsPerPixelOrg; }
    void SetBitsPerPixelOrg(int bits) { m_nBitsPerPixelOrg = bits; }
    int GetBytesPerPixel() const { return (m_nBitsPerPixel + 7) / 8; }
    int IsColor() const { return m_bColor; }
    void SetColor(int color) { m_bColor = color; }
    EPlanConf GetPlanConf() const { return m_ePlanConf; }
    void SetPlanConf(EPlanConf planConf) { m_ePlanConf = planConf; }
    const RG<RGBQUAD>& GetColorTable() const { return m_colorTable; }
    void SetColorTable(const RGBQUAD* table, int count);
    // The pixels to write (not owned) and the number of bytes readable there;
    // rows are GetPadding()-aligned, row 0 the top row unless IsTopDown() is 0.
    void SetImageData(const void* data, std::size_t size) {
        m_pImageData = data;
        m_nImageDataSize = size;
    }
    void SetFileName(const CString& name) { m_strFileName = name; }
    const CString& GetMsgLastError() const { return m_strMsgLastError; }
    void SetPadding(int padding) { m_nPadding = padding; }
    int GetPadding() const { return m_nPadding; }

    // Bytes that GetImageData writes: width x height x output bytes per pixel.
    std::size_t GetImageDataSize() const;

protected:
    // Opens path for writing; when that fails, creates its folder (one level)
    // and tries again. Logs 10569 for a created folder, 10570 when no file
    // could be opened.
    static bool OpenWriteFile(CFile* file, const CString& path);
    // Row 0 is the top row; null when the row lies outside the image data.
    const BYTE* GetFirstByteOfRow(int row) const;
    // Bytes from one row of the image data to the next.
    std::size_t GetRowStride() const;
    // False with a message when the image data cannot hold all rows.
    bool CheckImageData(const wchar_t* what);
    void SetMsgLastError(const CString& text) { m_strMsgLastError = text; }
    // Stores the text, sets the last error and returns 0.
    int Fail(DWORD code, const CString& text);

    CString m_strFileName;
    const void* m_pImageData = nullptr;
    std::size_t m_nImageDataSize = 0;
    RG<RGBQUAD> m_colorTable;
    int m_nPadding = 4;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBitsPerPixel = 0;
    int m_nBitsPerPixelOrg = 0;
    int m_bColor = 0;
    EPlanConf m_ePlanConf = PlanConfContig;
    int m_bTopDown = 1;
    CString m_strMsgLastError;

private:
    static bool OpenWriteFileAs(CFile* file, const CString& openPath, const CString& path);
};
