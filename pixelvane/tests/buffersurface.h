// Test support: a surface whose pixels are a plain buffer of exactly the
// rows it needs, so that AddressSanitizer sees any write outside it.
#pragma once

#include "pixelvane/dibcomputer.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surface.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace NTest {

class CBufferSurface : public CVSurface {
public:
    CBufferSurface(EVDisplayMode mode, CSize size) : CVSurface(nullptr, mode) { PrepareOffScreenDCX(size); }

    void ClearOverlays() override {}
    void Update(CDC*) override {}
    void PrepareOffScreenDCX(CSize size) override {
        m_bits = GetDisplayMode() == eDisplayColor ? 32 : GetDisplayMode() >= eDisplayGray12 ? 16 : 8;
        m_stride = (size.cx * m_bits / 8 + 3) / 4 * 4;
        m_pixels.assign(static_cast<std::size_t>(m_stride) * static_cast<std::size_t>(size.cy), 0xAB);
        SetSizeDIB(size);
    }
    void FillSolidRect(const CRect& rect, COLORREF) override {
        ++m_fills;
        for (int y = rect.top; y < rect.bottom; ++y)
            std::memset(&m_pixels[static_cast<std::size_t>(y * m_stride + rect.left * m_bits / 8)], 0,
                        static_cast<std::size_t>(rect.Width() * m_bits / 8));
    }
    void* GetData() override {
        ++m_locks;
        return m_pixels.data();
    }
    void ReleaseData(void*) override { --m_locks; }
    CDC* GetDC() override { return nullptr; }
    void ReleaseDC(CDC*) override {}
    int GetIndexedColorCount() const override { return m_bits == 8 ? 256 : 0; }
    int GetBitCount() const override { return m_bits; }
    int GetStride() const override { return m_stride; }

    // The pixel value at (x, y): a byte, a 16-bit word or a 32-bit B, G, R, X word.
    std::uint32_t Pixel(int x, int y) const {
        std::uint32_t v = 0;
        std::memcpy(&v, &m_pixels[static_cast<std::size_t>(y * m_stride + x * m_bits / 8)],
                    static_cast<std::size_t>(m_bits / 8));
        return v;
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_pixels; }

    int m_locks = 0;
    int m_fills = 0;

private:
    int m_bits = 8;
    int m_stride = 0;
    std::vector<std::uint8_t> m_pixels;
};

// Computes whole as one rectangle, and a surface of its mode and size row
// by row; the count of pixels in which they differ. A computation shared
// out in bands or vectors must not depend on where a rectangle starts.
inline int PixelsDifferingFromRows(CBufferSurface& whole, CVImageContext* context) {
    const CSize size = whole.GetSizeDIB();
    CBufferSurface rows(whole.GetDisplayMode(), size);
    whole.SetImageContext(context);
    whole.GetDIBComputer()->ComputeDIBX(context, CRect(CPoint(0, 0), size));
    rows.SetImageContext(context);
    for (int y = 0; y < size.cy; ++y) rows.GetDIBComputer()->ComputeDIBX(context, CRect(0, y, size.cx, y + 1));
    int differ = 0;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) differ += whole.Pixel(x, y) != rows.Pixel(x, y);
    rows.SetImageContext(nullptr);
    return differ;
}

} // namespace NTest
