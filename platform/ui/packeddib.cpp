/*
 * Decodes a packed bitmap in two stages: the header fields are checked against the array first,
 * then the rows are turned into opaque 32-bit pixels. The sizes are worked out in 64 bits
 * beforehand, so the loops can read the rows without bounds checks of their own. The picture is
 * built aside and moved to the caller only at the end.
 */
#include "platform/ui/packeddib.h"

#include <cstdint>

namespace NUi {

namespace {

constexpr std::uint64_t kHeaderSize = 40;
constexpr std::uint64_t kMaxSide = 65535;

std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t Rgb(unsigned r, unsigned g, unsigned b) { return 0xFF000000u | r << 16 | g << 8 | b; }

} // namespace

bool ReadPackedDib(const void* data, std::size_t size, CPixels* pixels) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The size test comes before the first U32, so the 40 bytes of fixed fields read below are all
    // there.
    if (!bytes || size < kHeaderSize || U32(bytes) != kHeaderSize) return false;
    const std::int64_t width = static_cast<std::int32_t>(U32(bytes + 4));
    // Widened to 64 bits before the sign is dropped, so negating the lowest 32-bit height cannot
    // overflow.
    const std::int64_t signedHeight = static_cast<std::int32_t>(U32(bytes + 8));
    const unsigned planes = U16(bytes + 12), bits = U16(bytes + 14);
    const std::uint32_t compression = U32(bytes + 16), colours = U32(bytes + 32);
    const std::uint64_t height = static_cast<std::uint64_t>(signedHeight < 0 ? -signedHeight : signedHeight);
    if (planes != 1 || compression != 0 || width <= 0 || height == 0 || static_cast<std::uint64_t>(width) > kMaxSide ||
        height > kMaxSide || static_cast<long long>(width) * static_cast<long long>(height) > kMaxPackedDibPixels)
        return false;
    const bool indexed = bits == 1 || bits == 4 || bits == 8;
    if (!indexed && bits != 16 && bits != 24 && bits != 32) return false;
    if (indexed && (colours == 0 || colours > (1u << bits))) return false;
    // A table may also stand before rows of 16 to 32 bits; its colours are not used there, but it
    // must be skipped to find the rows.
    const std::uint64_t table = 4ull * colours;
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    if (table > size || kHeaderSize + table + stride * height > size) return false;

    const std::uint8_t* palette = bytes + kHeaderSize;
    const std::uint8_t* rows = palette + table;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    CPixels out;
    out.Resize(w, h, 0xFF000000u);
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom first unless the height is negative.
        const std::uint8_t* row = rows + stride * static_cast<std::uint64_t>(signedHeight < 0 ? y : h - 1 - y);
        std::uint32_t* target = out.Data() + static_cast<std::size_t>(y) * (out.stride / 4);
        for (int x = 0; x < w; ++x) {
            std::uint32_t pixel = 0xFF000000u;
            if (indexed) {
                const unsigned perByte = 8 / bits;
                // The leftmost pixel sits in the high bits: at 4 bits, x = 0 shifts by 4 and x = 1
                // by 0.
                const unsigned shift = 8 - bits * (1 + static_cast<unsigned>(x) % perByte);
                const unsigned index = (row[static_cast<unsigned>(x) / perByte] >> shift) & ((1u << bits) - 1);
                if (index < colours) {
                    const std::uint8_t* q = palette + 4 * index;
                    pixel = Rgb(q[2], q[1], q[0]);
                }
            } else if (bits == 16) {
                const unsigned v = U16(row + 2 * x);
                // Spreads 0..31 over 0..255 with rounding: 16 gives 4095 / 31 = 132, and 31 gives
                // 255.
                const auto scale = [](unsigned c) { return (c * 255 + 15) / 31; };
                pixel = Rgb(scale(v >> 10 & 31), scale(v >> 5 & 31), scale(v & 31));
            } else {
                const std::uint8_t* p = row + static_cast<std::size_t>(x) * (bits / 8);
                pixel = Rgb(p[2], p[1], p[0]);
            }
            target[x] = pixel;
        }
    }
    *pixels = std::move(out);
    return true;
}

} // namespace NUi
