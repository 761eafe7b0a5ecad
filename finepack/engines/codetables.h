// The eleven code tables of the adaptive lossless coders: the code of a
// value under a table (formed by arithmetic, as the coders' inner loops form
// it), the escape code, the costs of values under pairs of tables and the
// 11-bit lookup tables of the decoders.
//
// Tables 1 to 9 (t): class j holds (2^j - 1)·2^t .. (2^(j+1) - 1)·2^t - 1 and
// its mirror below zero, coded as j one bits, a zero, the sign and t + j
// offset bits, while the class ends at or below 1023. Table 0: 0 is "0",
// magnitudes 2^(j-1) .. 2^j - 1 (j = 1 .. 9) are j ones, a zero, the sign and
// j - 1 bits. Table 10: 0, +1, -1 are "00", "01", "10", other magnitudes up
// to 511 as in table 0. Everything else is an escape: 10 - t one bits (10
// for tables 0 and 10), a zero and a payload of 16 or 18 bits.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace NCeCoder {

constexpr int kTableCount = 11;
constexpr int kLookupBits = 11;
// No code has more leading one bits than this; one more starts the end marker.
constexpr int kMaxLeadingOnes = 10;

struct CCode {
    std::uint32_t bits = 0; // right-aligned
    int length = 0;
};

// The regular code of v under table T; false when v lies in no regular class.
template <int T>
inline bool RegularCodeT(int v, CCode& code) {
    static_assert(T >= 0 && T < kTableCount);
    if constexpr (T == 0 || T == 10) {
        if constexpr (T == 10) {
            if (v == 0 || v == 1) {
                code = {static_cast<std::uint32_t>(v), 2};
                return true;
            }
            if (v == -1) {
                code = {2, 2};
                return true;
            }
        } else if (v == 0) {
            code = {0, 1};
            return true;
        }
        const std::uint32_t sign = v < 0 ? 1 : 0;
        const std::uint32_t magnitude = sign != 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
        if (magnitude >= 512) return false;
        const int j = std::bit_width(magnitude);
        code.bits = (((1u << j) - 1) << (j + 1)) | (sign << (j - 1)) | (magnitude - (1u << (j - 1)));
        code.length = 2 * j + 1;
        return true;
    } else {
        const std::uint32_t sign = v < 0 ? 1 : 0;
        // A negative value's distance from the class bound nearest zero
        // (-1), mirrored onto the positive classes.
        const std::uint32_t u = sign != 0 ? ~static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
        const int j = std::bit_width((u >> T) + 1) - 1;
        if (j > 9 - T) return false;
        const std::uint32_t offset = u - (((1u << j) - 1) << T);
        code.bits = (((1u << j) - 1) << (T + j + 2)) | (sign << (T + j)) | offset;
        code.length = T + 2 + 2 * j;
        return true;
    }
}

inline int EscapeOnes(int table) { return table == 0 || table == 10 ? 10 : 10 - table; }

inline int EscapeLength(int table, int payloadBits) { return EscapeOnes(table) + 1 + payloadBits; }

// The escape under `table` carrying the low payloadBits of payload.
inline CCode EscapeCode(int table, std::uint32_t payload, int payloadBits) {
    const int ones = EscapeOnes(table);
    return {(((1u << ones) - 1) << (payloadBits + 1)) | (payload & ((1u << payloadBits) - 1)), ones + 1 + payloadBits};
}

bool RegularCode(int table, int v, CCode& code);
// The regular code of v, else the escape with the payload.
CCode CodeOf(int table, int v, std::uint32_t payload, int payloadBits);

// Cost tables: for v in -1024 .. 1023, the bits of v under two tables packed
// as high and low 16 bits; an escape costs its 16-bit-payload length.
constexpr int kCostPairCount = 16;
constexpr int kCostLow = -1024;
constexpr int kCostHigh = 1023;
// The pair's place among the sixteen, or -1.
int CostPairIndex(int first, int second);
// The pair of tables of a place.
void CostPair(int index, int& first, int& second);
// 2048 packed entries, indexed by v + 1024.
const std::uint32_t* CostTable(int index);
// Bits of v under a table, as the cost tables count them (a value outside
// -1024 .. 1023 costs what 1023 costs).
int Cost(int table, int v);

// Lookup of the first 11 bits of a value's code.
enum ELookupKind : std::uint8_t {
    lkValue = 0, // a whole code of `length` bits, `value`
    lkPositive = 1, // prefix of `length` bits, then `extra` bits added to `value`
    lkNegative = 2, // prefix of `length` bits, then `extra` bits subtracted from `value`
    lkEscape = 3, // prefix of `length` bits, then the payload
    lkEnd = 4, // eleven one bits: the end marker
    lkInvalid = 5, // no code of the table begins so
};

struct CLookupEntry {
    std::int16_t value;
    std::uint8_t length;
    std::uint8_t kindExtra; // kind in the top three bits, extra bits below

    ELookupKind Kind() const { return static_cast<ELookupKind>(kindExtra >> 5); }
    int Extra() const { return kindExtra & 31; }
};
static_assert(sizeof(CLookupEntry) == 4);

constexpr std::size_t kLookupSlots = std::size_t{1} << kLookupBits;
// The kLookupSlots entries of a table, indexed by the next 11 bits; the
// tables follow each other.
const CLookupEntry* LookupTable(int table);

} // namespace NCeCoder
