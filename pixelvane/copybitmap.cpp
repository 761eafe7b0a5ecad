#include "pixelvane/copybitmap.h"

#include "pixelvane/surface.h"

#include <algorithm>
#include <cstring>
#include <vector>

CVCopyBitmap::CVCopyBitmap(CVSurface* surface, bool aligned) : m_surface(surface) {
    const CSize size = surface->GetSizeDIB();
    m_width = size.cx;
    m_height = size.cy;
    m_bits = surface->GetBitCount();
    if (m_bits == 32 && !aligned) m_bits = 24;
    if (m_bits == 12) m_bits = 16;
    if (aligned && m_bits > 0) m_width = ((m_bits * m_width / 8 + 3) / 4 * 4) * 8 / m_bits;
}

void CVCopyBitmap::GetBitmapInfoHeader(BITMAPINFOHEADER* h) const {
    *h = BITMAPINFOHEADER{};
    h->biSize = 40;
    h->biWidth = m_width;
    h->biHeight = m_reverse ? m_height : -m_height;
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(m_bits);
    h->biCompression = BI_RGB;
    h->biSizeImage = static_cast<DWORD>(GetPixelDataLength());
    h->biClrUsed = h->biClrImportant = m_bits == 8 ? 256 : 0;
}

namespace {

// Little-endian, field by field, as a bitmap file holds the header.
template <class T>
BYTE* PutLE(BYTE* at, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<BYTE>(static_cast<unsigned long long>(value) >> (8 * i));
    return at + sizeof(T);
}

} // namespace

void CVCopyBitmap::WriteHeaderTo(void* to) const {
    BITMAPINFOHEADER h;
    GetBitmapInfoHeader(&h);
    BYTE* p = static_cast<BYTE*>(to);
    p = PutLE(p, h.biSize);
    p = PutLE(p, h.biWidth);
    p = PutLE(p, h.biHeight);
    p = PutLE(p, h.biPlanes);
    p = PutLE(p, h.biBitCount);
    p = PutLE(p, h.biCompression);
    p = PutLE(p, h.biSizeImage);
    p = PutLE(p, h.biXPelsPerMeter);
    p = PutLE(p, h.biYPelsPerMeter);
    p = PutLE(p, h.biClrUsed);
    p = PutLE(p, h.biClrImportant);
    if (m_bits != 8) return;
    for (const RGBQUAD& q : m_surface->GetColorTable()) {
        *p++ = q.rgbBlue;
        *p++ = q.rgbGreen;
        *p++ = q.rgbRed;
        *p++ = q.rgbReserved;
    }
}

bool CVCopyBitmap::WritePixelData(void* to, bool rgbOrder) const {
    const CVSurface::CDataPtr lock(m_surface);
    if (!lock.Get()) return false;
    const BYTE* src = lock.Get();
    const int stride = m_surface->GetStride();
    const std::size_t rowBytes = static_cast<std::size_t>(m_bits) * m_width / 8;
    // An aligned copy may be wider than the surface: the surface row gives
    // what it has, the rest is zero.
    const std::size_t have = std::min<std::size_t>(
        rowBytes, static_cast<std::size_t>(m_surface->GetSizeDIB().cx) * m_surface->GetBitCount() / 8);
    BYTE* out = static_cast<BYTE*>(to);
    for (int r = 0; r < m_height; ++r) {
        const BYTE* row = src + static_cast<std::ptrdiff_t>(r) * stride;
        BYTE* dst = out + static_cast<std::size_t>(m_reverse ? m_height - 1 - r : r) * rowBytes;
        if (m_bits == 24 && m_surface->GetBitCount() == 32) {
            const int width = std::min(m_width, m_surface->GetSizeDIB().cx);
            for (int c = 0; c < width; ++c, row += 4, dst += 3) {
                dst[0] = row[rgbOrder ? 2 : 0];
                dst[1] = row[1];
                dst[2] = row[rgbOrder ? 0 : 2];
            }
            std::memset(dst, 0, rowBytes - static_cast<std::size_t>(width) * 3);
        } else {
            std::memcpy(dst, row, have);
            std::memset(dst + have, 0, rowBytes - have);
        }
    }
    return true;
}

bool CVCopyBitmap::WriteDib(void* to) const {
    WriteHeaderTo(to);
    return WritePixelData(static_cast<BYTE*>(to) + GetHeaderSize(), false);
}
