#include "common/imagesettings/filterdsa.h"

#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modalitylut.h"
#include "pixelvane/cpu.h"
#include "pixelvane/imagecontext.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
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

// The contrast frame's weight of 256 at the landscape factor (a percentage).
int FilterDSAWeight(int landscape) { return (landscape + 100) * 256 / 200; }

template <class T>
void FilterDSASubtract(T* dest, const T* contrast, const T* mask, std::size_t count, int max, int landscape,
                       const long long* table) {
    const long long top = max;
    const long long w = FilterDSAWeight(landscape);
    for (std::size_t i = 0; i < count; ++i) {
        const long long x = table[contrast[i]];
        const long long m = table[mask[i]];
        const long long v = landscape == 0 ? (x + top - m) / 2 : ((top - m) * (256 - w) + w * x) / 256;
        dest[i] = static_cast<T>(std::clamp<long long>(v, 0, top));
    }
}

// LUT values within +-2^21: two of them times weights up to 256 and the
// range's top times a weight up to 128 add up to less than 2^30, which int
// holds.
constexpr long long kFilterDSANarrow = 1 << 21;

// Samples are subtracted in blocks of this many: a block of fixed size is
// what the compiler turns into vector code at -O2.
constexpr std::size_t kFilterDSABlock = 64;

// The LUT value of every sample of a block, from the rounded table.
struct CFilterDSALookUp {
    const int* table;
    template <class T>
    [[gnu::always_inline]] void operator()(const T* samples, int* values) const {
        for (std::size_t k = 0; k < kFilterDSABlock; ++k) values[k] = table[samples[k]];
    }
};

// The same worked out from slope and intercept as the LUT works it out and
// rounded as the table is, without a look-up per sample. Used only where it
// gave the table's value for every sample, and with slope and intercept small
// enough that no sample's value leaves int.
struct CFilterDSARescale {
    double slope, intercept;
    template <class T>
    [[gnu::always_inline]] void operator()(const T* samples, int* values) const {
        for (std::size_t k = 0; k < kFilterDSABlock; ++k) {
            // A statement of its own, so that no compiler fuses it with the sum.
            const double product = samples[k] * slope;
            values[k] = Floor(product + intercept + 0.5);
        }
    }
    // std::floor for |y| < 2^51 in operations that vector code has: adding
    // 1.5 * 2^52 leaves y rounded to an integer in the last bits of the sum,
    // less one where that rounded up.
    static int Floor(double y) {
        constexpr double kMagic = 6755399441055744.0;
        const double sum = y + kMagic;
        const auto nearest = static_cast<int>(std::bit_cast<long long>(sum));
        return nearest - (sum - kMagic > y ? 1 : 0);
    }
    bool IsSmall() const {
        return std::abs(slope) * 65535 + std::abs(intercept) < static_cast<double>(kFilterDSANarrow);
    }
};

// Both formulas as one: with w = 128 at landscape 0, the sum
// (top - m) * (256 - w) + w * x is 128 times the halved one's, so one
// division by 256 gives both; the shift rounds down where the division
// truncates, which differs only below 0, held to 0 either way. The mask's
// terms -(256 - w) * m are made once per filter; a sample is then its LUT
// value, a product, a sum and a shift.
template <class T, class Values>
[[gnu::always_inline]] inline void FilterDSACombine(T* __restrict dest, const T* __restrict contrast,
                                                    const int* __restrict maskTerms, std::size_t count, int max,
                                                    int weight, const Values& values) {
    const int constant = max * (256 - weight);
    const auto block = [&values, max, weight, constant](const T* __restrict samples, const int* __restrict terms,
                                                        T* __restrict out) {
        int x[kFilterDSABlock];
        values(samples, x);
        for (std::size_t k = 0; k < kFilterDSABlock; ++k)
            out[k] = static_cast<T>(std::clamp((weight * x[k] + terms[k] + constant) >> 8, 0, max));
    };
    std::size_t i = 0;
    for (; i + kFilterDSABlock <= count; i += kFilterDSABlock) block(contrast + i, maskTerms + i, dest + i);
    // The last samples go through a padded block of their own.
    if (const std::size_t rest = count - i) {
        T samples[kFilterDSABlock] = {}, out[kFilterDSABlock];
        int terms[kFilterDSABlock] = {};
        std::memcpy(samples, contrast + i, rest * sizeof(T));
        std::memcpy(terms, maskTerms + i, rest * sizeof(int));
        block(samples, terms, out);
        std::memcpy(dest + i, out, rest * sizeof(T));
    }
}

// The LUT values of all samples 0 .. count - 1 (a multiple of the block), as
// the subtraction finds them.
template <class T, class Values>
[[gnu::always_inline]] inline void FilterDSAValuesOfAll(int* values, std::size_t count, const Values& find) {
    T samples[kFilterDSABlock];
    for (std::size_t i = 0; i < count; i += kFilterDSABlock) {
        for (std::size_t k = 0; k < kFilterDSABlock; ++k) samples[k] = static_cast<T>(i + k);
        find(samples, values + i);
    }
}

// The instruction sets the subtraction has vector code for, the best one the
// processor offers asked once.
enum class EFilterDSAIsa { kPlain, kAvx2, kAvx512 };

EFilterDSAIsa FilterDSAIsa() {
#if defined(__x86_64__) || defined(__i386__)
    static const EFilterDSAIsa isa = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq"))
            return EFilterDSAIsa::kAvx512;
        return NPixelVane::HasAvx2() ? EFilterDSAIsa::kAvx2 : EFilterDSAIsa::kPlain;
    }();
    return isa;
#else
    return EFilterDSAIsa::kPlain;
#endif
}

// Each instruction set's code (AVX-512 in vectors of 512 bits, which GCC
// takes only when asked). The rescale's product and sum must round as the
// LUT's do, each on its own: a fused multiply-add (which the larger sets
// have) would round once and could give other values.
template <class T, class Values>
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("fp-contract=off")))
#endif
void FilterDSACombinePlain(T* dest, const T* contrast, const int* maskTerms, std::size_t count, int max, int weight,
                           const Values& values) {
    FilterDSACombine(dest, contrast, maskTerms, count, max, weight, values);
}

template <class T, class Values>
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("fp-contract=off")))
#endif
void FilterDSAValuesOfAllPlain(int* values, std::size_t count, const Values& find) {
    FilterDSAValuesOfAll<T>(values, count, find);
}

#if defined(__x86_64__) || defined(__i386__)
template <class T, class Values>
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("fp-contract=off")))
#endif
[[gnu::target("avx2")]] void
FilterDSACombineAvx2(T* dest, const T* contrast, const int* maskTerms, std::size_t count, int max, int weight,
                     const Values& values) {
    FilterDSACombine(dest, contrast, maskTerms, count, max, weight, values);
}

template <class T, class Values>
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("fp-contract=off")))
#endif
[[gnu::target("avx2")]] void
FilterDSAValuesOfAllAvx2(int* values, std::size_t count, const Values& find) {
    FilterDSAValuesOfAll<T>(values, count, find);
}

template <class T, class Values>
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("fp-contract=off"), target("avx512f,avx512vl,avx512bw,avx512dq,prefer-vector-width=512")))
#else
__attribute__((target("avx512f,avx512vl,avx512bw,avx512dq")))
#endif
void
FilterDSACombineAvx512(T* dest, const T* contrast, const int* maskTerms, std::size_t count, int max, int weight,
                       const Values& values) {
    FilterDSACombine(dest, contrast, maskTerms, count, max, weight, values);
}

template <class T, class Values>
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("fp-contract=off"), target("avx512f,avx512vl,avx512bw,avx512dq,prefer-vector-width=512")))
#else
__attribute__((target("avx512f,avx512vl,avx512bw,avx512dq")))
#endif
void
FilterDSAValuesOfAllAvx512(int* values, std::size_t count, const Values& find) {
    FilterDSAValuesOfAll<T>(values, count, find);
}
#endif

template <class T, class Values>
void FilterDSACombineAny(T* dest, const T* contrast, const int* maskTerms, std::size_t count, int max, int weight,
                         const Values& values) {
#if defined(__x86_64__) || defined(__i386__)
    if (FilterDSAIsa() == EFilterDSAIsa::kAvx512)
        return FilterDSACombineAvx512(dest, contrast, maskTerms, count, max, weight, values);
    if (FilterDSAIsa() == EFilterDSAIsa::kAvx2)
        return FilterDSACombineAvx2(dest, contrast, maskTerms, count, max, weight, values);
#endif
    FilterDSACombinePlain(dest, contrast, maskTerms, count, max, weight, values);
}

// The values of all samples 0 .. count - 1 by the same code as the subtraction.
template <class T, class Values>
void FilterDSAValuesOfAllAny(int* values, std::size_t count, const Values& find) {
#if defined(__x86_64__) || defined(__i386__)
    if (FilterDSAIsa() == EFilterDSAIsa::kAvx512) return FilterDSAValuesOfAllAvx512<T>(values, count, find);
    if (FilterDSAIsa() == EFilterDSAIsa::kAvx2) return FilterDSAValuesOfAllAvx2<T>(values, count, find);
#endif
    FilterDSAValuesOfAllPlain<T>(values, count, find);
}

// Whether the rescale gives the table's value for every byte and every word,
// worked out by the code that subtracts on this processor.
bool FilterDSARescaleMatches(const CFilterDSARescale& rescale, const std::vector<int>& table) {
    std::vector<int> values(kFilterDSATableSize);
    const auto matches = [&](auto sample) {
        using T = decltype(sample);
        const std::size_t count = std::size_t{std::numeric_limits<T>::max()} + 1;
        FilterDSAValuesOfAllAny<T>(values.data(), count, rescale);
        return std::equal(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count), table.begin());
    };
    return matches(static_cast<unsigned char>(0)) && matches(static_cast<unsigned short>(0));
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
    const int w = FilterDSAWeight(landscape);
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
    const int w = FilterDSAWeight(landscape);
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
    bool narrow = true;
    for (std::size_t i = 0; i < kFilterDSATableSize; ++i) {
        m_table[i] = FilterDSARound(m_lut[static_cast<int>(i)]);
        m_identity = m_identity && m_table[i] == static_cast<long long>(i);
        narrow = narrow && m_table[i] >= -kFilterDSANarrow && m_table[i] <= kFilterDSANarrow;
    }
    m_weight = FilterDSAWeight(std::clamp(m_landscape, 0, 100));
    if (!m_identity && narrow) {
        m_values.assign(m_table.begin(), m_table.end());
        const CFilterDSARescale rescale{m_lut.GetSlope(), m_lut.GetIntercept()};
        // Eight doubles at a time work a rescale out faster than a look-up
        // per sample; four or two at a time do not.
        m_rescale = FilterDSAIsa() == EFilterDSAIsa::kAvx512 && !m_lut.GetTable() && rescale.IsSmall() &&
                    FilterDSARescaleMatches(rescale, m_values);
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
    const auto run = [&](auto* out, const auto* contrast, const auto* maskSamples, std::size_t count,
                         unsigned maskBits) {
        if (m_values.empty()) {
            FilterDSARun(out, contrast, maskSamples, count, max, landscape, m_table.data(), m_identity, maskBits);
            return;
        }
        const int* terms = MaskTerms(sizeof *contrast == 2).data();
        if (m_rescale)
            FilterDSACombineAny(out, contrast, terms, count, max, m_weight,
                                CFilterDSARescale{m_lut.GetSlope(), m_lut.GetIntercept()});
        else
            FilterDSACombineAny(out, contrast, terms, count, max, m_weight, CFilterDSALookUp{m_values.data()});
    };
    if (format.m_nBitsAllocated == 8)
        run(static_cast<unsigned char*>(dest), static_cast<const unsigned char*>(source), mask.GetData(),
            mask.GetLength(), m_maskBits8);
    else if (format.m_nBitsAllocated == 16)
        run(static_cast<unsigned short*>(dest), static_cast<const unsigned short*>(source),
            reinterpret_cast<const unsigned short*>(mask.GetData()), mask.GetLength() / 2, m_maskBits16);
    return true;
}

const std::vector<int>& CFilterDSA::MaskTerms(bool words) const {
    std::call_once(m_maskTermsMade[words], [this, words] {
        std::vector<int>& terms = m_maskTerms[words];
        const BYTE* data = m_mask.GetData();
        const auto fill = [&](const auto* samples, std::size_t count) {
            terms.resize(count);
            for (std::size_t i = 0; i < count; ++i) terms[i] = -(256 - m_weight) * m_values[samples[i]];
        };
        if (words)
            fill(reinterpret_cast<const unsigned short*>(data), m_mask.GetLength() / 2);
        else
            fill(data, m_mask.GetLength());
    });
    return m_maskTerms[words];
}
