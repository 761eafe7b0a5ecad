#include "pixelvane/imagewindows.h"

#include "basecraft/filestore.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modalitylut.h"
#include "modelcore/windowlevel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The window over the modality values of the stored values lo to hi; one
// step of the output beyond the top, as max prime is.
CDWindowLevel Over(int lo, int hi, const CDModalityLUT& modality, EDWindowType type, const wchar_t* name) {
    double mn = modality[lo], mx = mn;
    if (modality.GetTable()) {
        for (int v = lo; v <= hi; ++v) {
            mn = std::min(mn, modality[v]);
            mx = std::max(mx, modality[v]);
        }
    } else {
        mn = std::min(modality[lo], modality[hi]);
        mx = std::max(modality[lo], modality[hi]);
    }
    const double step = modality.GetTable() ? 1.0 : std::abs(modality.GetSlope());
    return CDWindowLevel(CDMinMaxPrime(mn, mx + (step > 0 ? step : 1.0)), type, name);
}

template <class T>
void Extremes(const BYTE* data, std::size_t count, int* lo, int* hi) {
    const T* s = reinterpret_cast<const T*>(data);
    auto [a, b] = std::minmax_element(s, s + count);
    *lo = *a;
    *hi = *b;
}

} // namespace

namespace NVImageWindows {

CDWindowLevel GetAutoWindowLevel(const CDImage& image, int frame, const CDModalityLUT& modality) {
    const CDMetaPixelData& meta = image.GetNormalizedMetaPixelData();
    if (meta.IsColor() || meta.m_nSamplesPerPixel != 1) return CDWindowLevel(WT_AUTO);
    const CFileStore data = image.GetFrame(frame).GetNormalizedPixelData(0);
    const std::size_t count = static_cast<std::size_t>(meta.m_size.cx) * meta.m_size.cy;
    const std::size_t bytes = meta.m_nBitsAllocated > 8 ? 2 : 1;
    if (count == 0 || !data.GetData() || data.GetLength() < count * bytes) return CDWindowLevel(WT_AUTO);
    int lo = 0, hi = 0;
    if (bytes == 2)
        meta.m_bSigned ? Extremes<std::int16_t>(data.GetData(), count, &lo, &hi)
                       : Extremes<std::uint16_t>(data.GetData(), count, &lo, &hi);
    else
        meta.m_bSigned ? Extremes<std::int8_t>(data.GetData(), count, &lo, &hi)
                       : Extremes<std::uint8_t>(data.GetData(), count, &lo, &hi);
    return Over(lo, hi, modality, WT_AUTO, L"Auto");
}

CDWindowLevel GetFullRangeWindowLevel(const CDImage& image, const CDModalityLUT& modality) {
    const CDMetaPixelData& meta = image.GetNormalizedMetaPixelData();
    const int bits = std::clamp(meta.m_nBitsStored, 1, 16);
    const int lo = meta.m_bSigned ? -(1 << (bits - 1)) : 0;
    const int hi = lo + (1 << bits) - 1;
    return Over(lo, hi, modality, WT_FULL_RANGE, L"Full range");
}

} // namespace NVImageWindows
