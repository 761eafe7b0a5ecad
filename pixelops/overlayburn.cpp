// NPixelOps::Burn60xxOverlay: overlay planes written into the pixels.
#include "basecraft/guidts.h"
#include "basecraft/rg.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/overlay.h"
#include "pixelops/opslog.h"
#include "pixelops/pixelops.h"
#include "pixelops/samples.h"

#include <algorithm>
#include <vector>

using NGEventLog::CMessage;
using NPixelOpsLog::Log;
namespace S = NPixelOpsSamples;

namespace {

// A private copy of a frame's normalised bytes, as long as its description.
CFileStore Writable(const CFileStore& store, LONGLONG bytes) {
    // The size has to fit the UINT that the store is created with, and the store must hold at
    // least as many bytes as the description asks for. All the refusals give an empty store, which
    // the caller logs as missing source data.
    if (!store.HasFile() || bytes <= 0 || bytes > 0xFFFFFFFFll || store.GetLength() < bytes) return CFileStore();
    CFileStore copy = CFileStore::CreateMemory(static_cast<UINT>(bytes));
    if (store.IsMemory())
        std::copy_n(store.GetData(), static_cast<std::size_t>(bytes), copy.GetData());
    else if (store.Read(copy.GetData()) < bytes)
        return CFileStore();
    return copy;
}

} // namespace

// Works on copies of the normalised frames and gives them to the image only after the last one has
// been burnt, so each return of false leaves the image as it was.
bool NPixelOps::Burn60xxOverlay(CDImage* dst, const CDImage* src, bool removeOverlays) {
    // Nothing to burn counts as success, and this is decided before dst is compared with src.
    if (!src || !src->HasOverlays()) return true;
    if (dst != src) return false;
    CDImage* image = dst;
    const CDMetaPixelData meta = image->GetNormalizedMetaPixelData();
    if (!meta.IsValid()) return false;
    RG<CFileStore> frames;
    image->GetNormalizedPixelData(&frames);
    if (frames.GetSize() != image->GetFrameCount()) return false;
    const LONGLONG bytes = meta.GetByteSize();
    for (CFileStore& frame : frames) {
        // All frames are copied before the first sample is written, so a frame that cannot be read
        // stops the work early.
        frame = Writable(frame, bytes);
        if (!frame.HasFile()) {
            Log(NGEventLog::Error, 10751, L"no source data");
            return false;
        }
    }
    const int columns = meta.m_size.cx, rows = meta.m_size.cy;
    const CRect whole(0, 0, columns, rows);
    // Signed samples lose one bit to the sign: 12 stored bits give 4095 unsigned and 2047 signed.
    const int burn = (1 << (meta.m_bSigned ? meta.m_nBitsStored - 1 : meta.m_nBitsStored)) - 1;
    const int sampleBytes = meta.m_nBitsAllocated == 8 ? 1 : 2;
    // A colour pixel takes the value in each of its samples: white, not a
    // tint written over the wrong pixels.
    const int samples = meta.m_ePhotoInterp == PI_RGB ? meta.m_nSamplesPerPixel : 1;
    // One byte per pixel, row by row, reused for every overlay of every frame.
    std::vector<BYTE> plane(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    for (int f = 0; f < frames.GetSize(); ++f) {
        const CDFrame& frame = image->GetFrame(f);
        for (int o = 0; o < frame.GetOverlayCount(); ++o) {
            const ref_ptr<const CDOverlay> overlay = frame.GetOverlay(o);
            if (!overlay) continue;
            // The plane buffer and the loop below know only the full image rectangle, so an
            // overlay with another origin or size is skipped and the next one tried.
            if (overlay->GetRect() != whole) {
                Log(NGEventLog::Warning, 10731, [&] { return CMessage(L"%1: unable to display overlay") << *overlay; });
                continue;
            }
            // Without this, pixels set by the previous overlay could be burnt again.
            std::fill(plane.begin(), plane.end(), BYTE(0));
            overlay->CopyDataTo(plane.data(), whole, f);
            void* data = frames[f].GetData();
            // Samples of a pixel lie side by side: with three samples, pixel 10 writes indexes 30,
            // 31 and 32.
            for (std::size_t i = 0; i < plane.size(); ++i)
                if (plane[i])
                    for (int s = 0; s < samples; ++s) S::Write(data, i * samples + s, sampleBytes, burn);
        }
    }
    image->SetEncodedPixelData(meta, frames, NDcm::uidTSExplicitLittleEndian);
    if (removeOverlays) image->RemoveAllOverlays();
    return true;
}
