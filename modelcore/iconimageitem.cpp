#include "modelcore/iconimageitem.h"

#include "basecraft/guidts.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/palettecolorlut.h"
#include "tagstream/set.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kCubeLevels = 6;
constexpr int kGreyFirst = kCubeLevels * kCubeLevels * kCubeLevels; // 216
constexpr int kGreyLevels = 40;

// 216 colours of the 6 x 6 x 6 cube (red fastest), then 40 greys; made on
// the first colour icon and kept for the process.
const CDPaletteColorLUT& IconPalette() {
    static const ref_ptr<const CDPaletteColorLUT> palette = [] {
        RG<RGB_VAL> colours;
        auto level = [](int k) { return static_cast<BYTE>(k * 256 / kCubeLevels); };
        for (int b = 0; b < kCubeLevels; ++b)
            for (int g = 0; g < kCubeLevels; ++g)
                for (int r = 0; r < kCubeLevels; ++r) colours.Add(RGB_VAL{level(r), level(g), level(b)});
        for (int k = 0; k < kGreyLevels; ++k) {
            const BYTE v = static_cast<BYTE>(k * 256 / kGreyLevels);
            colours.Add(RGB_VAL{v, v, v});
        }
        return ref_ptr<const CDPaletteColorLUT>(new CDPaletteColorLUT(CGUID(), CString(), true, colours));
    }();
    return *palette;
}

} // namespace

CSize NDIconImage::ComputeSize(double aspect, int n) {
    if (aspect == 1.0) return CSize(n, n);
    CSize size = aspect > 1 ? CSize(n, static_cast<int>(n / aspect + 0.99))
                            : CSize(static_cast<int>(aspect * n + 0.99), n);
    size.cx = std::max(size.cx, 4) & ~1;
    size.cy = std::max(size.cy, 4) & ~1;
    return size;
}

BYTE NDIconImage::PaletteIndex(int r, int g, int b) {
    const int grey = (306 * r + 601 * g + 117 * b) >> 10;
    if (std::abs(r - grey) + std::abs(g - grey) + std::abs(b - grey) < 40)
        return static_cast<BYTE>(kGreyFirst + ((grey * kGreyLevels) >> 8));
    const int r6 = r * kCubeLevels / 256, g6 = g * kCubeLevels / 256, b6 = b * kCubeLevels / 256;
    return static_cast<BYTE>(r6 + kCubeLevels * g6 + kCubeLevels * kCubeLevels * b6);
}

std::unique_ptr<NDcm::CSet> NDIconImage::MakeItem(const CFileStore& samples, CSize size, bool colour) {
    if (size.cx <= 0 || size.cy <= 0 || !samples.HasFile() ||
        samples.GetLength() < static_cast<UINT>(size.cx) * static_cast<UINT>(size.cy))
        return nullptr;
    CDMetaPixelData meta;
    meta.m_ePhotoInterp = colour ? PI_PALETTE_COLOR : PI_MONOCHROME2;
    meta.m_nBitsAllocated = 8;
    meta.m_nBitsStored = 8;
    meta.m_nHighBit = 7;
    meta.m_bSigned = false;
    meta.m_nSamplesPerPixel = 1;
    meta.m_bPerPlane = false;
    meta.m_size = size;
    // The icon is built as an image of its own, whose data set becomes the item.
    CDImage icon(std::make_unique<NDcm::CSet>());
    icon.SetEncodedPixelData(meta, samples, NDcm::uidTSExplicitLittleEndian);
    if (colour) IconPalette().WriteTo(&icon);
    auto set = std::make_unique<NDcm::CSet>();
    icon.CopyValuesTo(set.get());
    return set;
}
