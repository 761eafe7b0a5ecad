#include "common/imagesettings/filterdsa.h"

#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modalitylut.h"
#include "pixelvane/imagecontext.h"

#include <algorithm>
#include <cmath>

namespace {

// A modality LUT can map a sample to any real, infinities and NaN among
// them. Values are held within +-2^52, beyond which a double has no
// fractions left to round: the arithmetic below then stays in 64 bits and the
// conversion to an integer is defined.
constexpr double kFilterDSALimit = 4503599627370496.0;

long long FilterDSARound(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<long long>(std::clamp(std::floor(value + 0.5), -kFilterDSALimit, kFilterDSALimit));
}

// Every sample read as a 16-bit word or a byte has its rounded LUT value here.
constexpr std::size_t kFilterDSATableSize = 1 << 16;

template <class T>
void FilterDSASubtract(T* dest, const T* contrast, const T* mask, std::size_t count, int max, int landscape,
                       const long long* table) {
    const long long top = max;
    const long long w = (static_cast<long long>(landscape) + 100) * 256 / 200;
    for (std::size_t i = 0; i < count; ++i) {
        const long long x = table[contrast[i]];
        const long long m = table[mask[i]];
        const long long v = landscape == 0 ? (x + top - m) / 2 : ((top - m) * (256 - w) + w * x) / 256;
        dest[i] = static_cast<T>(std::clamp<long long>(v, 0, top));
    }
}

// The same with the LUT the identity, as it is for most X-ray images: the
// samples are their own values, small enough for int, and the loops vectorise.
template <class T>
void FilterDSASubtractIdentity(T* dest, const T* contrast, const T* mask, std::size_t count, int max, int landscape) {
    if (landscape == 0) {
        for (std::size_t i = 0; i < count; ++i)
            dest[i] = static_cast<T>(std::clamp((int{contrast[i]} + max - int{mask[i]}) / 2, 0, max));
        return;
    }
    const int w = (landscape + 100) * 256 / 200;
    for (std::size_t i = 0; i < count; ++i)
        dest[i] = static_cast<T>(std::clamp(((max - int{mask[i]}) * (256 - w) + w * int{contrast[i]}) / 256, 0, max));
}

} // namespace

CFilterDSA::CFilterDSA(const CRangeMask& rangeMask, int landscape, const CDModalityLUT& lut)
    : CVFilter(L"DSA", L"DSA"), m_rangeMask(rangeMask), m_landscape(landscape), m_lut(lut) {
    m_mask = m_rangeMask.GetMask();
    m_table.resize(kFilterDSATableSize);
    m_identity = true;
    for (std::size_t i = 0; i < kFilterDSATableSize; ++i) {
        m_table[i] = FilterDSARound(m_lut[static_cast<int>(i)]);
        m_identity = m_identity && m_table[i] == static_cast<long long>(i);
    }
}

bool CFilterDSA::HasParams(CFileStore mask, int landscape) const {
    const CFileStore own = GetMask();
    return own.GetFile() == mask.GetFile() && own.GetOffset() == mask.GetOffset() &&
           own.GetLength() == mask.GetLength() && own.GetContainerOffset() == mask.GetContainerOffset() &&
           landscape == m_landscape;
}

int CFilterDSA::GetRange(CVImageContext* context) {
    if (!context || !context->GetImage()) return 0;
    const int bits = context->GetImage()->GetNormalizedMetaPixelData().m_nBitsStored;
    return bits >= 0 && bits < 31 ? 1 << bits : 0;
}

bool CFilterDSA::DoProcessFilter(void* dest, const void* source, const CCodecMetaData& format) const {
    const CFileStore& mask = m_mask;
    if (!mask.GetData() || static_cast<LONGLONG>(mask.GetLength()) != format.GetByteSize()) return false;
    if (format.m_nBitsStored < 1 || format.m_nBitsStored > 16) return true;
    const int max = (1 << format.m_nBitsStored) - 1;
    // A percentage; anything else would overflow the weights.
    const int landscape = std::clamp(m_landscape, 0, 100);
    if (format.m_nBitsAllocated == 8) {
        const auto* contrast = static_cast<const unsigned char*>(source);
        auto* to = static_cast<unsigned char*>(dest);
        if (m_identity)
            FilterDSASubtractIdentity(to, contrast, mask.GetData(), mask.GetLength(), max, landscape);
        else
            FilterDSASubtract(to, contrast, mask.GetData(), mask.GetLength(), max, landscape, m_table.data());
    } else if (format.m_nBitsAllocated == 16) {
        const auto* contrast = static_cast<const unsigned short*>(source);
        const auto* words = reinterpret_cast<const unsigned short*>(mask.GetData());
        auto* to = static_cast<unsigned short*>(dest);
        if (m_identity)
            FilterDSASubtractIdentity(to, contrast, words, mask.GetLength() / 2, max, landscape);
        else
            FilterDSASubtract(to, contrast, words, mask.GetLength() / 2, max, landscape, m_table.data());
    }
    return true;
}
