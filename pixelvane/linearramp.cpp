#include "pixelvane/linearramp.h"

#include "pixelvane/cpu.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

constexpr int kLanes = 16;

// The largest shift that keeps every partial result of a ramp rising from
// e0 to e1 inside an int: |a t| and |a t + b| stay below (|e| + |e1 - e0| +
// 2) << shift. -1 when not even whole steps fit.
int ShiftFor(std::int64_t e0, std::int64_t e1) {
    const std::int64_t bound = std::max(std::abs(e0), std::abs(e1)) + std::abs(e1 - e0) + 2;
    if (bound >= (std::int64_t{1} << 31)) return -1;
    int shift = 0;
    while (shift < 30 && (bound << (shift + 1)) < (std::int64_t{1} << 31)) ++shift;
    return shift;
}

// The least and greatest entry of e[0..n) and of d = (e[t] << shift) - a t,
// d of D = 32 bits, or 64 for the wide form. d is formed in unsigned lanes,
// so that it wraps rather than overflows; it is the true value whenever the
// entries lie between the ramp's ends (which the wide form keeps below 16
// bits).
template <class D>
struct CSpreadOf {
    std::int32_t eMin = INT_MAX, eMax = INT_MIN;
    D dMin = std::numeric_limits<D>::max(), dMax = std::numeric_limits<D>::lowest();
};
using CSpread = CSpreadOf<std::int32_t>;
using CSpreadWide = CSpreadOf<std::int64_t>;

// The pass stops early, every kCheckEvery entries, once the d spread by
// more than limit: no line can meet those entries then.
constexpr std::size_t kCheckEvery = 2048;

template <class D>
[[gnu::always_inline]] inline CSpreadOf<D> SpreadOf(const std::int32_t* e, std::size_t n, D a, int shift,
                                                    std::int64_t limit) {
    using U = std::make_unsigned_t<D>;
    constexpr std::size_t kStep = kLanes * 2 / sizeof(D);
    // (GCC drops a vector size that depends on the template from a typedef
    // of a fixed element type.)
    typedef std::int32_t Entries8 __attribute__((vector_size(32)));
    typedef std::int32_t Entries4 __attribute__((vector_size(16)));
    using EVec = std::conditional_t<kStep == 8, Entries8, Entries4>;
    static_assert(sizeof(EVec) == kStep * 4);
    typedef D Vec __attribute__((vector_size(kLanes * 2)));
    typedef U UVec __attribute__((vector_size(kLanes * 2)));
    const auto ua = static_cast<U>(a);
    UVec at;
    for (std::size_t k = 0; k < kStep; ++k) at[k] = ua * static_cast<U>(k);
    EVec eMin = EVec{} + INT_MAX, eMax = EVec{} + INT_MIN;
    Vec dMin = Vec{} + std::numeric_limits<D>::max(), dMax = Vec{} + std::numeric_limits<D>::lowest();
    const auto spreadBeyond = [&] {
        D lo = std::numeric_limits<D>::max(), hi = std::numeric_limits<D>::lowest();
        for (std::size_t k = 0; k < kStep; ++k) {
            lo = std::min(lo, dMin[k]);
            hi = std::max(hi, dMax[k]);
        }
        return static_cast<std::int64_t>(hi) - static_cast<std::int64_t>(lo) > limit;
    };
    std::size_t t = 0;
    bool stopped = false;
    for (; t + kStep <= n; t += kStep, at += ua * static_cast<U>(kStep)) {
        if (t % kCheckEvery == 0 && t > 0 && spreadBeyond()) {
            stopped = true;
            break;
        }
        EVec v;
        std::memcpy(&v, e + t, sizeof v);
        const auto wide = reinterpret_cast<UVec>(__builtin_convertvector(v, Vec));
        const Vec d = reinterpret_cast<Vec>((wide << shift) - at);
        eMin = v < eMin ? v : eMin;
        eMax = v > eMax ? v : eMax;
        dMin = d < dMin ? d : dMin;
        dMax = d > dMax ? d : dMax;
    }
    CSpreadOf<D> s;
    for (std::size_t k = 0; k < kStep; ++k) {
        s.eMin = std::min(s.eMin, eMin[k]);
        s.eMax = std::max(s.eMax, eMax[k]);
        s.dMin = std::min(s.dMin, dMin[k]);
        s.dMax = std::max(s.dMax, dMax[k]);
    }
    for (; !stopped && t < n; ++t) {
        const auto d = static_cast<D>((static_cast<U>(static_cast<D>(e[t])) << shift) - ua * static_cast<U>(t));
        s.eMin = std::min(s.eMin, e[t]);
        s.eMax = std::max(s.eMax, e[t]);
        s.dMin = std::min(s.dMin, d);
        s.dMax = std::max(s.dMax, d);
    }
    return s;
}

// How many entries, from e[0] on (forward) or from e[n - 1] back, equal v:
// the flat ends of a narrow window hold most entries of a 16-bit LUT.
std::size_t RunOf(const std::int32_t* e, std::size_t n, std::int32_t v, bool forward) {
    typedef std::int32_t Vec __attribute__((vector_size(kLanes * 2)));
    constexpr std::size_t kStep = kLanes / 2;
    std::size_t run = 0;
    for (; run + kStep <= n; run += kStep) {
        Vec x;
        std::memcpy(&x, forward ? e + run : e + n - run - kStep, sizeof x);
        x ^= v;
        std::uint64_t words[sizeof x / 8];
        std::memcpy(words, &x, sizeof x);
        std::uint64_t any = 0;
        for (const std::uint64_t w : words) any |= w;
        if (any != 0) break;
    }
    while (run < n && e[forward ? run : n - 1 - run] == v) ++run;
    return run;
}

template <class D>
CSpreadOf<D> SpreadPlain(const std::int32_t* e, std::size_t n, D a, int shift, std::int64_t limit) {
    return SpreadOf(e, n, a, shift, limit);
}

typedef std::uint16_t IndexVec __attribute__((vector_size(kLanes * 2)));

// The entries' indices of kLanes samples, clamped to the ramp (the vectors
// by reference: a function without AVX may not pass them by value). Without
// kMask the samples are unsigned and the entries cover their type: nothing
// to wrap.
template <class S, bool kFirst, bool kMask = true>
[[gnu::always_inline]] inline void Indices(const S* samples, std::uint16_t first, std::uint16_t mask,
                                           const IndexVec& low, const IndexVec& high, IndexVec* out) {
    typedef S SampleVec __attribute__((vector_size(kLanes * sizeof(S))));
    SampleVec s;
    std::memcpy(&s, samples, sizeof s);
    IndexVec i = __builtin_convertvector(s, IndexVec);
    if constexpr (kFirst) i -= first;
    if constexpr (kMask) i &= mask;
    i = i < low ? low : i;
    *out = i > high ? high : i;
}

// Sixteen levels of 16 bits written as pixels of type P, each cut to P.
template <class P>
[[gnu::always_inline]] inline void PutPixels(const IndexVec& v, unsigned char* out) {
    if constexpr (sizeof(P) == 1) {
        // The low byte of each (rather than a saturating pack of the
        // levels masked first).
        // (In two steps, each half's bytes first and then the halves, as
        // the vector units shuffle.)
        typedef std::uint8_t Bytes __attribute__((vector_size(kLanes * 2)));
        typedef std::uint64_t Words __attribute__((vector_size(kLanes * 2)));
        typedef std::uint64_t Pixels __attribute__((vector_size(kLanes)));
        const auto bytes = reinterpret_cast<Bytes>(v);
        const auto halves = reinterpret_cast<Words>(__builtin_shufflevector(
            bytes, bytes, 0, 2, 4, 6, 8, 10, 12, 14, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 16, 18,
            20, 22, 24, 26, 28, 30));
        const Pixels p = __builtin_shufflevector(halves, halves, 0, 2);
        std::memcpy(out, &p, sizeof p);
    } else {
        std::memcpy(out, &v, sizeof v);
    }
}

// Sixteen pixels at a time in the compiler's vectors, the same steps as
// operator() lane by lane. The indices are worked on in pairs: each 32-bit
// lane holds an even and an odd pixel's, so that the products need no
// widening, and the results, entries of 16 bits, fall back into pixel order.
// The products run on clamp(i) rather than clamp(i) - lo, with b moved by
// a lo: they may wrap, but they wrap back to the value below 2^31 that
// a (clamp(i) - lo) + b is.
// The parameters of the rows: those of the ramp, by value.
struct CRowParams {
    std::uint16_t first, mask, lo, hi, yLo, yHi, eLo, eHi;
    int shift;
    // The wide form's 32-bit parts, and its whole 64-bit step and start.
    std::uint32_t al, ah, rl, rh;
    std::uint16_t q;
    std::uint32_t wideA;
    std::uint64_t wideB;
};

template <class S, class P, bool kFirst, bool kClamp>
[[gnu::always_inline]] inline void RampRow(const S* samples, int count, unsigned char* out, const CRowParams& params,
                                          std::int32_t a, std::int32_t b) {
    // (A copy of the parameters: the pixels written through out may alias
    // any object, so the members of a reference would be read again on
    // every step.)
    const CRowParams r = params;
    typedef std::int32_t PairVec __attribute__((vector_size(kLanes * 2)));
    typedef std::uint32_t UPairVec __attribute__((vector_size(kLanes * 2)));
    const IndexVec low = IndexVec{} + r.lo, high = IndexVec{} + r.hi;
    const PairVec yLo = PairVec{} + r.yLo, yHi = PairVec{} + r.yHi;
    const int shift = r.shift;
    const auto ua = static_cast<std::uint32_t>(a);
    const std::uint32_t ub = static_cast<std::uint32_t>(b) - ua * r.lo;
    int c = 0;
    for (; c + kLanes <= count; c += kLanes) {
        IndexVec i;
        Indices<S, kFirst>(samples + c, r.first, r.mask, low, high, &i);
        const auto pair = reinterpret_cast<UPairVec>(i);
        PairVec even = reinterpret_cast<PairVec>((pair & 0xffffu) * ua + ub) >> shift;
        PairVec odd = reinterpret_cast<PairVec>((pair >> 16) * ua + ub) >> shift;
        if constexpr (kClamp) {
            // (Each bound on its own: a greatest and a least of lanes.)
            even = even < yLo ? yLo : even;
            even = even > yHi ? yHi : even;
            odd = odd < yLo ? yLo : odd;
            odd = odd > yHi ? yHi : odd;
        }
        const auto y = reinterpret_cast<IndexVec>(reinterpret_cast<UPairVec>(even) | reinterpret_cast<UPairVec>(odd) << 16);
        PutPixels<P>(y, out + static_cast<std::size_t>(c) * sizeof(P));
    }
    for (; c < count; ++c) {
        const auto i = static_cast<std::uint16_t>((static_cast<std::uint16_t>(samples[c]) - r.first) & r.mask);
        std::int32_t y = (a * (std::clamp(i, r.lo, r.hi) - r.lo) + b) >> shift;
        if constexpr (kClamp) y = std::clamp<std::int32_t>(y, r.yLo, r.yHi);
        const P p = static_cast<P>(y);
        std::memcpy(out + static_cast<std::size_t>(c) * sizeof(P), &p, sizeof p);
    }
}

template <class S, class P>
[[gnu::always_inline]] inline void RampRowAny(const S* samples, int count, unsigned char* out, const CRowParams& r,
                                             std::int32_t a, std::int32_t b, bool clamp) {
    if (r.first != 0) {
        if (clamp) RampRow<S, P, true, true>(samples, count, out, r, a, b);
        else RampRow<S, P, true, false>(samples, count, out, r, a, b);
    } else {
        if (clamp) RampRow<S, P, false, true>(samples, count, out, r, a, b);
        else RampRow<S, P, false, false>(samples, count, out, r, a, b);
    }
}

template <class S, class P>
void RampRowPlain(const S* samples, int count, unsigned char* out, const CRowParams& r, std::int32_t a,
                  std::int32_t b, bool clamp) {
    RampRowAny<S, P>(samples, count, out, r, a, b, clamp);
}

// The wide form, sixteen pixels at a time. Where 32-bit products are one
// instruction (kSplit, AVX2) in 32-bit steps, on the index i itself (the
// line a i + b', rising or falling): with a = ah 2^16 + al and b' = q 2^shift
// + rh 2^16 + rl modulo 2^48 (q the lower level, yLo), (a i + b') >> shift
// = q + ((ah i + rh + ((al i + rl) >> 16)) >> (shift - 16)), where al i + rl
// stays below 2^32 for indices of 16 bits and the sum, which may wrap on the
// way, lies below 2^32 wherever the line is asked, between the levels, which
// the fit keeps within 2^32 >> (shift - 16) of each other. As in the 32-bit
// form, each 32-bit lane holds an even and an odd pixel's index, and the
// sums shifted, below 16 bits, fall back into pixel order before q is added
// to all sixteen at once. Else in 64 bits on t = clamp(i) - lo rising or hi -
// clamp(i) falling: four 64-bit lanes at a time, each holding four terms,
// each cut out, multiplied (32 by 16 bits), shifted and put back in its
// place (B wraps there, to the same line).
template <class V, bool kLean = false>
[[gnu::always_inline]] inline void WideLine(const V& t, const CRowParams& r, int shift, V* y) {
    if constexpr (kLean) *y = (((t * r.al) >> 16) + t * r.ah + r.rh) >> shift;
    else *y = (((t * r.al + r.rl) >> 16) + t * r.ah + r.rh) >> shift;
}

// kLean (32-bit parts only): the line has no low part rl and no lower level q
// to add.
template <class S, class P, bool kFirst, bool kMask, bool kFalling, bool kClamp, bool kSplit, bool kLean>
[[gnu::always_inline]] inline void WideRow(const S* samples, int count, unsigned char* out, const CRowParams& params) {
    const CRowParams r = params; // (as in RampRow)
    typedef std::uint32_t UPairVec __attribute__((vector_size(kLanes * 2)));
    typedef std::uint64_t QuadVec __attribute__((vector_size(kLanes * 2)));
    const QuadVec wa = QuadVec{} + r.wideA, wb = QuadVec{} + r.wideB, cut = QuadVec{} + 0xffffu;
    const int shift = r.shift;
    const std::uint16_t lo = r.lo, hi = r.hi;
    const IndexVec low = IndexVec{} + lo, high = IndexVec{} + hi;
    // Clamped, the line is only asked between the ends (lo < hi - 1 then),
    // and the ends take their own levels.
    const std::uint16_t in0 = kClamp ? lo + 1 : lo, in1 = kClamp ? hi - 1 : hi;
    const IndexVec inLow = IndexVec{} + in0, inHigh = IndexVec{} + in1;
    const IndexVec eLo = IndexVec{} + r.eLo, eHi = IndexVec{} + r.eHi;
    int c = 0;
    for (; c + kLanes <= count; c += kLanes) {
        IndexVec i;
        Indices<S, kFirst, kMask>(samples + c, r.first, r.mask, low, high, &i);
        IndexVec x = i;
        if constexpr (kClamp) {
            x = x < inLow ? inLow : x;
            x = x > inHigh ? inHigh : x;
        }
        IndexVec v;
        if constexpr (kSplit) {
            const auto pair = reinterpret_cast<UPairVec>(x);
            UPairVec even, odd;
            WideLine<UPairVec, kLean>(pair & 0xffffu, r, shift - 16, &even);
            WideLine<UPairVec, kLean>(pair >> 16, r, shift - 16, &odd);
            v = reinterpret_cast<IndexVec>(even | odd << 16);
            if constexpr (!kLean) v += r.q;
        } else {
            const auto quad = reinterpret_cast<QuadVec>(kFalling ? high - x : x - low);
            QuadVec y = ((quad & cut) * wa + wb) >> shift;
            y |= (((quad >> 16) & cut) * wa + wb) >> shift << 16;
            y |= (((quad >> 32) & cut) * wa + wb) >> shift << 32;
            y |= ((quad >> 48) * wa + wb) >> shift << 48;
            v = reinterpret_cast<IndexVec>(y);
        }
        if constexpr (kClamp) {
            v = i == low ? eLo : v;
            v = i == high ? eHi : v;
        }
        PutPixels<P>(v, out + static_cast<std::size_t>(c) * sizeof(P));
    }
    for (; c < count; ++c) {
        const auto i = std::clamp(
            static_cast<std::uint16_t>((static_cast<std::uint16_t>(samples[c]) - r.first) & r.mask), lo, hi);
        std::uint32_t line;
        WideLine<std::uint32_t>(std::clamp(i, in0, in1), r, shift - 16, &line);
        auto y = static_cast<std::int32_t>(line + r.q);
        if constexpr (kClamp) y = i == lo ? r.eLo : i == hi ? r.eHi : y;
        const P p = static_cast<P>(y);
        std::memcpy(out + static_cast<std::size_t>(c) * sizeof(P), &p, sizeof p);
    }
}

// (The 32-bit parts run on the index itself, whichever way the ramp goes.)
template <class S, class P, bool kFirst, bool kMask, bool kSplit, bool kLean>
[[gnu::always_inline]] inline void WideRowOf(const S* samples, int count, unsigned char* out, const CRowParams& r,
                                             bool falling, bool clamp) {
    if (falling && !kSplit) {
        if (clamp) WideRow<S, P, kFirst, kMask, true, true, kSplit, kLean>(samples, count, out, r);
        else WideRow<S, P, kFirst, kMask, true, false, kSplit, kLean>(samples, count, out, r);
    } else {
        if (clamp) WideRow<S, P, kFirst, kMask, false, true, kSplit, kLean>(samples, count, out, r);
        else WideRow<S, P, kFirst, kMask, false, false, kSplit, kLean>(samples, count, out, r);
    }
}

// The 32-bit parts also spare the mask of samples whose whole type the
// entries cover, and the low part and lower level where the line has none.
template <class S, class P, bool kSplit>
[[gnu::always_inline]] inline void WideRowAny(const S* samples, int count, unsigned char* out, const CRowParams& r,
                                              bool falling, bool clamp) {
    if constexpr (kSplit) {
        const bool whole = std::is_unsigned_v<S> && r.mask >= std::numeric_limits<S>::max();
        if (r.rl == 0 && r.q == 0) {
            if (r.first != 0) WideRowOf<S, P, true, true, true, true>(samples, count, out, r, falling, clamp);
            else if (whole) WideRowOf<S, P, false, false, true, true>(samples, count, out, r, falling, clamp);
            else WideRowOf<S, P, false, true, true, true>(samples, count, out, r, falling, clamp);
        } else {
            if (r.first != 0) WideRowOf<S, P, true, true, true, false>(samples, count, out, r, falling, clamp);
            else if (whole) WideRowOf<S, P, false, false, true, false>(samples, count, out, r, falling, clamp);
            else WideRowOf<S, P, false, true, true, false>(samples, count, out, r, falling, clamp);
        }
    } else {
        if (r.first != 0) WideRowOf<S, P, true, true, false, false>(samples, count, out, r, falling, clamp);
        else WideRowOf<S, P, false, true, false, false>(samples, count, out, r, falling, clamp);
    }
}

// (Without SSE4.1 a 32-bit product takes several instructions: the 64-bit
// steps cost less there.)
template <class S, class P>
void WideRowPlain(const S* samples, int count, unsigned char* out, const CRowParams& r, bool falling, bool clamp) {
    WideRowAny<S, P, false>(samples, count, out, r, falling, clamp);
}

#if defined(__x86_64__) || defined(__i386__)
template <class S, class P>
[[gnu::target("avx2")]] void WideRowAvx2(const S* samples, int count, unsigned char* out, const CRowParams& r,
                                         bool falling, bool clamp) {
    WideRowAny<S, P, true>(samples, count, out, r, falling, clamp);
}

template <class S, class P>
[[gnu::target("avx2")]] void RampRowAvx2(const S* samples, int count, unsigned char* out, const CRowParams& r,
                                         std::int32_t a, std::int32_t b, bool clamp) {
    RampRowAny<S, P>(samples, count, out, r, a, b, clamp);
}

template <class D>
[[gnu::target("avx2")]] CSpreadOf<D> SpreadAvx2(const std::int32_t* e, std::size_t n, D a, int shift,
                                               std::int64_t limit) {
    return SpreadOf(e, n, a, shift, limit);
}

#endif

// The spread of the entries' d, or a part of it already wider than limit.
template <class D>
CSpreadOf<D> Spread(const std::int32_t* e, std::size_t n, D a, int shift, std::int64_t limit) {
#if defined(__x86_64__) || defined(__i386__)
    if (NPixelVane::HasAvx2()) return SpreadAvx2(e, n, a, shift, limit);
#endif
    return SpreadPlain(e, n, a, shift, limit);
}

// The entries a fit reads, as a table. Like CRunEntries, it tells an
// entry, how many entries from the first on and from the last back equal
// those, and the spread of the entries from one on.
class CTableEntries {
public:
    CTableEntries(const std::int32_t* e, std::size_t count) : m_e(e), m_count(count) {}
    std::int32_t operator[](std::size_t i) const { return m_e[i]; }
    std::size_t LeadRun() const { return RunOf(m_e, m_count, m_e[0], true); }
    std::size_t TailRun() const { return RunOf(m_e, m_count, m_e[m_count - 1], false); }
    template <class D>
    CSpreadOf<D> SpreadFrom(std::size_t from, std::size_t n, D a, int shift, std::int64_t limit) const {
        return Spread(m_e + from, n, a, shift, limit);
    }

private:
    const std::int32_t* m_e;
    std::size_t m_count;
};

// The entries as the runs of one value they are made of, which answer as
// the table would at the cost of the runs: within a run the d of its
// entries, (e << shift) - a t, is a straight line in t, so its least and
// greatest lie at the run's first and last entry. (In 32 bits they wrap as
// the table's do.)
class CRunEntries {
public:
    CRunEntries(const CLinearRamp::CRun* runs, std::size_t runCount, std::size_t count)
        : m_runs(runs), m_n(runCount), m_count(count) {}
    std::int32_t operator[](std::size_t i) const { return m_runs[RunAt(i)].value; }
    std::size_t LeadRun() const {
        std::size_t k = 0;
        while (k + 1 < m_n && m_runs[k + 1].value == m_runs[0].value) ++k;
        return End(k);
    }
    std::size_t TailRun() const {
        std::size_t k = m_n - 1;
        while (k > 0 && m_runs[k - 1].value == m_runs[m_n - 1].value) --k;
        return m_count - m_runs[k].start;
    }
    template <class D>
    CSpreadOf<D> SpreadFrom(std::size_t from, std::size_t n, D a, int shift, std::int64_t /*limit*/) const {
        CSpreadOf<D> s;
        if (n == 0) return s;
        const auto d = [&](std::int32_t v, std::size_t t) {
            return static_cast<D>((std::int64_t{v} << shift) - static_cast<std::int64_t>(a) * static_cast<std::int64_t>(t));
        };
        for (std::size_t k = RunAt(from); k < m_n && m_runs[k].start < from + n; ++k) {
            const std::int32_t v = m_runs[k].value;
            const std::size_t p = std::max<std::size_t>(m_runs[k].start, from), q = std::min(End(k), from + n);
            s.eMin = std::min(s.eMin, v);
            s.eMax = std::max(s.eMax, v);
            for (const D x : {d(v, p - from), d(v, q - 1 - from)}) {
                s.dMin = std::min(s.dMin, x);
                s.dMax = std::max(s.dMax, x);
            }
        }
        return s;
    }

private:
    // The run that holds entry i, and the end of run k.
    std::size_t RunAt(std::size_t i) const {
        const auto* past = std::upper_bound(m_runs, m_runs + m_n, i,
                                            [](std::size_t at, const CLinearRamp::CRun& r) { return at < r.start; });
        return static_cast<std::size_t>(past - m_runs) - 1;
    }
    std::size_t End(std::size_t k) const { return k + 1 < m_n ? m_runs[k + 1].start : m_count; }

    const CLinearRamp::CRun* m_runs;
    std::size_t m_n, m_count;
};

} // namespace

namespace {

// The least and the greatest intercept b of a line with step a from the
// lower flat end's last entry (t = 0, level eLo) to the upper one's first
// (t = range, level eHi), both fixed-point numbers of shift bits, that meets
// the entries between them exactly, their d = (e << shift) - a t spanning
// dMin..dMax (nothing between when dMin > dMax), and the ends up to the
// clamp to their levels: rising, at most eLo at 0 and at least eHi at range,
// falling the other way round. Every b between them does.
std::optional<std::pair<std::int64_t, std::int64_t>> InterceptsFor(std::int64_t eLo, std::int64_t eHi,
                                                                   std::int64_t range, std::int64_t a, int shift,
                                                                   std::int64_t dMin, std::int64_t dMax) {
    const std::int64_t one = std::int64_t{1} << shift;
    std::int64_t low = std::numeric_limits<std::int64_t>::min(), high = std::numeric_limits<std::int64_t>::max();
    if (dMin <= dMax) {
        low = dMax;
        high = dMin + one - 1;
    }
    if (eHi > eLo) {
        high = std::min(high, eLo * one + one - 1);
        low = std::max(low, eHi * one - a * range);
    } else {
        low = std::max(low, eLo * one);
        high = std::min(high, eHi * one + one - 1 - a * range);
    }
    if (low > high) return std::nullopt;
    return std::pair(low, high);
}

// The least of them.
std::optional<std::int64_t> InterceptFor(std::int64_t eLo, std::int64_t eHi, std::int64_t range, std::int64_t a,
                                         int shift, std::int64_t dMin, std::int64_t dMax) {
    const auto b = InterceptsFor(eLo, eHi, range, a, shift, dMin, dMax);
    return b ? std::optional(b->first) : std::nullopt;
}

// floor(v / 2^shift).
std::int64_t Level(std::int64_t v, int shift) { return v >> shift; }

// Whether a step a cannot fit entries that rise by ideal per entry (both
// fixed-point numbers of one): between the ends, t from 1 to range - 1,
// the d of the entries, (ideal - a) t less one times their fractions, then
// spread by more than the one - 1 that a fit leaves. Spares the passes of
// steps the precision cannot hold (a wrong ideal costs the ramp, never an
// entry).
bool SureToDrift(double ideal, std::int64_t a, std::int64_t range, std::int64_t one) {
    return std::abs(ideal - static_cast<double>(a)) * static_cast<double>(range - 2) >= 2.0 * static_cast<double>(one);
}

// Whether a neighbour of the seed cannot fit where the seed's d spread by
// seedSpread (negative when not measured): a step one unit away moves each
// d by t, so narrows their spread by at most range - 2.
bool FarFromSeed(std::int64_t seedSpread, std::int64_t range, std::int64_t one) {
    return seedSpread >= 0 && seedSpread - (range - 2) > one - 1;
}

} // namespace

std::optional<CLinearRamp> CLinearRamp::Fit(const std::int32_t* e, std::size_t count, int first, double rise) {
    if (!e || !Fits(count, rise)) return std::nullopt;
    return FitOf(CTableEntries(e, count), count, first, rise);
}

std::optional<CLinearRamp> CLinearRamp::Fit(const CRun* runs, std::size_t runCount, std::size_t count, int first,
                                            double rise) {
    if (!runs || runCount == 0 || runs[0].start != 0 || !Fits(count, rise)) return std::nullopt;
    for (std::size_t k = 1; k < runCount; ++k)
        if (runs[k].start <= runs[k - 1].start || runs[k].start >= count) return std::nullopt;
    return FitOf(CRunEntries(runs, runCount, count), count, first, rise);
}

bool CLinearRamp::Fits(std::size_t count, double rise) {
    return count > 0 && count <= 65536 && (count & (count - 1)) == 0 && std::isfinite(rise);
}

template <class E>
std::optional<CLinearRamp> CLinearRamp::FitOf(const E& e, std::size_t count, int first, double rise) {
    CLinearRamp ramp;
    ramp.m_first = static_cast<std::uint16_t>(first);
    ramp.m_mask = static_cast<std::uint16_t>(count - 1);
    // The rows keep entries of 16 bits, which the pixels are at most.
    // The flat ends: up to lo every entry is e[lo], from hi on every one e[hi].
    const std::size_t lo = e.LeadRun() - 1;
    if (lo + 1 == count) {
        if (e[0] < 0 || e[0] > 0xffff) return std::nullopt;
        ramp.m_b = e[0];
        ramp.m_yLo = ramp.m_yHi = static_cast<std::uint16_t>(e[0]);
        return ramp;
    }
    const std::size_t hi = count - e.TailRun();
    if (hi <= lo || rise == 0 || std::min(e[lo], e[hi]) < 0 || std::max(e[lo], e[hi]) > 0xffff) return std::nullopt;
    const std::int64_t range = static_cast<std::int64_t>(hi - lo), rising = std::int64_t{e[hi]} - e[lo];
    ramp.m_lo = static_cast<std::uint16_t>(lo);
    ramp.m_hi = static_cast<std::uint16_t>(hi);
    ramp.m_yLo = static_cast<std::uint16_t>(std::min(e[lo], e[hi]));
    ramp.m_yHi = static_cast<std::uint16_t>(std::max(e[lo], e[hi]));

    // Each entry y between the ends at t = i - lo asks y << shift <= a t + b
    // < (y + 1) << shift, that is d <= b <= d + one - 1 with d = (y << shift)
    // - a t: one a serves when the d of all of them lie within one - 1 and
    // the ends agree (InterceptFor). The seed, off by less than a unit from
    // the LUT's own step, is tried first and then its neighbours, unless
    // the seed's spread or the step's drift rules them out; a ramp too long
    // for the precision costs one to three passes over its entries. A line
    // that overshoots the ends by a step asks for more room than the ends'
    // levels: a smaller shift is tried for it.
    const std::size_t n = hi - lo - 1;
    const std::int64_t top = std::max(std::abs(e[lo]), std::abs(e[hi]));
    bool cramped = false;
    const auto fitAt = [&](int shift) -> std::optional<CLinearRamp> {
        const std::int64_t one = std::int64_t{1} << shift;
        // A palette that reverses the grey levels turns the ramp over.
        const double ideal = std::ldexp(rising < 0 ? -std::abs(rise) : std::abs(rise), shift);
        const double seed = std::round(ideal);
        std::int64_t seedSpread = -1;
        // (A step of more than a level per entry, as a window narrower than
        // a stored step makes, asks for a smaller shift too.)
        if (!(std::abs(seed) < static_cast<double>(INT_MAX))) {
            cramped = true;
            return std::nullopt;
        }
        for (const std::int64_t a : {static_cast<std::int64_t>(seed), static_cast<std::int64_t>(seed) + 1,
                                     static_cast<std::int64_t>(seed) - 1}) {
            // Every d and every a t + b of the line stays in an int.
            if ((top + 1) * one + std::abs(a) * range >= (std::int64_t{1} << 31)) {
                cramped = true;
                continue;
            }
            if (SureToDrift(ideal, a, range, one) || FarFromSeed(seedSpread, range, one)) continue;
            std::int64_t dMin = 1, dMax = 0;
            if (n > 0) {
                // (The spread counts t from the first entry between the ends.)
                const CSpread s = e.SpreadFrom(lo + 1, n, static_cast<std::int32_t>(a), shift, one - 1);
                if (s.eMin < ramp.m_yLo || s.eMax > ramp.m_yHi) return std::nullopt;
                dMin = std::int64_t{s.dMin} - a;
                dMax = std::int64_t{s.dMax} - a;
                if (a == static_cast<std::int64_t>(seed)) seedSpread = dMax - dMin;
            }
            const auto b = InterceptFor(e[lo], e[hi], range, a, shift, dMin, dMax);
            if (!b || std::abs(*b) >= (std::int64_t{1} << 31) || std::abs(a * range + *b) >= (std::int64_t{1} << 31))
                continue;
            CLinearRamp fitted = ramp;
            fitted.m_a = static_cast<std::int32_t>(a);
            fitted.m_b = static_cast<std::int32_t>(*b);
            fitted.m_shift = shift;
            fitted.m_clamp = Level(*b, shift) != e[lo] || Level(a * range + *b, shift) != e[hi];
            return fitted;
        }
        return std::nullopt;
    };
    const int shift = ShiftFor(e[lo], e[hi]);
    if (shift < 0) return std::nullopt;
    if (auto fitted = fitAt(shift)) return fitted;
    // A line past the ends asked for more room than their levels: a step
    // and more at each end.
    if (cramped) {
        const std::int64_t room = 2 * static_cast<std::int64_t>(std::ceil(std::abs(rise))) + 2;
        const int roomy = ShiftFor(e[lo], e[hi] + (rising < 0 ? -room : room));
        if (roomy >= 0 && roomy < shift) {
            if (auto fitted = fitAt(roomy)) return fitted;
        }
    }
    return FitWide(ramp, e, lo, hi, rise);
}

template <class E>
std::optional<CLinearRamp> CLinearRamp::FitWide(CLinearRamp ramp, const E& e, std::size_t lo, std::size_t hi,
                                                double rise) {
    // The same search in 64 bits: a step of up to 31 bits over a shift of
    // up to 46 keeps (e << shift) and every a t + b below 2^63 for entries
    // of 16 bits and ramps of up to 2^16 entries.
    const std::int64_t range = static_cast<std::int64_t>(hi - lo), rising = std::int64_t{e[hi]} - e[lo];
    if (rising == 0) return std::nullopt;
    int shift = 46;
    while (shift > 0 && std::ldexp(std::abs(rise), shift) >= static_cast<double>(INT_MAX)) --shift;
    // The rows' sums above the lower level, (line - (yLo << shift)) >> 16,
    // stay within 32 bits: at most 2^32 >> (shift - 16) levels apart.
    const std::int64_t levels = std::int64_t{ramp.m_yHi} - ramp.m_yLo + 1;
    while (shift > 16 && (levels << (shift - 16)) > (std::int64_t{1} << 32)) --shift;
    // The rows take the first 16 bits of the shift in their low part; a
    // step too steep for that spans few entries, which 32 bits serve.
    if (shift < 16) return std::nullopt;
    const double seedIdeal = std::ldexp(rising < 0 ? -std::abs(rise) : std::abs(rise), shift);
    const double seed = std::round(seedIdeal);
    std::int64_t seedSpread = -1;
    const std::size_t n = hi - lo - 1;
    // (Two flat ends side by side are whole steps, which 32 bits hold.)
    if (n == 0) return std::nullopt;
    for (const std::int64_t a : {static_cast<std::int64_t>(seed), static_cast<std::int64_t>(seed) + 1,
                                 static_cast<std::int64_t>(seed) - 1}) {
        const std::int64_t one = std::int64_t{1} << shift;
        if (a == 0 || std::abs(a) > INT_MAX || SureToDrift(seedIdeal, a, range, one) ||
            FarFromSeed(seedSpread, range, one))
            continue;
        std::int64_t dMin = 1, dMax = 0;
        if (n > 0) {
            const CSpreadWide s = e.SpreadFrom(lo + 1, n, a, shift, one - 1);
            if (s.eMin < ramp.m_yLo || s.eMax > ramp.m_yHi) return std::nullopt;
            dMin = s.dMin - a;
            dMax = s.dMax - a;
            if (a == static_cast<std::int64_t>(seed)) seedSpread = dMax - dMin;
        }
        const auto bounds = InterceptsFor(e[lo], e[hi], range, a, shift, dMin, dMax);
        if (!bounds) continue;
        // Any of them gives every entry: the first whose line over the index,
        // a i + (b - a lo), has no low part spares the rows an addition.
        std::optional<std::int64_t> b = bounds->first;
        const std::int64_t lean = bounds->first + ((a * static_cast<std::int64_t>(lo) - bounds->first) & 0xffff);
        if (lean <= bounds->second) b = lean;
        ramp.m_shift = shift;
        ramp.m_wide = true;
        ramp.m_falling = a < 0;
        const std::int64_t wideA = std::abs(a);
        // A line that leaves the ends' levels at the ends is only asked
        // between them, where it meets the entries, so lies within 16 bits.
        ramp.m_clamp = Level(*b, shift) != e[lo] || Level(a * range + *b, shift) != e[hi];
        // Falling, a t + b = |a| (range - t) + (b + a range). B may be below
        // 0 when the ends are clamped, and so may the rest above the lower
        // level (its parts then wrap), but the line between the ends is at
        // least that level.
        const std::int64_t wideB = a < 0 ? *b + a * range : *b;
        // The 32-bit parts run on the index i, a i + (b - a lo), rising or
        // falling, modulo 2^48: the sums come out right modulo 2^32.
        const auto step = static_cast<std::uint64_t>(a) & ((std::uint64_t{1} << 48) - 1);
        const std::int64_t rest = *b - a * static_cast<std::int64_t>(lo) - (std::int64_t{ramp.m_yLo} << shift);
        ramp.m_al = static_cast<std::uint32_t>(step & 0xffff);
        ramp.m_ah = static_cast<std::uint32_t>(step >> 16);
        ramp.m_rl = static_cast<std::uint32_t>(rest & 0xffff);
        ramp.m_rh = static_cast<std::uint32_t>(rest >> 16);
        ramp.m_wideA = static_cast<std::uint32_t>(wideA);
        ramp.m_wideB = static_cast<std::uint64_t>(wideB);
        return ramp;
    }
    return std::nullopt;
}

std::int32_t CLinearRamp::operator()(std::int64_t stored) const {
    const auto i = std::clamp(static_cast<std::uint16_t>((static_cast<std::uint16_t>(stored) - m_first) & m_mask),
                              m_lo, m_hi);
    if (m_wide) {
        // The ends' own levels, when clamped: the line only between them.
        if (m_clamp && (i == m_lo || i == m_hi)) return (i == m_lo) != m_falling ? m_yLo : m_yHi;
        const std::uint32_t x = i;
        return static_cast<std::int32_t>(((((x * m_al + m_rl) >> 16) + x * m_ah + m_rh) >> (m_shift - 16)) + m_yLo);
    }
    const std::int32_t y = (m_a * (i - m_lo) + m_b) >> m_shift;
    return m_clamp ? std::clamp<std::int32_t>(y, m_yLo, m_yHi) : y;
}

template <class S, class P>
void CLinearRamp::Row(const S* samples, int count, unsigned char* out) const {
    // The levels at lo and hi: the lower one first unless the ramp falls.
    const std::uint16_t eLo = m_falling ? m_yHi : m_yLo, eHi = m_falling ? m_yLo : m_yHi;
    const CRowParams r{m_first, m_mask, m_lo, m_hi, m_yLo, m_yHi, eLo,  eHi,  m_shift,
                       m_al,    m_ah,   m_rl, m_rh, m_yLo, m_wideA, m_wideB};
    if (m_wide) {
#if defined(__x86_64__) || defined(__i386__)
        if (NPixelVane::HasAvx2()) {
            WideRowAvx2<S, P>(samples, count, out, r, m_falling, m_clamp);
            return;
        }
#endif
        WideRowPlain<S, P>(samples, count, out, r, m_falling, m_clamp);
        return;
    }
#if defined(__x86_64__) || defined(__i386__)
    if (NPixelVane::HasAvx2()) {
        RampRowAvx2<S, P>(samples, count, out, r, m_a, m_b, m_clamp);
        return;
    }
#endif
    RampRowPlain<S, P>(samples, count, out, r, m_a, m_b, m_clamp);
}

template void CLinearRamp::Row<std::uint8_t, std::uint8_t>(const std::uint8_t*, int, unsigned char*) const;
template void CLinearRamp::Row<std::int8_t, std::uint8_t>(const std::int8_t*, int, unsigned char*) const;
template void CLinearRamp::Row<std::uint16_t, std::uint8_t>(const std::uint16_t*, int, unsigned char*) const;
template void CLinearRamp::Row<std::int16_t, std::uint8_t>(const std::int16_t*, int, unsigned char*) const;
template void CLinearRamp::Row<std::uint8_t, std::uint16_t>(const std::uint8_t*, int, unsigned char*) const;
template void CLinearRamp::Row<std::int8_t, std::uint16_t>(const std::int8_t*, int, unsigned char*) const;
template void CLinearRamp::Row<std::uint16_t, std::uint16_t>(const std::uint16_t*, int, unsigned char*) const;
template void CLinearRamp::Row<std::int16_t, std::uint16_t>(const std::int16_t*, int, unsigned char*) const;
