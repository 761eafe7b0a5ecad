#include "common/imagesettings/filterdsa.h"

#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modalitylut.h"
#include "pixelvane/imagecontext.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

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

// Applies op to every contrast and mask sample, and gives every bit set in
// any contrast sample (the samples lie within 0..2^b - 1 when no bit above b
// is set). Blocks of a fixed size with unaliased buffers are what the
// compiler turns into vector code at -O2.
template <class T, class Op>
unsigned FilterDSAEach(T* __restrict dest, const T* __restrict contrast, const T* __restrict mask, std::size_t count,
                       Op op) {
    constexpr std::size_t kBlock = 16;
    T bits[kBlock] = {};
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock)
        for (std::size_t k = 0; k < kBlock; ++k) {
            bits[k] = static_cast<T>(bits[k] | contrast[i + k]);
            dest[i + k] = op(contrast[i + k], mask[i + k]);
        }
    unsigned all = 0;
    for (; i < count; ++i) {
        all |= contrast[i];
        dest[i] = op(contrast[i], mask[i]);
    }
    for (T b : bits) all |= b;
    return all;
}

// The same with the LUT the identity, as it is for most X-ray images: the
// samples are their own values, small enough for int arithmetic.
template <class T>
void FilterDSASubtractIdentity(T* dest, const T* contrast, const T* mask, std::size_t count, int max, int landscape) {
    if (landscape == 0) {
        FilterDSAEach(dest, contrast, mask, count,
                      [max](T c, T m) { return static_cast<T>(std::clamp((int{c} + max - int{m}) / 2, 0, max)); });
        return;
    }
    const int w = (landscape + 100) * 256 / 200;
    FilterDSAEach(dest, contrast, mask, count, [max, w](T c, T m) {
        return static_cast<T>(std::clamp(((max - int{m}) * (256 - w) + w * int{c}) / 256, 0, max));
    });
}

// Every bit set in any sample: the samples lie within 0..2^b - 1 when no
// bit above b is set.
template <class T>
unsigned FilterDSABits(const T* __restrict samples, std::size_t count) {
    constexpr std::size_t kBlock = 16;
    T bits[kBlock] = {};
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock)
        for (std::size_t k = 0; k < kBlock; ++k) bits[k] = static_cast<T>(bits[k] | samples[i + k]);
    unsigned all = 0;
    for (; i < count; ++i) all |= samples[i];
    for (T b : bits) all |= b;
    return all;
}

// The identity LUT with every sample within 0..max, as unsigned normalised
// samples are: neither formula can leave 0..max nor go below 0, so no limits
// are needed and the division truncates as a shift; at landscape 0 the sum
// is halved without leaving the sample's own width. Kept a function of its own:
// inlined into its caller, the compiler no longer finds the high-half product.
template <class T>
[[gnu::noinline]] unsigned FilterDSASubtractInRange(T* dest, const T* contrast, const T* mask, std::size_t count,
                                                    int max, int landscape) {
    const T top = static_cast<T>(max);
    if (landscape == 0) {
        return FilterDSAEach(dest, contrast, mask, count, [top](T c, T m) {
            const T rest = static_cast<T>(top - m);
            return static_cast<T>((c >> 1) + (rest >> 1) + (c & rest & 1));
        });
    }
    const int w = (landscape + 100) * 256 / 200;
    const int bits = std::bit_width(static_cast<unsigned>(max));
    if (bits >= 7 && bits <= 13) {
        // The same product with the difference moved to the top of 16 bits and
        // the weight by the rest of the 2^8: its upper half is (c - i) * w / 256
        // rounded down, the compiler's high-half multiplication.
        const int up = 15 - bits;
        const auto weight = static_cast<short>(w << (bits - 7));
        return FilterDSAEach(dest, contrast, mask, count, [top, weight, up](T c, T m) {
            const auto inverse = static_cast<short>(top - m);
            const auto difference = static_cast<short>(static_cast<short>(c - inverse) << up);
            return static_cast<T>(inverse + static_cast<short>((int{difference} * int{weight}) >> 16));
        });
    }
    if (max <= 0x7FFF) {
        // As the mask's complement i plus (c - i) * w / 256, rounded down: one
        // product of two signed 16-bit values, which vector code widens at once.
        const auto weight = static_cast<short>(w);
        return FilterDSAEach(dest, contrast, mask, count, [top, weight](T c, T m) {
            const auto inverse = static_cast<short>(top - m);
            const auto difference = static_cast<short>(c - inverse);
            return static_cast<T>(inverse + ((int{difference} * int{weight}) >> 8));
        });
    }
    const auto rest = static_cast<unsigned>(256 - w);
    return FilterDSAEach(dest, contrast, mask, count, [top, w, rest](T c, T m) {
        return static_cast<T>((static_cast<unsigned>(top - m) * rest + static_cast<unsigned>(w) * c) >> 8);
    });
}

template <class T>
void FilterDSARun(T* dest, const T* contrast, const T* mask, std::size_t count, int max, int landscape,
                  const long long* table, bool identity, unsigned maskBits) {
    const auto outside = ~static_cast<unsigned>(max);
    if (!identity) {
        FilterDSASubtract(dest, contrast, mask, count, max, landscape, table);
        return;
    }
    // A contrast sample outside the range shows only after the pass: the
    // frame is then done again with limits.
    if (max <= std::numeric_limits<T>::max() && (maskBits & outside) == 0 &&
        (FilterDSASubtractInRange(dest, contrast, mask, count, max, landscape) & outside) == 0)
        return;
    FilterDSASubtractIdentity(dest, contrast, mask, count, max, landscape);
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
    if (const BYTE* data = m_mask.GetData()) {
        m_maskBits8 = FilterDSABits(data, m_mask.GetLength());
        m_maskBits16 = FilterDSABits(reinterpret_cast<const unsigned short*>(data), m_mask.GetLength() / 2);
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
    if (format.m_nBitsAllocated == 8)
        FilterDSARun(static_cast<unsigned char*>(dest), static_cast<const unsigned char*>(source), mask.GetData(),
                     mask.GetLength(), max, landscape, m_table.data(), m_identity, m_maskBits8);
    else if (format.m_nBitsAllocated == 16)
        FilterDSARun(static_cast<unsigned short*>(dest), static_cast<const unsigned short*>(source),
                     reinterpret_cast<const unsigned short*>(mask.GetData()), mask.GetLength() / 2, max, landscape,
                     m_table.data(), m_identity, m_maskBits16);
    return true;
}
