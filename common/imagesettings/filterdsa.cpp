#include "common/imagesettings/filterdsa.h"

#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modalitylut.h"
#include "pixelvane/imagecontext.h"

#include <algorithm>
#include <cmath>

namespace {

template <class T>
void FilterDSASubtract(T* dest, const T* contrast, const T* mask, std::size_t count, int max, int landscape,
                       const CDModalityLUT& lut) {
    const long long top = max;
    const long long w = (static_cast<long long>(landscape) + 100) * 256 / 200;
    for (std::size_t i = 0; i < count; ++i) {
        const long long x = static_cast<long long>(std::floor(lut[contrast[i]] + 0.5));
        const long long m = static_cast<long long>(std::floor(lut[mask[i]] + 0.5));
        const long long v = landscape == 0 ? (x + top - m) / 2 : ((top - m) * (256 - w) + w * x) / 256;
        dest[i] = static_cast<T>(std::clamp<long long>(v, 0, top));
    }
}

} // namespace

CFilterDSA::CFilterDSA(const CRangeMask& rangeMask, int landscape, const CDModalityLUT& lut)
    : CVFilter(L"DSA", L"DSA"), m_rangeMask(rangeMask), m_landscape(landscape), m_lut(lut) {
    m_mask = m_rangeMask.GetMask();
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
    if (format.m_nBitsAllocated == 8)
        FilterDSASubtract(static_cast<unsigned char*>(dest), static_cast<const unsigned char*>(source), mask.GetData(),
                          mask.GetLength(), max, m_landscape, m_lut);
    else if (format.m_nBitsAllocated == 16)
        FilterDSASubtract(static_cast<unsigned short*>(dest), static_cast<const unsigned short*>(source),
                          reinterpret_cast<const unsigned short*>(mask.GetData()), mask.GetLength() / 2, max,
                          m_landscape, m_lut);
    return true;
}
