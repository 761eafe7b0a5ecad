// NPixelOps::CreateIconImageSet: an image drawn by the display engine into
// a small off-screen surface and returned as an 8-bit icon data set, grey
// or indexed into the icons' fixed palette (modelcore/iconimageitem.h).
#include "basecraft/crashhandler_guard.h"
#include "modelcore/iconimageitem.h"
#include "modelcore/image.h"
#include "pixelops/opslog.h"
#include "pixelops/pixelops.h"
#include "pixelvane/copybitmap.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/rendercontext.h"
#include "pixelvane/surfacegdi.h"
#include "tagstream/set.h"

using NGEventLog::CMessage;
using NPixelOpsLog::Log;

namespace {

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
        for (int x = 0; x < size.cx; ++x, row += 4) *to++ = NDIconImage::PaletteIndex(row[2], row[1], row[0]);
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
        iconSize = NDIconImage::ComputeSize(context->GetPixelAspectRatio() * imageSize.cx / imageSize.cy, size.cx);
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
    return NDIconImage::MakeItem(samples, surface.GetSizeDIB(), colour);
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
