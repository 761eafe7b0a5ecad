/*
 * Turns small signed integers into a stream of variable-length codes and checks the header when
 * one is read back. Start fixes four candidate tables; BeginBlock then picks one per block, by
 * measured cost when the whole block is at hand, and CodeRun writes the values with it. On the
 * reading side Reset and ReadHeader prepare the state that the Run template works on. Both sides
 * treat a position equal to the block length as "an index comes next", and this keeps them in step
 * across calls.
 */
#include "finepack/engines/blockstream.h"

namespace NCeCoder {

namespace {

// The table is a template argument, so its choice costs nothing inside the loop. A value that has
// no regular code in table T is replaced by an escape carrying payloads[i], which is why both
// arrays must hold count entries.
template <int T>
void CodeRunT(const std::int32_t* values, const std::uint32_t* payloads, int count, int payloadBits, CBitWriter& out) {
    for (int i = 0; i < count; ++i) {
        CCode code;
        if (!RegularCodeT<T>(values[i], code)) code = EscapeCode(T, payloads[i], payloadBits);
        out.Put(code.bits, code.length);
    }
}

// The packed costs of a block under one pair of tables, four values a pass.
std::uint32_t PackedCost(const std::uint32_t* table, const std::int32_t* values, int count) {
    // Shifted so that a value indexes the table directly: the entry for kCostLow is table[0].
    const std::uint32_t* centre = table - kCostLow;
    auto at = [centre](std::int32_t v) {
        // One unsigned comparison tests both bounds, since a value below kCostLow wraps round to a
        // huge number: kCostLow - 1 becomes 0xFFFFFFFF. Values outside the range are charged like
        // kCostHigh.
        const bool inRange = static_cast<std::uint32_t>(v) - static_cast<std::uint32_t>(kCostLow) <=
                             static_cast<std::uint32_t>(kCostHigh - kCostLow);
        return centre[inRange ? v : kCostHigh];
    };
    // Each sum carries two totals, one per 16-bit half. The low total must stay below 65536 or it
    // would carry into the high one; a block of 255 values leaves room for an average cost of 257.
    std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        s0 += at(values[i]);
        s1 += at(values[i + 1]);
        s2 += at(values[i + 2]);
        s3 += at(values[i + 3]);
    }
    for (; i < count; ++i) s0 += at(values[i]);
    return s0 + s1 + s2 + s3;
}

} // namespace

// The default parameters, length 16 and tables 0, 1, 2, 3, give 0x01100123. Table numbers are not
// masked, so each must fit in four bits.
std::uint32_t HeaderWord(const CBlockParams& params) {
    const auto& t = params.tables;
    return static_cast<std::uint32_t>(kStreamVersion) << 24 | static_cast<std::uint32_t>(params.length & 0xFF) << 16 |
           static_cast<std::uint32_t>(t[0] << 4 | t[1]) << 8 | static_cast<std::uint32_t>(t[2] << 4 | t[3]);
}

void CBlockEncoder::Start(const CBlockParams& params, int payloadBits) {
    m_params = params;
    // Code's local buffers hold kMaxBlockLength values, and a length of 0 would make it loop
    // forever on pieces of no values.
    m_params.length = std::clamp(params.length, 1, kMaxBlockLength);
    m_payloadBits = payloadBits;
    m_costTables[0] = CostPairIndex(m_params.tables[0], m_params.tables[1]);
    m_costTables[1] = CostPairIndex(m_params.tables[2], m_params.tables[3]);
    // A full position makes the first Code call open a block and write its index.
    m_position = m_params.length;
    m_table = 3;
}

// Reads a whole block from values, so the caller must have that many.
int CBlockEncoder::CheapestCandidate(const std::int32_t* values) const {
    const int n = m_params.length;
    int costs[4];
    // A negative index means that the pair has no packed table. One such pair sends all four
    // candidates to the slow count.
    if (m_costTables[0] >= 0 && m_costTables[1] >= 0) {
        const std::uint32_t first = PackedCost(CostTable(m_costTables[0]), values, n);
        const std::uint32_t second = PackedCost(CostTable(m_costTables[1]), values, n);
        costs[0] = static_cast<int>(first >> 16);
        costs[1] = static_cast<int>(first & 0xFFFF);
        costs[2] = static_cast<int>(second >> 16);
        costs[3] = static_cast<int>(second & 0xFFFF);
    } else {
        // Candidates outside the sixteen pairs: counted value by value.
        for (int c = 0; c < 4; ++c) {
            costs[c] = 0;
            for (int i = 0; i < n; ++i) costs[c] += Cost(m_params.tables[c], values[i]);
        }
    }
    int best = 0;
    // The strict comparison lets the lower index win a tie: costs 40, 38, 38, 41 give 1.
    for (int c = 1; c < 4; ++c)
        if (costs[c] < costs[best]) best = c;
    return best;
}

void CBlockEncoder::BeginBlock(const std::int32_t* values, bool whole, CBitWriter& out) {
    int index;
    if (whole) {
        index = CheapestCandidate(values);
    } else {
        const auto& t = m_params.tables;
        // A table that is not among the candidates also ends at index 3. With candidates 0, 10, 1,
        // 2 and the starting table 3, the block is coded with table 2.
        index = m_table == t[0] ? 0 : m_table == t[1] ? 1 : m_table == t[2] ? 2 : 3;
    }
    // Taken from the index rather than kept, so that the encoder uses the table the decoder will
    // look up.
    m_table = m_params.tables[index];
    out.Put(static_cast<std::uint32_t>(index), 2);
}

void CBlockEncoder::CodeRun(const std::int32_t* values, const std::uint32_t* payloads, int count,
                            CBitWriter& out) const {
    switch (m_table) {
    case 0: CodeRunT<0>(values, payloads, count, m_payloadBits, out); break;
    case 1: CodeRunT<1>(values, payloads, count, m_payloadBits, out); break;
    case 2: CodeRunT<2>(values, payloads, count, m_payloadBits, out); break;
    case 3: CodeRunT<3>(values, payloads, count, m_payloadBits, out); break;
    case 4: CodeRunT<4>(values, payloads, count, m_payloadBits, out); break;
    case 5: CodeRunT<5>(values, payloads, count, m_payloadBits, out); break;
    case 6: CodeRunT<6>(values, payloads, count, m_payloadBits, out); break;
    case 7: CodeRunT<7>(values, payloads, count, m_payloadBits, out); break;
    case 8: CodeRunT<8>(values, payloads, count, m_payloadBits, out); break;
    case 9: CodeRunT<9>(values, payloads, count, m_payloadBits, out); break;
    default: CodeRunT<10>(values, payloads, count, m_payloadBits, out); break;
    }
}

// The size must agree with EndBytes: after 5 pending bits, marker and padding fill one word and
// the end takes 12 bytes; after 16 they need two words, 16 bytes.
void CBlockEncoder::WriteEnd(std::uint32_t sum, CBitWriter& out) {
    out.Put(kEndMarker, kEndMarkerLength);
    out.PadToWord();
    out.Put(0, 32);
    out.Put(sum, 32);
}

void CBlockDecoder::Reset(int maxTable, int payloadBits) {
    m_maxTable = maxTable;
    m_payloadBits = payloadBits;
    m_state = stHeader;
    m_position = 0;
    m_lookup = nullptr;
    m_trailerWords = 0;
    m_error = ceNoError;
}

bool CBlockDecoder::ReadHeader(std::uint32_t word) {
    m_version = static_cast<int>(word >> 24);
    // Older versions pass; Run does not test the zero word of version 0.
    if (m_version > kStreamVersion) {
        m_error = ceNewerStream;
        return false;
    }
    CBlockParams params;
    params.length = static_cast<int>(word >> 16 & 0xFF);
    params.tables = {static_cast<std::uint8_t>(word >> 12 & 15), static_cast<std::uint8_t>(word >> 8 & 15),
                     static_cast<std::uint8_t>(word >> 4 & 15), static_cast<std::uint8_t>(word & 15)};
    // A table number can be up to 15 here, and one above the limit could lead DecodeValues past
    // the end of the lookup tables.
    if (params.length == 0 ||
        std::any_of(params.tables.begin(), params.tables.end(), [this](int t) { return t > m_maxTable; })) {
        m_error = ceBadStream;
        return false;
    }
    m_params = params;
    // Forces DecodeValues to read an index, and so to set m_lookup, before the first value.
    m_position = params.length;
    return true;
}

bool CBlockDecoder::MarkerAhead(CBitReader& in) const {
    // At a block's start the index comes first: index 3 and a code of ten
    // leading ones make twelve, so thirteen can only be the marker.
    const int ones = m_position == m_params.length ? kLookupBits + 2 : kLookupBits;
    // Only peeks: Run skips the ones itself. With too few bits at hand the answer is false, and
    // the marker is then met when decoding goes on.
    return in.Count() >= ones && in.Peek(ones) == (1u << ones) - 1;
}

} // namespace NCeCoder
