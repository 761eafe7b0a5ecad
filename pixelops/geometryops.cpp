// Crop and resize: their pixel walks and the resize's spacing update.
#include "pixelops/geometryops.h"

#include "basecraft/rg.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "pixelops/pixelops.h"
#include "pixelops/samples.h"
#include "tagstream/tag.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace S = NPixelOpsSamples;

namespace {

constexpr NDcm::CTag tagPixelSpacing{0x0028, 0x0030};
constexpr NDcm::CTag tagImagerPixelSpacing{0x0018, 0x1164};
// The system's own geometry of the image as it was displayed, which a new
// size makes wrong.
constexpr NDcm::CTag kSizeBoundPrivateTags[] = {{0x3101, 0x1110}, {0x3101, 0x1020}, {0x3107, 0x1010},
                                                {0x3107, 0x1020}, {0x3107, 0x1030}, {0x3107, 0x1040},
                                                {0x3107, 0x1050}, {0x3107, 0x1060}};

void ScaleSpacing(CDImage* image, NDcm::CTag tag, double rowFactor, double columnFactor) {
    RG<double> values;
    // An absent spacing, or one without exactly two values, is left as it is. The first value is
    // the distance between rows, the second that between columns.
    if (!image->GetValue(tag, &values) || values.GetSize() != 2) return;
    values[0] *= rowFactor;
    values[1] *= columnFactor;
    image->InsertValue(tag, values);
}

} // namespace

// Entry i is the source index floor(x * i), held within 0 to a - 1 and multiplied by the stride b.
// Shrinking 6 to 4 gives x = 1.5 and the indices 0, 1, 3, 4; with a stride of 6 they are stored as
// 0, 6, 18, 24. a must be at least 1, or the clamp's bounds would cross.
CInterpolationTablePixelRep::CInterpolationTablePixelRep(int n, double x, int a, int b) {
    m_offsets.resize(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        m_offsets[static_cast<std::size_t>(i)] = b * std::clamp(static_cast<int>(std::floor(x * i)), 0, a - 1);
}

// Crop.

bool CExtractImage::PreCreatePixelData(CDMetaPixelData* dstMeta) {
    // A rectangle reaching outside the source would read past its frames.
    const CSize source = dstMeta->m_size;
    if (m_rect.left < 0 || m_rect.top < 0 || m_rect.right > source.cx || m_rect.bottom > source.cy ||
        m_rect.right <= m_rect.left || m_rect.bottom <= m_rect.top)
        return false;
    // dstMeta arrives with the source's size and leaves with the crop's. Right and bottom are
    // exclusive: 10 to 20 is 10 columns.
    dstMeta->m_size = CSize(m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
    return true;
}

bool CExtractImage::ProcessFrame(const CCodecMetaData& dstMeta, void* dst, const CCodecMetaData& srcMeta,
                                 const void* src) {
    const int bytes = S::PixelBytes(srcMeta, false);
    if (bytes == 0) return RefuseFormat(srcMeta);
    const std::size_t srcRow = static_cast<std::size_t>(srcMeta.m_size.cx) * bytes;
    const std::size_t dstRow = static_cast<std::size_t>(dstMeta.m_size.cx) * bytes;
    // Rows are taken as packed without padding. At 512 columns of 2 bytes, a crop from left 10,
    // top 3 starts at 3 * 1024 + 20 = 3092. Widening before multiplying keeps large frames from
    // overflowing an int.
    const auto* from = static_cast<const BYTE*>(src) + static_cast<std::size_t>(m_rect.top) * srcRow +
                       static_cast<std::size_t>(m_rect.left) * bytes;
    auto* to = static_cast<BYTE*>(dst);
    // Copies a crop row but steps a whole source row, which skips the pixels outside the
    // rectangle.
    for (int r = 0; r < dstMeta.m_size.cy; ++r, from += srcRow, to += dstRow) std::memcpy(to, from, dstRow);
    return true;
}

// Resize.

bool CResizeImage::PreCreatePixelData(CDMetaPixelData* dstMeta) {
    // Both sizes are divisors later, in ProcessFrame and in PostProcess.
    if (m_size.cx <= 0 || m_size.cy <= 0) return false;
    // Kept for PostProcess, because source and destination can be the same image, as in
    // ChangePixelData, and the old size is then gone from it.
    m_sourceSize = dstMeta->m_size;
    dstMeta->m_size = m_size;
    return true;
}

bool CResizeImage::ProcessFrame(const CCodecMetaData& dstMeta, void* dst, const CCodecMetaData& srcMeta,
                                const void* src) {
    const int bytes = S::PixelBytes(srcMeta, false);
    if (bytes == 0) return RefuseFormat(srcMeta);
    const CSize from = srcMeta.m_size;
    const CSize to = dstMeta.m_size;
    const ref_ptr<CInterpolationTablePixelRep> columns(
        new CInterpolationTablePixelRep(to.cx, static_cast<double>(from.cx) / to.cx, from.cx, 1));
    // The stride is the source width, so an entry is already the pixel offset of a row's start and
    // needs only the bytes per pixel.
    const ref_ptr<CInterpolationTablePixelRep> rows(
        new CInterpolationTablePixelRep(to.cy, static_cast<double>(from.cy) / to.cy, from.cy, from.cx));
    const auto* source = static_cast<const BYTE*>(src);
    auto* target = static_cast<BYTE*>(dst);
    for (int r = 0; r < to.cy; ++r) {
        const BYTE* row = source + static_cast<std::size_t>((*rows)[r]) * bytes;
        for (int c = 0; c < to.cx; ++c, target += bytes)
            std::memcpy(target, row + static_cast<std::size_t>((*columns)[c]) * bytes, static_cast<std::size_t>(bytes));
    }
    return true;
}

bool CResizeImage::PostProcess(CDImage* dst, const CDImage* src) {
    if (!dst || !src) return true;
    // The spacing grows as the pixels get fewer, which keeps the physical extent: going from 512
    // to 256 columns gives 2, so 0.5 mm becomes 1.0 mm.
    const double rx = static_cast<double>(m_sourceSize.cx) / m_size.cx;
    const double ry = static_cast<double>(m_sourceSize.cy) / m_size.cy;
    // ry comes first because the spacing between rows follows the height.
    ScaleSpacing(dst, tagPixelSpacing, ry, rx);
    ScaleSpacing(dst, tagImagerPixelSpacing, ry, rx);
    for (NDcm::CTag tag : kSizeBoundPrivateTags) dst->RemoveValue(tag);
    return true;
}

bool NPixelOps::ExtractImage(CDImage* dst, const CDImage* src, const CRect& rect) {
    CExtractImage extract(rect);
    return extract.Process(dst, src);
}

bool NPixelOps::ResizeImage(CDImage* dst, const CDImage* src, const CSize& size) {
    CResizeImage resize(size);
    return resize.Process(dst, src);
}
