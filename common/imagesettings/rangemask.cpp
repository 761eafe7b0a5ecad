/*
 * Produces the pixels to subtract from one range of frames. Average reads the mask frames and
 * takes their mean, Shifted moves that mean by a possibly fractional shift, and GetMask returns
 * either one shifted mask or, when the settings have a split, two differently shifted halves
 * joined by GetMergeMask. The settings and mask frames are fixed at construction, so the kept
 * buffers need no invalidation, but the image is a plain pointer and must outlive the object.
 */
#include "common/imagesettings/rangemask.h"

#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "pixelvane/algorithm.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Takes the mean sample by sample, rounding down: 10, 11 and 13 sum to 34 and give 11. The list
// must not be empty, and a frame without data or of another length makes the whole result empty,
// because all buffers are read with the same index.
template <class T>
CFileStore RangeMaskAverage(const std::vector<CFileStore>& frames) {
    const UINT size = frames.front().GetLength();
    for (const CFileStore& f : frames)
        if (!f.GetData() || f.GetLength() != size) return {};
    CFileStore out = CFileStore::CreateMemory(size);
    T* to = reinterpret_cast<T*>(out.GetData());
    const std::size_t count = size / sizeof(T);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t sum = 0;
        for (const CFileStore& f : frames) sum += reinterpret_cast<const T*>(f.GetData())[i];
        to[i] = static_cast<T>(sum / frames.size());
    }
    return out;
}

} // namespace

CRangeMask::CRangeMask(int firstFrame, int lastFrame, const RG<int>& maskFrames, const CDSASettings& settings,
                       CDImage* image)
    : m_first(firstFrame), m_last(lastFrame), m_maskFrames(maskFrames), m_settings(settings), m_image(image) {
    // The first and last index getters rely on this order. Duplicates stay and count again in the
    // average: 5, 2, 2 becomes 2, 2, 5, and frame 2 weighs twice.
    std::sort(m_maskFrames.GetData(), m_maskFrames.GetData() + m_maskFrames.GetSize());
}

int CRangeMask::GetFirstMaskFrameIndex() const { return m_maskFrames.IsEmpty() ? -1 : m_maskFrames[0]; }

int CRangeMask::GetLastMaskFrameIndex() const {
    return m_maskFrames.IsEmpty() ? -1 : m_maskFrames[m_maskFrames.GetUpperBound()];
}

void CRangeMask::MarkFrames(RG<int>* flags) const {
    // The range may reach past the flags on either side; a range of 0 to 9 with four flags clears
    // 0 to 3.
    for (int i = std::max(m_first, 0); i <= m_last && i < flags->GetSize(); ++i) (*flags)[i] = 0;
}

CFileStore CRangeMask::Average() const {
    if (!m_image) return {};
    // A frame the image does not have cannot be read: such indices are left out.
    std::vector<CFileStore> frames;
    const int count = m_image->GetFrameCount();
    for (int i = 0; i < m_maskFrames.GetSize(); ++i)
        if (m_maskFrames[i] >= 0 && m_maskFrames[i] < count)
            frames.push_back(m_image->GetFrame(m_maskFrames[i]).GetNormalizedPixelData(0));
    if (frames.empty()) return {};
    if (frames.size() == 1) return frames.front();
    if (m_image->GetNormalizedMetaPixelData().m_nBitsAllocated == 8) return RangeMaskAverage<unsigned char>(frames);
    return RangeMaskAverage<unsigned short>(frames);
}

CFileStore CRangeMask::Shifted(const NVTransform::CSizeImg& shift) const {
    CFileStore mask = Average();
    // A null image already gave an empty mask in Average, so m_image is set once this test is
    // passed. A zero shift skips the resampling and returns the average unchanged.
    if ((shift.cx == 0 && shift.cy == 0) || !mask.GetData()) return mask;
    const CCodecMetaData& meta = m_image->GetNormalizedMetaPixelData();
    const int columns = meta.m_size.cx, rows = meta.m_size.cy;
    // Mask pixel (x, y) is the average mask at (x, y) + shift: whole shifts
    // move it, fractions mix the neighbours they fall between.
    IAlgorithm::CParams params(false, 0);
    params.Init(CRect(0, 0, columns, rows), CSize(columns, rows),
                CVTransform(NVTransform::CScale{1.0, 1.0, false}, {0, 0}, {0, 0}, {shift.cx, shift.cy}));
    params.ComputeTemplates(false);
    const std::size_t samples = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    // The interpolation needs a full image of samples: 512 by 512 at 16 bits takes 524288 bytes. A
    // shorter buffer or another bit depth falls through and returns the mask unshifted.
    if (meta.m_nBitsAllocated == 8 && mask.GetLength() >= samples)
        return IAlgorithm::CreateInterpolatedPixelData(mask.GetData(), params);
    if (meta.m_nBitsAllocated == 16 && mask.GetLength() >= samples * 2)
        return IAlgorithm::CreateInterpolatedPixelData(reinterpret_cast<const unsigned short*>(mask.GetData()), params);
    return mask;
}

CFileStore CRangeMask::GetRawMask() {
    if (!m_rawMask.HasFile()) m_rawMask = Shifted({0, 0});
    return m_rawMask;
}

CFileStore CRangeMask::GetMask() {
    if (m_settings.HasSplit()) {
        // Only the two halves are kept between calls; the joined mask is put together again each
        // time.
        m_mask = GetMergeMask();
        return m_mask;
    }
    if (!m_mask.HasFile()) m_mask = Shifted(m_settings.GetPixelShift());
    return m_mask;
}

CFileStore CRangeMask::GetMergeMask() {
    if (!m_halfMask1.HasFile()) m_halfMask1 = Shifted(m_settings.GetPixelShift1());
    if (!m_halfMask2.HasFile()) m_halfMask2 = Shifted(m_settings.GetPixelShift2());
    const CRect& line = m_settings.GetSplitLine();
    const bool vertical = line.left == line.right, horizontal = line.top == line.bottom;
    // A slanted line divides nothing: no mask, so no subtraction.
    if ((!vertical && !horizontal) || !m_halfMask1.GetData() || !m_halfMask2.GetData()) return {};
    const CCodecMetaData& meta = m_image->GetNormalizedMetaPixelData();
    const std::size_t bytes = meta.m_nBitsAllocated == 8 ? 1 : 2;
    const std::size_t columns = static_cast<std::size_t>(std::max(meta.m_size.cx, 0));
    const std::size_t rows = static_cast<std::size_t>(std::max(meta.m_size.cy, 0));
    const std::size_t stride = columns * bytes;
    // The copies below read whole rows from both halves, so each must hold at least rows times
    // stride bytes.
    if (m_halfMask1.GetLength() < stride * rows || m_halfMask2.GetLength() < stride * rows) return {};
    CFileStore out = CFileStore::CreateMemory(m_halfMask1.GetLength());
    const BYTE* one = m_halfMask1.GetData();
    const BYTE* two = m_halfMask2.GetData();
    BYTE* to = out.GetData();
    if (vertical) {
        // Columns left of the line come from the first half and the rest from the second. At
        // column 100 of a 512-wide 16-bit image, each row takes 200 bytes from one and 824 from
        // the other. A line outside the image is clamped to its edge, which leaves a single half
        // in use.
        const std::size_t split =
            std::clamp<std::size_t>(static_cast<std::size_t>(std::max(line.left, 0)), 0, columns) * bytes;
        for (std::size_t r = 0; r < rows; ++r) {
            std::memcpy(to + r * stride, one + r * stride, split);
            std::memcpy(to + r * stride + split, two + r * stride + split, stride - split);
        }
    } else {
        // Here the split counts rows, not bytes: rows above the line come from the first half, the
        // others from the second.
        const std::size_t split = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(line.top, 0)), 0, rows);
        std::memcpy(to, one, split * stride);
        std::memcpy(to + split * stride, two + split * stride, (rows - split) * stride);
    }
    return out;
}
