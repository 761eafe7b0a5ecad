/*
 * Turns values into variable-length codes, prices them in bits and builds the tables that decode
 * them again. Codes and costs both come from RegularCode, with the escape code for values that
 * have no regular one. The lookup tables don't call it: Build spells out the code classes itself,
 * so a change to the codes must be made in both places. Cost and lookup tables are each built
 * once, on first use, and then only read.
 */
#include "finepack/engines/codetables.h"

#include <array>
#include <cstdio>
#include <utility>
#include <vector>

namespace NCeCoder {

namespace {

template <int... T>
bool Dispatch(int table, int v, CCode& code, std::integer_sequence<int, T...>) {
    // The comma operator makes the matching step true even if RegularCodeT fails, so the fold
    // stops there; a table number outside the sequence gives false.
    bool regular = false;
    (void)((table == T ? (regular = RegularCodeT<T>(v, code), true) : false) || ...);
    return regular;
}

// The position in this list is the index used by CostPairIndex, CostPair and CostTable, so
// reordering it renumbers the cost tables.
constexpr std::array<std::pair<int, int>, kCostPairCount> kCostPairs = {{
    {0, 1},
    {1, 2},
    {2, 3},
    {3, 4},
    {4, 5},
    {5, 6},
    {6, 7},
    {7, 8},
    {8, 9},
    {0, 2},
    {0, 3},
    {0, 4},
    {0, 5},
    {0, 6},
    {0, 7},
    {0, 10},
}};

constexpr int kCostEntries = kCostHigh - kCostLow + 1;

// Each entry packs the cost under the pair's first table in the upper 16 bits and under the second
// in the lower 16. Adding entries therefore sums both costs at once, as long as the lower sum
// stays below 65536.
struct CCostTables {
    std::vector<std::uint32_t> entries;

    CCostTables() : entries(static_cast<std::size_t>(kCostPairCount) * kCostEntries) {
        for (int p = 0; p < kCostPairCount; ++p)
            for (int v = kCostLow; v <= kCostHigh; ++v)
                entries[static_cast<std::size_t>(p) * kCostEntries + (v - kCostLow)] =
                    static_cast<std::uint32_t>(Cost(kCostPairs[p].first, v)) << 16 |
                    static_cast<std::uint32_t>(Cost(kCostPairs[p].second, v));
    }
};

// The eleven lookup tables, each claimed slot by slot from the codes of its
// classes; a slot claimed twice would be a fault of the class definitions.
struct CLookupTables {
    static constexpr int kSlots = 1 << kLookupBits;
    std::vector<CLookupEntry> entries;

    CLookupTables() : entries(static_cast<std::size_t>(kTableCount) * kSlots) {
        for (int t = 0; t < kTableCount; ++t) Build(t, &entries[static_cast<std::size_t>(t) * kSlots]);
    }

    static CLookupEntry Entry(ELookupKind kind, int value, int length, int extra) {
        return {static_cast<std::int16_t>(value), static_cast<std::uint8_t>(length),
                static_cast<std::uint8_t>(kind << 5 | extra)};
    }

    // Gives every slot that begins with `prefix` (of `length` bits) the entry.
    static void Claim(CLookupEntry* table, std::vector<bool>& claimed, std::uint32_t prefix, int length,
                      CLookupEntry entry) {
        // The code sits at the top of the slot index and the free low bits take every value:
        // prefix 2 of length 2 (bits 10) fills the third quarter of the table.
        const int free = kLookupBits - length;
        for (std::uint32_t s = prefix << free, end = (prefix + 1) << free; s < end; ++s) {
            if (claimed[s]) {
                std::printf("\nlut inconsistent! pattern %x i: %d  old: %d, %d / new: %d, %d", s, static_cast<int>(s),
                            table[s].value, table[s].length, entry.value, entry.length);
                // The first claim wins; the later entry is dropped for this slot only.
                continue;
            }
            claimed[s] = true;
            table[s] = entry;
        }
    }

    // A class of 2^extra values from `low` outwards (downwards when
    // negative), behind a prefix of `prefixLength` bits.
    static void ClaimClass(CLookupEntry* table, std::vector<bool>& claimed, std::uint32_t prefix, int prefixLength,
                           int extra, int low, bool negative) {
        if (prefixLength + extra <= kLookupBits) {
            // Short enough to resolve in one lookup: in table 0, prefix 1100 with one extra bit
            // gives 11000 = 2 and 11001 = 3, both of length 5.
            for (int offset = 0; offset < (1 << extra); ++offset)
                Claim(table, claimed, prefix << extra | static_cast<std::uint32_t>(offset), prefixLength + extra,
                      Entry(lkValue, negative ? low - offset : low + offset, prefixLength + extra, 0));
        } else {
            // Too long for one lookup: the entry holds the class's first value, and its length
            // covers the prefix alone, so the extra bits remain to be read and counted from there.
            Claim(table, claimed, prefix, prefixLength,
                  Entry(negative ? lkNegative : lkPositive, low, prefixLength, extra));
        }
    }

    static void Build(int t, CLookupEntry* table) {
        std::vector<bool> claimed(kSlots, false);
        if (t == 0 || t == 10) {
            if (t == 0) {
                Claim(table, claimed, 0, 1, Entry(lkValue, 0, 1, 0));
            } else {
                Claim(table, claimed, 0, 2, Entry(lkValue, 0, 2, 0));
                Claim(table, claimed, 1, 2, Entry(lkValue, 1, 2, 0));
                Claim(table, claimed, 2, 2, Entry(lkValue, -1, 2, 0));
            }
            for (int j = t == 0 ? 1 : 2; j <= 9; ++j)
                for (std::uint32_t sign = 0; sign < 2; ++sign) {
                    // The prefix is j ones, a zero and the sign bit, hence j + 2 bits.
                    const std::uint32_t prefix = ((1u << j) - 1) << 2 | sign;
                    const int low = 1 << (j - 1);
                    ClaimClass(table, claimed, prefix, j + 2, j - 1, sign != 0 ? -low : low, sign != 0);
                }
        } else {
            for (int j = 0; j <= 9 - t; ++j)
                for (std::uint32_t sign = 0; sign < 2; ++sign) {
                    const std::uint32_t prefix = ((1u << j) - 1) << 2 | sign;
                    // Negative classes start one lower because zero is coded as positive: table 1
                    // has 0..1 and -1..-2 for j = 0, then 2..5 and -3..-6 for j = 1.
                    const int low = ((1 << j) - 1) << t;
                    ClaimClass(table, claimed, prefix, j + 2, t + j, sign != 0 ? -low - 1 : low, sign != 0);
                }
        }
        const int ones = EscapeOnes(t);
        Claim(table, claimed, ((1u << ones) - 1) << 1, ones + 1, Entry(lkEscape, 0, ones + 1, 0));
        Claim(table, claimed, kSlots - 1, kLookupBits, Entry(lkEnd, 0, kLookupBits, 0));
        for (int s = 0; s < kSlots; ++s)
            if (!claimed[s]) table[s] = Entry(lkInvalid, 0, 0, 0);
    }
};

} // namespace

bool RegularCode(int table, int v, CCode& code) {
    return Dispatch(table, v, code, std::make_integer_sequence<int, kTableCount>());
}

CCode CodeOf(int table, int v, std::uint32_t payload, int payloadBits) {
    CCode code;
    if (RegularCode(table, v, code)) return code;
    return EscapeCode(table, payload, payloadBits);
}

int Cost(int table, int v) {
    // Values below the range are priced as kCostHigh too.
    if (v < kCostLow || v > kCostHigh) v = kCostHigh;
    CCode code;
    return RegularCode(table, v, code) ? code.length : EscapeLength(table, 16);
}

int CostPairIndex(int first, int second) {
    // Order matters: (0, 1) is found, (1, 0) gives -1, which must not be passed on to CostPair or
    // CostTable.
    for (int i = 0; i < kCostPairCount; ++i)
        if (kCostPairs[i].first == first && kCostPairs[i].second == second) return i;
    return -1;
}

void CostPair(int index, int& first, int& second) {
    first = kCostPairs[index].first;
    second = kCostPairs[index].second;
}

const std::uint32_t* CostTable(int index) {
    static const CCostTables tables;
    // The first entry belongs to kCostLow, so index with v - kCostLow; unlike Cost, nothing clamps
    // v here.
    return &tables.entries[static_cast<std::size_t>(index) * kCostEntries];
}

const CLookupEntry* LookupTable(int table) {
    static const CLookupTables tables;
    return &tables.entries[static_cast<std::size_t>(table) * CLookupTables::kSlots];
}

} // namespace NCeCoder
