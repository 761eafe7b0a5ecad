// Reading and writing uncompressed BMP files.
#include "basecraft/bmpfile.h"

#include "basecraft/eventlog.h"
#include "platform/exception.h"
#include "platform/file.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kCoreHeaderSize = 12;

WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
DWORD Dword(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

void PutWord(std::vector<BYTE>& v, unsigned w) {
    v.push_back(static_cast<BYTE>(w));
    v.push_back(static_cast<BYTE>(w >> 8));
}

void PutDword(std::vector<BYTE>& v, std::uint32_t d) {
    PutWord(v, d & 0xFFFF);
    PutWord(v, d >> 16);
}

std::size_t SourceStride(int width, int bits) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
}

// A 5-bit channel spread over 0..255.
BYTE Spread5(unsigned v) { return static_cast<BYTE>(v << 3 | v >> 2); }

} // namespace

int CGFileFormatBmp::Corrupt() { return Fail(kErrNotBitmap, L"Not a valid bitmap file " + m_strFileName); }

int CGFileFormatBmp::CheckFile(const void* file, std::size_t size) {
    const BYTE* p = static_cast<const BYTE*>(file);
    m_bPixelOffsetKnown = false;
    if (!p || size < kFileHeaderSize || p[0] != 'B' || p[1] != 'M') return Corrupt();
    m_nPixelOffset = static_cast<long long>(Dword(p + 10)) - static_cast<long long>(kFileHeaderSize);
    m_bPixelOffsetKnown = true;
    return 1;
}

int CGFileFormatBmp::SetImageInfo(const void* header, std::size_t size) {
    m_bInfoValid = false;
    const BYTE* p = static_cast<const BYTE*>(header);
    if (!p || size < 4) return Corrupt();
    m_nHeaderSize = Dword(p);
    long long width = 0, height = 0;
    int bits = 0;
    if (m_nHeaderSize == kCoreHeaderSize) {
        if (size < kCoreHeaderSize) return Corrupt();
        m_bCoreHeader = true;
        width = Word(p + 4);
        height = Word(p + 6);
        bits = Word(p + 10);
        m_nCompression = 0;
        m_nColorsUsed = 0;
    } else {
        // Later headers (V4, V5) extend the information header.
        if (m_nHeaderSize < kInfoHeaderSize || m_nHeaderSize > size) return Corrupt();
        m_bCoreHeader = false;
        width = static_cast<std::int32_t>(Dword(p + 4));
        height = static_cast<std::int32_t>(Dword(p + 8));
        bits = Word(p + 14);
        m_nCompression = Dword(p + 16);
        m_nColorsUsed = Dword(p + 32);
        if (m_nCompression != 0) return Fail(kErrCompression, L"Compression not supported");
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > INT_MAX / 4 || height > INT_MAX) return Corrupt();
    // The rows must lie within the bytes at hand, so that the size of the
    // output never rests on a header alone.
    const std::size_t rows =
        SourceStride(static_cast<int>(width), std::max(bits, 1)) * static_cast<std::size_t>(height);
    if (rows > size) return Corrupt();

    m_bColor = bits != 1;
    m_nBitsPerPixelOrg = bits;
    m_bTopDown = topDown;
    m_nWidth = static_cast<int>(width);
    m_nHeight = static_cast<int>(height);
    m_nBitsPerPixel = m_bColor ? 24 : 8;
    m_ePlanConf = PlanConfContig;
    m_bInfoValid = true;
    return 1;
}

int CGFileFormatBmp::GetImageData(const void* file, std::size_t fileSize, BYTE* out, std::size_t outSize) {
    const BYTE* p = static_cast<const BYTE*>(file);
    if (!p || !m_bInfoValid) return Corrupt();
    if (m_nCompression != 0) return Fail(kErrCompressedBitmap, L"Compressed bitmaps not supported");
    const int bits = m_nBitsPerPixelOrg;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        CString text;
        // The text names colours: 2^bits where that is a number of colours.
        text.Format(L"Bitmaps with %d colors not supported", bits >= 1 && bits <= 24 ? 1 << bits : bits);
        return Fail(kErrBitCount, text);
    }
    if (!out || outSize < GetImageDataSize())
        return Fail(kErrNotBitmap, L"Output buffer too small for " + m_strFileName);

    // The palette follows the header.
    std::size_t entries = m_nColorsUsed;
    if (entries == 0 && bits <= 8) entries = std::size_t{1} << bits;
    const std::size_t entrySize = m_bCoreHeader ? 3 : 4;
    const std::size_t headerSize = m_bCoreHeader ? kCoreHeaderSize : m_nHeaderSize;
    if (headerSize > fileSize || entries > (fileSize - headerSize) / entrySize) return Corrupt();
    m_colorTable.RemoveAll();
    for (std::size_t i = 0; i < entries; ++i) {
        const BYTE* e = p + headerSize + i * entrySize;
        m_colorTable.Add(RGBQUAD{e[0], e[1], e[2], m_bCoreHeader ? BYTE{0} : e[3]});
    }

    std::size_t offset = headerSize + entries * entrySize;
    if (m_bPixelOffsetKnown) {
        if (m_nPixelOffset < 0) return Corrupt();
        offset = static_cast<std::size_t>(m_nPixelOffset);
    }
    const std::size_t stride = SourceStride(m_nWidth, bits);
    if (offset > fileSize || stride * static_cast<std::size_t>(m_nHeight) > fileSize - offset) return Corrupt();

    m_pOut = out;
    m_bSourceBottomUp = !m_bTopDown;
    return ConvertRows(p + offset, stride, out);
}

int CGFileFormatBmp::ConvertRows(const BYTE* pixels, std::size_t stride, BYTE* out) {
    const int bits = m_nBitsPerPixelOrg;
    const std::size_t width = static_cast<std::size_t>(m_nWidth);
    const std::size_t outRow = width * static_cast<std::size_t>(GetBytesPerPixel());
    const std::size_t palette = static_cast<std::size_t>(m_colorTable.GetSize());
    const RGBQUAD* colors = m_colorTable.GetData();
    for (int row = 0; row < m_nHeight; ++row) {
        const BYTE* src = pixels + static_cast<std::size_t>(row) * stride;
        const int outIndex = m_bSourceBottomUp ? m_nHeight - 1 - row : row;
        BYTE* dst = out + static_cast<std::size_t>(outIndex) * outRow;
        for (std::size_t x = 0; x < width; ++x) {
            std::size_t index = 0;
            switch (bits) {
            case 1:
                index = (src[x / 8] >> (7 - x % 8)) & 1;
                if (index >= palette) return Corrupt();
                dst[x] = colors[index].rgbGreen;
                continue;
            case 4: index = (src[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F; break;
            case 8: index = src[x]; break;
            case 16: {
                const unsigned v = Word(src + 2 * x);
                dst[3 * x] = Spread5(v >> 10 & 31);
                dst[3 * x + 1] = Spread5(v >> 5 & 31);
                dst[3 * x + 2] = Spread5(v & 31);
                continue;
            }
            default: {
                const BYTE* px = src + x * static_cast<std::size_t>(bits / 8);
                dst[3 * x] = px[2];
                dst[3 * x + 1] = px[1];
                dst[3 * x + 2] = px[0];
                continue;
            }
            }
            if (index >= palette) return Corrupt();
            dst[3 * x] = colors[index].rgbRed;
            dst[3 * x + 1] = colors[index].rgbGreen;
            dst[3 * x + 2] = colors[index].rgbBlue;
        }
    }
    return 1;
}

int CGFileFormatBmp::WriteFile(CFile* file) {
    if (m_nBitsPerPixel != 8 && m_nBitsPerPixel != 24 && m_nBitsPerPixel != 32) {
        SetMsgLastError(L"Can only write 8, 24 or 32 bit BMP files");
        return 0;
    }
    if (!CheckImageData(L"BMP")) return 0;
    const std::size_t rowBytes = static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(GetBytesPerPixel());
    const std::size_t stride = (rowBytes + 3) / 4 * 4;
    const std::uint32_t paletteEntries = m_bColor ? 0 : 256;
    const std::uint64_t fileSize = static_cast<std::uint64_t>(m_nHeight) * stride + paletteEntries * 4 + 54;
    if (fileSize > 0xFFFFFFFFull) {
        SetMsgLastError(L"Image too large for a BMP file");
        return 0;
    }

    std::vector<BYTE> head;
    head.push_back('B');
    head.push_back('M');
    PutDword(head, static_cast<std::uint32_t>(fileSize));
    PutDword(head, 0);
    PutDword(head, paletteEntries * 4 + 54);
    PutDword(head, 40);
    PutDword(head, static_cast<std::uint32_t>(m_nWidth));
    PutDword(head, static_cast<std::uint32_t>(m_nHeight));
    PutWord(head, 1);
    PutWord(head, static_cast<unsigned>(m_nBitsPerPixel));
    PutDword(head, 0); // compression
    PutDword(head, 0); // image size
    PutDword(head, 0);
    PutDword(head, 0);
    PutDword(head, paletteEntries);
    PutDword(head, static_cast<std::uint32_t>(m_colorTable.GetSize()));
    if (!m_bColor) {
        for (int i = 0; i < 256; ++i) {
            const RGBQUAD q = i < m_colorTable.GetSize() ? m_colorTable[i] : RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
            head.insert(head.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, q.rgbReserved});
        }
    }
    try {
        file->Write(head.data(), static_cast<UINT>(head.size()));
        std::vector<BYTE> row(stride, 0);
        for (int r = m_nHeight - 1; r >= 0; --r) {
            std::memcpy(row.data(), GetFirstByteOfRow(r), rowBytes);
            // The fourth byte of a 32-bit pixel is read as its alpha by
            // many readers: the picture is written opaque, whatever the
            // pixels' unused byte held.
            if (m_nBitsPerPixel == 32)
                for (std::size_t x = 3; x < rowBytes; x += 4) row[x] = 0xFF;
            file->Write(row.data(), static_cast<UINT>(stride));
        }
    } catch (CFileException* e) {
        e->Delete();
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10763, NGEventLog::CMessage(L"Write failed"));
        SetMsgLastError(L"Write failed");
        return 0;
    }
    return 1;
}
