// CLinearRamp: a grey display LUT that is a straight line between two flat
// ends, written as fixed-point arithmetic, so that a whole window is drawn
// without a table lookup per pixel. Only Fit makes one, and only when the
// arithmetic gives every entry of the LUT exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

class CLinearRamp {
public:
    // The ramp of count entries of 0 to 65535 (a power of two up to 2^16;
    // entry i is the stored value first + i), or none when no ramp gives them all. rise,
    // the expected step per entry, only seeds the search (its sign comes
    // from the entries): a wrong one costs the ramp, never an entry.
    static std::optional<CLinearRamp> Fit(const std::int32_t* entries, std::size_t count, int first, double rise);
    // Entries from start on, up to the next run's start or the last entry,
    // of one value.
    struct CRun {
        std::uint32_t start;
        std::int32_t value;
    };
    // The ramp Fit gives the count entries that runs make (the first from
    // 0 on, in rising order), at the cost of the runs rather than the entries.
    static std::optional<CLinearRamp> Fit(const CRun* runs, std::size_t runCount, std::size_t count, int first,
                                          double rise);

    // The entry of a stored value, wrapped into the entries as the LUT's
    // own indexing does.
    std::int32_t operator()(std::int64_t stored) const;

    // out[c] = (*this)(samples[c]) cut to P, for c < count: out holds
    // pixels of type P (8 or 16 bits, unaligned), S is a stored sample of 8
    // or 16 bits.
    template <class S, class P>
    void Row(const S* samples, int count, unsigned char* out) const;

private:
    CLinearRamp() = default;
    // Whether count entries and a seed rise may have a ramp at all.
    static bool Fits(std::size_t count, double rise);
    // The fit over entries of either form (a table, or runs).
    template <class E>
    static std::optional<CLinearRamp> FitOf(const E& entries, std::size_t count, int first, double rise);
    // The 64-bit form of the ramp between the flat ends lo and hi.
    template <class E>
    static std::optional<CLinearRamp> FitWide(CLinearRamp ramp, const E& entries, std::size_t lo, std::size_t hi,
                                              double rise);

    // entry(i) = clamp((m_a * (clamp(i, m_lo, m_hi) - m_lo) + m_b) >> m_shift,
    // m_yLo, m_yHi), i = (stored - m_first) & m_mask; no step leaves 32 bits.
    std::uint16_t m_first = 0, m_mask = 0, m_lo = 0, m_hi = 0;
    std::int32_t m_a = 0, m_b = 0;
    int m_shift = 0;
    // The levels of the flat ends. The window's own line rarely meets them
    // at the ends: a narrow window between whole values overshoots both by
    // up to a step, which the clamp of the value (m_clamp) takes back.
    std::uint16_t m_yLo = 0, m_yHi = 0;
    bool m_clamp = false;
    // A long ramp (a wide window over 16 stored bits) asks for a step finer
    // than 32 bits hold: then entry(i) = (A t + B) >> m_shift, a 64-bit
    // line with a step A of 31 bits and m_shift of 16 to 46, t = clamp(i) -
    // m_lo rising or m_hi - clamp(i) falling, so that every term is
    // positive (A = m_wideA; B = m_wideB, which may wrap below 0). It is
    // also kept as the same line over i itself in 32-bit parts, a i + b'
    // with a = m_ah 2^16 + m_al and b' = m_yLo 2^m_shift + m_rh 2^16 + m_rl
    // modulo 2^48 (a falls when the ramp does), for machines whose 32-bit
    // products are cheap.
    // Clamped, the wide form gives the ends their levels by index instead,
    // and asks the line only between them, where it stays within 16 bits
    // (onto 16-bit pixels, a line past 65535 at an end would not).
    bool m_wide = false, m_falling = false;
    std::uint32_t m_wideA = 0;
    std::uint64_t m_wideB = 0;
    std::uint32_t m_al = 0, m_ah = 0, m_rl = 0, m_rh = 0;
};
