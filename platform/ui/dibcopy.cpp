#include "platform/ui/dibcopy.h"

#include "platform/processors.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace NUi {

namespace {
// A band copied on a thread of its own holds at least this many pixels, a
// millisecond's copy: fewer would not pay for starting the thread, which a
// cine's window thread would then pay on every frame.
constexpr std::size_t kBandPixels = 1024 * 1024;
constexpr unsigned kMaxBands = 4;

// One row through the colour table. The loop reads only its arguments, which
// do not overlap: a store through 32-bit pixels could otherwise change the
// table or a rectangle's words, and every pixel would load them again.
void CopyRow(const BYTE* __restrict in, std::uint32_t* __restrict out, int width,
             const std::uint32_t* __restrict table) {
    for (int x = 0; x < width; ++x) out[x] = table[in[x]];
}
} // namespace

bool CopyIndexedDib(CPixels* target, const CRect& dest, const void* bits, const BITMAPINFO& info,
                    const CDibLayout& layout, const CRect& from, const std::vector<CRect>* clip) {
    if (!target || !bits || layout.bitCount != 8 || target->bitsPerPixel != 32) return false;
    if (dest.Width() <= 0 || dest.Height() <= 0 || dest.Width() != from.Width() || dest.Height() != from.Height())
        return false;
    // The table runs past the declared one entry, as far as the header says.
    std::array<std::uint32_t, 256> colours;
    colours.fill(0xFF000000u);
    for (int i = 0; i < layout.colors && i < 256; ++i) {
        const RGBQUAD& c = info.bmiColors[i];
        colours[static_cast<std::size_t>(i)] =
            0xFF000000u | std::uint32_t{c.rgbRed} << 16 | std::uint32_t{c.rgbGreen} << 8 | c.rgbBlue;
    }
    // The part of the source inside the bitmap, and the target pixels it covers.
    CRect inside;
    if (!inside.IntersectRect(from, CRect(0, 0, layout.width, layout.height))) return true;
    CRect covered(dest.left + inside.left - from.left, 0, dest.left + inside.right - from.left, 0);
    if (layout.topDown) {
        covered.top = dest.top + inside.top - from.top;
        covered.bottom = dest.top + inside.bottom - from.top;
    } else {
        covered.top = dest.top + from.bottom - inside.bottom;
        covered.bottom = dest.top + from.bottom - inside.top;
    }
    if (!covered.IntersectRect(covered, CRect(0, 0, target->width, target->height))) return true;
    const auto* rows = static_cast<const BYTE*>(bits);
    const std::uint32_t* const table = colours.data();
    const auto rowsOf = [&](const CRect& part, int top, int bottom) {
        const int width = part.Width();
        for (int y = top; y < bottom; ++y) {
            const int j = y - dest.top;
            const int row = layout.topDown ? from.top + j : from.bottom - 1 - j;
            const BYTE* in = rows + static_cast<std::size_t>(row) * static_cast<std::size_t>(layout.stride) +
                             (part.left - dest.left + from.left);
            auto* out = reinterpret_cast<std::uint32_t*>(target->Row(y)) + part.left;
            CopyRow(in, out, width, table);
        }
    };
    // A large monitor's worth of pixels is copied in bands of rows at once.
    const auto copy = [&](const CRect& part) {
        const std::size_t perBand = std::max<std::size_t>(1, kBandPixels / static_cast<std::size_t>(part.Width()));
        NPlat::RunInParts(static_cast<std::size_t>(part.Height()), perBand, kMaxBands,
                          [&](std::size_t from, std::size_t to) {
                              rowsOf(part, part.top + static_cast<int>(from), part.top + static_cast<int>(to));
                          });
    };
    if (!clip) {
        copy(covered);
        return true;
    }
    for (const CRect& r : *clip) {
        CRect part;
        if (part.IntersectRect(covered, r)) copy(part);
    }
    return true;
}

} // namespace NUi
