// NPixelOps::CreateIconImageSet: an image drawn by the display engine into
// a small off-screen surface and returned as an 8-bit icon data set, grey
// or indexed into a fixed palette of a colour cube and a grey ramp.
#include "basecraft/crashhandler_guard.h"
#include "basecraft/guidts.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/palettecolorlut.h"
#include "pixelops/opslog.h"
#include "pixelops/pixelops.h"
#include "pixelvane/copybitmap.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/rendercontext.h"
#include "pixelvane/surfacegdi.h"
#include "tagstream/set.h"

#include <algorithm>
#include <cstdlib>

using NGEventLog::CMessage;
using NPixelOpsLog::Log;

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

BYTE PaletteIndex(int r, int g, int b) {
    const int grey = (306 * r + 601 * g + 117 * b) >> 10;
    if (std::abs(r - grey) + std::abs(g - grey) + std::abs(b - grey) < 40)
        return static_cast<BYTE>(kGreyFirst + ((grey * kGreyLevels) >> 8));
    const int r6 = r * kCubeLevels / 256, g6 = g * kCubeLevels / 256, b6 = b * kCubeLevels / 256;
    return static_cast<BYTE>(r6 + kCubeLevels * g6 + kCubeLevels * kCubeLevels * b6);
}

// Width and height of the icon for a displayed aspect (width over height)
// and the requested width.
CSize IconSize(double aspect, int n) {
    if (aspect == 1.0) return CSize(n, n);
    CSize size = aspect > 1 ? CSize(n, static_cast<int>(n / aspect + 0.99))
                            : CSize(static_cast<int>(aspect * n + 0.99), n);
    size.cx = std::max(size.cx, 4) & ~1;
    size.cy = std::max(size.cy, 4) & ~1;
    return size;
}

// The surface's pixels as icon samples, one byte each, rows from the top.
CFileStore IconSamples(CVSurface* surface, bool colour) {
    const CSize size = surface->GetSizeDIB();
    CFileStore store = CFileStore::CreateMemory(static_cast<UINT>(size.cx * size.cy));
    if (!colour) {
        if (!CVCopyBitmap(surface, false).WritePixelData(store.GetData(), false)) return CFileStore();
        return store;
    }
    const CVSurface::CDataPtr data(surface);
    if (!data.Get()) return CFileStore();
    BYTE* to = store.GetData();
    for (int y = 0; y < size.cy; ++y) {
        const BYTE* row = data.Get() + static_cast<std::size_t>(y) * surface->GetStride();
        for (int x = 0; x < size.cx; ++x, row += 4) *to++ = PaletteIndex(row[2], row[1], row[0]);
    }
    return store;
}

std::unique_ptr<NDcm::CSet> MakeIcon(CDImage* image, CSize size, bool keepSize, bool monochrome) {
    image->Load();
    ref_ptr<CVImageContext> context(
        new CVImageContext(image, image->GetRepresentativeFrame(), static_cast<CVRenderContext*>(nullptr)));
    CSize iconSize = size;
    if (!keepSize) {
        const CSize imageSize = image->GetSize();
        if (imageSize.cx <= 0 || imageSize.cy <= 0 || size.cx <= 0) return nullptr;
        iconSize = IconSize(context->GetPixelAspectRatio() * imageSize.cx / imageSize.cy, size.cx);
    }
    if (iconSize.cx <= 0 || iconSize.cy <= 0) return nullptr;
    const bool colour = image->IsColor() && !monochrome;
    CVSurfaceGDI surface(nullptr, colour ? eDisplayColor : eDisplayStaticGray);
    context->SetQuality(QUALITY_REPLICATION);
    context->SetAnnotLevel(ANNOT_LEVEL_NONE);
    context->SetShowImageAnnots(false);
    context->SetShowOverlays(false);
    context->SetZoom(CVZoom(CVZoom::RELATIVE, 1.0));
    surface.DrawImage(context.get(), iconSize, 1.0);
    // A failed draw leaves a black picture: no icon rather than a wrong one.
    if (!surface.GetDrawingErrorText().IsEmpty()) {
        Log(NGEventLog::Error, 10737, [&] {
            return CMessage(L"%1: no icon image: %2")
                   << image->GetInstanceUID().ToString() << surface.GetDrawingErrorText();
        });
        return nullptr;
    }
    const CFileStore samples = IconSamples(&surface, colour);
    if (!samples.HasFile()) return nullptr;
    CDMetaPixelData meta;
    meta.m_ePhotoInterp = colour ? PI_PALETTE_COLOR : PI_MONOCHROME2;
    meta.m_nBitsAllocated = 8;
    meta.m_nBitsStored = 8;
    meta.m_nHighBit = 7;
    meta.m_bSigned = false;
    meta.m_nSamplesPerPixel = 1;
    meta.m_bPerPlane = false;
    meta.m_size = surface.GetSizeDIB();
    // The icon is built as an image of its own, whose data set becomes the item.
    CDImage icon(std::make_unique<NDcm::CSet>());
    icon.SetEncodedPixelData(meta, samples, NDcm::uidTSExplicitLittleEndian);
    if (colour) IconPalette().WriteTo(&icon);
    auto set = std::make_unique<NDcm::CSet>();
    icon.CopyValuesTo(set.get());
    return set;
}

} // namespace

std::unique_ptr<NDcm::CSet> NPixelOps::CreateIconImageSet(const CDImage* image, CSize size, bool keepSize,
                                                          bool monochrome) {
    if (!image) return nullptr;
    std::unique_ptr<NDcm::CSet> icon;
    // Drawing reports its own failures; anything else thrown ends here, logged.
    NGCrashHandler::RunGuarded(
        [&] { icon = MakeIcon(const_cast<CDImage*>(image), size, keepSize, monochrome); });
    return icon;
}

std::unique_ptr<NDcm::CSet> NPixelOps::CreateIconImageSet(const CDImage* image, CSize size) {
    return CreateIconImageSet(image, size, false, false);
}
