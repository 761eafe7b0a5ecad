// The pixel services of CVSurface that annotations and viewports ask for:
// two pictures blended into a third, a colour painted where a mask is clear
// (shutters), and pixels inverted. They work on 8-bit (palette indices or
// grey levels) and 32-bit (B, G, R, X) surfaces.
#include "pixelvane/surface.h"

#include "platform/ui/gdi.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The rectangle's part that lies on the surface.
bool Clip(const CVSurface& surface, const CRect& rect, CRect* clipped) {
    return clipped->IntersectRect(rect, CRect(CPoint(0, 0), surface.GetSizeDIB()));
}

BYTE GreyOfColour(COLORREF colour) {
    const unsigned r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return static_cast<BYTE>((r * 306 + g * 601 + b * 117) / 1024);
}

// The mask byte of a surface pixel, the mask's row 0 and column 0 lying at
// origin; pixels the mask does not reach count as clear.
BYTE MaskAt(const NUi::CPixels* mask, CPoint origin, int x, int y) {
    const int mx = x - origin.x, my = y - origin.y;
    if (!mask || mx < 0 || my < 0 || mx >= mask->width || my >= mask->height) return 0;
    return mask->Row(my)[mx];
}

} // namespace

void CVSurface::Blend(double factor, CVSurface* a, CVSurface* b, const CRect& rect) {
    if (!a || !b) return;
    CRect r;
    if (!Clip(*this, rect, &r) || !r.IntersectRect(r, CRect(CPoint(0, 0), a->GetSizeDIB())) ||
        !r.IntersectRect(r, CRect(CPoint(0, 0), b->GetSizeDIB())))
        return;
    const int bitsA = a->GetBitCount(), bitsB = b->GetBitCount(), bits = GetBitCount();
    // 8-bit pictures blend into an 8-bit one; any 32-bit picture makes the
    // result 32-bit.
    const bool wide = bitsA == 32 || bitsB == 32;
    if ((bitsA != 8 && bitsA != 32) || (bitsB != 8 && bitsB != 32) || bits != (wide ? 32 : 8)) return;

    // Weights in 1/256: the second picture inverted for a negative factor,
    // which subtracts it.
    const unsigned k = static_cast<unsigned>(std::min(std::fabs(factor), 1.0) * 256);
    std::array<unsigned, 256> ta{}, tb{};
    for (unsigned n = 0; n < 256; ++n) {
        ta[n] = n * k;
        tb[n] = (factor >= 0 ? n : 255 - n) * (256 - k);
    }
    const CDataPtr dst(this), pa(a), pb(b);
    BYTE* const dstBase = dst.Get();
    const BYTE* const aBase = pa.Get();
    const BYTE* const bBase = pb.Get();
    if (!dstBase || !aBase || !bBase) return;
    const int sa = a->GetStride(), sb = b->GetStride(), sd = GetStride();
    const std::array<BYTE, 256>& lut = GetLUTToPalette();
    for (int y = r.top; y < r.bottom; ++y) {
        const BYTE* inA = aBase + static_cast<std::ptrdiff_t>(y) * sa + r.left * (bitsA / 8);
        const BYTE* inB = bBase + static_cast<std::ptrdiff_t>(y) * sb + r.left * (bitsB / 8);
        BYTE* out = dstBase + static_cast<std::ptrdiff_t>(y) * sd + r.left * (bits / 8);
        if (!wide) {
            for (int x = 0; x < r.Width(); ++x) out[x] = lut[(ta[inA[x]] + tb[inB[x]]) >> 8];
            continue;
        }
        for (int x = 0; x < r.Width(); ++x, out += 4, inA += bitsA / 8, inB += bitsB / 8)
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<BYTE>((ta[inA[bitsA == 32 ? c : 0]] + tb[inB[bitsB == 32 ? c : 0]]) >> 8);
    }
}

void CVSurface::ApplyMask(const CRect& rect, COLORREF colour, CBitmap* mask) {
    const NUi::CPixels* bytes = mask ? mask->GetPixels() : nullptr;
    CRect r;
    if (!bytes || bytes->bitsPerPixel != 8 || !Clip(*this, rect, &r)) return;
    const int bits = GetBitCount();
    if (bits != 8 && bits != 32) return;
    const BYTE value = GetLUTToPalette()[GreyOfColour(colour)];
    const std::uint32_t pixel = value | value << 8 | static_cast<std::uint32_t>(value) << 16;
    const CDataPtr data(this);
    if (!data.Get()) return;
    for (int y = r.top; y < r.bottom; ++y) {
        BYTE* row = data.Get() + static_cast<std::ptrdiff_t>(y) * GetStride();
        for (int x = r.left; x < r.right; ++x) {
            if (MaskAt(bytes, rect.TopLeft(), x, y)) continue;
            if (bits == 8)
                row[x] = value;
            else
                std::memcpy(row + 4 * x, &pixel, 4);
        }
    }
}

void CVSurface::InvertPixels(const CRect& rect, CBitmap* mask) {
    const NUi::CPixels* bytes = mask ? mask->GetPixels() : nullptr;
    if (bytes && bytes->bitsPerPixel != 8) return;
    CRect r;
    if (!Clip(*this, rect, &r)) return;
    const int bits = GetBitCount();
    if (bits != 8 && bits != 32) return;
    const std::array<BYTE, 256>& lut = GetLUTToPalette();
    if (m_paletteToGrey.empty()) {
        m_paletteToGrey.resize(256);
        for (int i = 0; i < 256; ++i) m_paletteToGrey[static_cast<std::size_t>(i)] = static_cast<BYTE>(i);
        // Where several grey levels share an entry, the highest wins.
        for (int g = 0; g < 256; ++g) m_paletteToGrey[lut[static_cast<std::size_t>(g)]] = static_cast<BYTE>(g);
    }
    // An 8-bit pixel's inverse, once per value.
    std::array<BYTE, 256> inverse{};
    for (int v = 0; v < 256; ++v) inverse[static_cast<std::size_t>(v)] = lut[255u - m_paletteToGrey[static_cast<std::size_t>(v)]];
    const CDataPtr data(this);
    if (!data.Get()) return;
    for (int y = r.top; y < r.bottom; ++y) {
        BYTE* row = data.Get() + static_cast<std::ptrdiff_t>(y) * GetStride();
        for (int x = r.left; x < r.right; ++x) {
            if (bytes && !MaskAt(bytes, rect.TopLeft(), x, y)) continue;
            if (bits == 8) {
                row[x] = inverse[row[x]];
            } else {
                std::uint32_t p;
                std::memcpy(&p, row + 4 * x, 4);
                p = ~p & 0xFFFFFFu;
                std::memcpy(row + 4 * x, &p, 4);
            }
        }
    }
}
