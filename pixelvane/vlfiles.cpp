// Pictures of surfaces as image files, the Adler-32 checksum, thumbnail
// copies of images and ROI statistics burnt into their annotations.
#include "pixelvane/vlutils.h"

#include "basecraft/bmpfile.h"
#include "basecraft/guidts.h"
#include "basecraft/tifffile.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "pixelvane/annot.h"
#include "pixelvane/copybitmap.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/statistics.h"
#include "pixelvane/surfacegdi.h"
#include "tagstream/set.h"

#include <algorithm>
#include <vector>

namespace NVLUtils {

// The low half sums the bytes, the high half sums the running values of the low half. Starting
// from 1, the single byte 97 makes both 98, so the result is 0x00620062.
unsigned long ComputeAdlerChecksum(unsigned long running, const BYTE* data, unsigned long length) {
    if (!data) return 1;
    constexpr unsigned long kBase = 65521;
    // The largest block whose sums cannot overflow 32 bits before the modulo.
    constexpr unsigned long kBlock = 5552;
    // The halves are unpacked just as the return packs them, so long data can be summed in pieces
    // by passing each result on as running.
    unsigned long a = running & 0xFFFF;
    unsigned long b = (running >> 16) & 0xFFFF;
    while (length > 0) {
        const unsigned long n = std::min(length, kBlock);
        for (unsigned long i = 0; i < n; ++i) {
            a += data[i];
            b += a;
        }
        // Both sums must be back below kBase before the next block starts, since the block length
        // is chosen for sums that start that small.
        a %= kBase;
        b %= kBase;
        data += n;
        length -= n;
    }
    return (b << 16) | a;
}

namespace {

// The surface's picture handed to the writer of the format, which write writes out.
template <class Write>
bool WriteSurface(CVSurface* surface, EFileFormat format, const Write& write) {
    if (!surface) return false;
    CGFileFormatTiff tiff;
    CGFileFormatBmp bmp;
    // The cast gives both branches the common base type; without it the two writer classes could
    // not share one conditional expression.
    CGFileFormat& writer = format == FILE_FORMAT_TIFF ? static_cast<CGFileFormat&>(tiff) : bmp;
    CVCopyBitmap copy(surface, true);
    const int bits = copy.GetBitCount();
    // A negative height is let through, as a DIB may state its height that way; the writer gets
    // the absolute value below.
    if (bits <= 0 || copy.GetSizeDIB().cx <= 0 || copy.GetSizeDIB().cy == 0) return false;
    std::vector<BYTE> dib(static_cast<std::size_t>(copy.GetDibLength()));
    if (!copy.WriteDib(dib.data())) return false;
    const CSize size = copy.GetSizeDIB();
    // The aligned copy pads its rows by widening them; the file keeps the
    // surface's own width, its rows padded to 4 bytes as the copy's are.
    writer.SetWidth(surface->GetSizeDIB().cx);
    writer.SetHeight(std::abs(size.cy));
    writer.SetPadding(4);
    writer.SetTopDown(1);
    writer.SetBitsPerPixel(bits);
    // 8 bits is the palette case: not marked as colour, and given the surface's table of 256
    // entries. Other depths carry their colours in the pixels and get no table.
    writer.SetColor(bits != 8);
    // The buffer begins with the header, so the pixels are passed from behind it. dib has to live
    // until write has returned, because the writer is given a pointer into it.
    writer.SetImageData(dib.data() + copy.GetHeaderSize(), static_cast<std::size_t>(copy.GetPixelDataLength()));
    if (bits == 8) writer.SetColorTable(surface->GetColorTable().data(), 256);
    return write(writer) != 0;
}

} // namespace

bool WriteSurfaceToFile(CVSurface* surface, const CString& path, EFileFormat format) {
    return WriteSurface(surface, format, [&](CGFileFormat& writer) { return writer.WriteFile(path); });
}

bool WriteSurfaceToFolder(CVSurface* surface, const NPlat::CFolderHandle& folder, const CString& relative,
                          EFileFormat format) {
    return WriteSurface(surface, format, [&](CGFileFormat& writer) { return writer.WriteFileIn(folder, relative); });
}

std::unique_ptr<CDImage> CopyImageForThumbnail(const CDImage* image) {
    if (!image) return nullptr;
    // Just these attributes reach the copy. Code that reads a further attribute from a thumbnail
    // image needs its tag added here, or it will find the value missing.
    static const NDcm::CTag kTags[] = {
        {0x0028, 0x3000}, {0x0028, 0x1053}, {0x0028, 0x1052}, {0x0028, 0x1054}, {0x0008, 0x0060}, {0x0028, 0x0120},
        {0x0008, 0x0016}, {0x0008, 0x0070}, {0x0028, 0x0106}, {0x0028, 0x0107}, {0x0028, 0x0108}, {0x0028, 0x0109},
        {0x0028, 0x0008}, {0x0028, 0x0030}, {0x0028, 0x0034}, {0x0018, 0x1164}, {0x0020, 0x0013}};
    RG<NDcm::CTag> tags;
    for (const NDcm::CTag& tag : kTags) tags.Add(tag);
    auto set = std::make_unique<NDcm::CSet>();
    image->CopyValuesTo(set.get(), tags);
    auto copy = std::make_unique<CDImage>(std::move(set));
    RG<CFileStore> frames;
    for (int i = 0; i < image->GetFrameCount(); ++i) frames.Add(CFileStore());
    copy->SetEncodedPixelData(image->GetNormalizedMetaPixelData(), frames, NDcm::uidTSExplicitLittleEndian);
    // The first window/level is asked for only when there is one; an image without any gives a
    // copy without any.
    if (image->GetWindowLevelCount() > 0)
        copy->InsertWindowLevel(0, std::make_unique<CDWindowLevel>(image->GetWindowLevel(0)));
    return copy;
}

void BurnRoiStatistics(CVImageContext* context) {
    if (!context) return;
    CVSurfaceGDI surface(nullptr, eDisplayStaticGray);
    // A context that already has a surface keeps it; one without borrows this windowless surface.
    // This comes before the loop, so that it is in place when the statistics are computed.
    if (!context->GetSurface()) surface.SetImageContext(context);
    const RGR<CVAnnot>& annots = context->GetImageAnnots();
    for (int i = 0; i < annots.GetSize(); ++i) {
        CVAnnot* annot = annots[i];
        if (!annot || !annot->IsROI()) continue;
        CVStatistics statistics;
        annot->ComputeStatistics(&statistics);
        annot->SetText(statistics.GetFormattedValue());
    }
}

} // namespace NVLUtils
