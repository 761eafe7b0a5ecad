// Test support: a surface whose pixels are a plain buffer of exactly the
// rows it needs, so that AddressSanitizer sees any write outside it.
#pragma once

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

} // namespace NTest
