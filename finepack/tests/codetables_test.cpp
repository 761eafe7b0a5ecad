// The code tables: the codes of the worked values, the escapes of every
// table with both payload widths, every value read back bit-exactly through
// the lookup tables, and the packed cost pairs.
#include "finepack/engines/blockstream.h"
#include "finepack/engines/codetables.h"
#include "finepack_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NCeCoder;
using NFinePackTest::Bits;
using NFinePackTest::Ones;
using NFinePackTest::Zeros;

namespace {

// RegularCode must both accept the value and produce the listed bits. A rejected value stops the
// test at once, because the code would then have nothing to compare.
TEST(CodeTables, WorkedValuesHaveTheirCodes) {
    struct SCase {
        int table;
        int value;
        std::string code;
    };
    // In table 0 a nonzero value of class k is k ones, a zero, a sign bit and k-1 offset bits. So
    // -3 has class 2 (magnitudes 2 and 3), sign 1 and offset 1, giving 110 1 1. Tables 1, 4 and 9
    // fold a negative v to -v-1 before taking the offset, which is why 1021 and -1022 share all
    // bits but the sign. Table 10 differs from table 0 in the short codes for 0, 1 and -1.
    const std::vector<SCase> cases = {
        {0, 0, "0"},
        {0, 1, "100"},
        {0, -1, "101"},
        {0, 2, "11000"},
        {0, -3, "11011"},
        {0, 255,
         "11111111"
         "0"
         "0"
         "1111111"},
        {0, -256,
         "111111111"
         "0"
         "1"
         "00000000"},
        {0, 511,
         "111111111"
         "0"
         "0"
         "11111111"},
        {9, 0, Zeros(11)},
        {9, 511,
         "0"
         "0" +
             Ones(9)},
        {9, -1,
         "0"
         "1" +
             Zeros(9)},
        {9, -512,
         "0"
         "1" +
             Ones(9)},
        {10, 0, "00"},
        {10, 1, "01"},
        {10, -1, "10"},
        {10, 2, "11000"},
        {10, -3, "11011"},
        {10, 511,
         "111111111"
         "0"
         "0"
         "11111111"},
        // Table 1: class 0 is 0, 1 and -1, -2; class 1 begins at 2 and -3.
        {1, 0, "000"},
        {1, 1, "001"},
        {1, -1, "010"},
        {1, -2, "011"},
        {1, 2,
         "10"
         "0"
         "00"},
        {1, -3,
         "10"
         "1"
         "00"},
        {1, 1021,
         Ones(8) +
             "0"
             "0" +
             Ones(9)},
        {1, -1022,
         Ones(8) +
             "0"
             "1" +
             Ones(9)},
        // Table 4, class 2: 48 .. 111.
        {4, 48,
         "110"
         "0"
         "000000"},
        {4, 111,
         "110"
         "0"
         "111111"},
        {4, -112,
         "110"
         "1"
         "111111"},
    };
    for (const SCase& c : cases) {
        CCode code;
        ASSERT_TRUE(RegularCode(c.table, c.value, code)) << c.table << " " << c.value;
        EXPECT_EQ(Bits(code), c.code) << "table " << c.table << " value " << c.value;
    }
}

TEST(CodeTables, ValuesOutsideTheClassesEscapeWithTheirPayload) {
    // +512 under table 0: ten ones, a zero and the 16 payload bits.
    EXPECT_EQ(Bits(CodeOf(0, 512, 512, 16)), Ones(10) + "0" + Bits(512, 16));
    // 10 ones + 1 zero + 16 payload bits = 27.
    EXPECT_EQ(CodeOf(0, 512, 512, 16).length, 27);
    // 0xFE00 is -512 in 16 bits. The code carries the payload argument, so the caller has to pass
    // the matching low bits.
    EXPECT_EQ(Bits(CodeOf(10, -512, 0xFE00, 16)), Ones(10) + "0" + Bits(0xFE00, 16));
    // Tables 1 to 9: 10 - t ones, then (27 - t) + (P - 16) bits in all; 1023
    // lies in no regular class of any table. 18-bit payloads are the
    // coefficient's low 18 bits.
    for (int t = 1; t <= 9; ++t) {
        CCode code;
        EXPECT_FALSE(RegularCode(t, 1023, code)) << t;
        // A failed RegularCode is what separates an escape from a regular code, so both signs are
        // checked before the escape's bits are compared.
        EXPECT_FALSE(RegularCode(t, -1024, code)) << t;
        EXPECT_EQ(Bits(CodeOf(t, 1023, 1023, 16)), Ones(10 - t) + "0" + Bits(1023, 16)) << t;
        EXPECT_EQ(CodeOf(t, 1023, 1023, 16).length, 27 - t) << t;
        // -70000 does not fit a signed 16-bit payload but fits 18 bits: 262144 - 70000 = 192144.
        const std::uint32_t payload = static_cast<std::uint32_t>(-70000) & 0x3FFFF;
        // The unmasked 32-bit value goes in on purpose: CodeOf must keep just the low 18 bits, or
        // the upper sign bits would spill into the prefix.
        EXPECT_EQ(Bits(CodeOf(t, -70000, static_cast<std::uint32_t>(-70000), 18)),
                  Ones(10 - t) + "0" + Bits(payload, 18))
            << t;
        // The payload is 0 here because the length depends on the table and the payload width, not
        // on the payload's bits. For table 1 it is 27 - 1 + 2 = 28.
        EXPECT_EQ(CodeOf(t, -70000, 0, 18).length, 27 - t + 2) << t;
    }
    // Where the regular classes end: 1021 is table 1's last, 1022 escapes.
    CCode code;
    EXPECT_TRUE(RegularCode(1, 1021, code));
    EXPECT_FALSE(RegularCode(1, 1022, code));
    // Table 9 has a single class, from -512 to 511, so its two ends differ by one in magnitude.
    // Table 0 codes plain magnitudes and ends evenly at -511 and 511.
    EXPECT_TRUE(RegularCode(9, -512, code));
    EXPECT_FALSE(RegularCode(9, -513, code));
    EXPECT_FALSE(RegularCode(9, 512, code));
    EXPECT_TRUE(RegularCode(0, -511, code));
    EXPECT_FALSE(RegularCode(0, -512, code));
}

// A source of fixed values whose escapes carry the value itself.
struct SValues {
    // Borrowed, so the vector must outlive the source.
    const std::vector<int>* values;
    // Kept between calls, so that an encoder asking block by block gets consecutive values.
    std::size_t next = 0;
    // Every value gets a payload, since the source does not know which ones will escape. There is
    // no bounds check: the counts of all calls together must not exceed the vector's size.
    void Fill(std::int32_t* v, std::uint32_t* payloads, int count) {
        for (int i = 0; i < count; ++i, ++next) {
            v[i] = (*values)[next];
            payloads[i] = static_cast<std::uint32_t>((*values)[next]);
        }
    }
};

// A sink of values that sign-extends escapes of `bits` bits.
struct SCollect {
    std::vector<int> values;
    std::size_t want;
    int bits;
    // Tells the decoder to stop. The test is for equality, so it relies on values arriving one at
    // a time.
    bool Full() const { return values.size() == want; }
    void StartStream() {}
    void Value(int v) { values.push_back(v); }
    void Escape(std::uint32_t payload) {
        // The left shift brings the payload's top bit to bit 31 and the signed right shift copies
        // it back down. With 16 bits, 0xFE00 becomes 0xFE000000 and then -512.
        values.push_back(static_cast<std::int32_t>(payload << (32 - bits)) >> (32 - bits));
    }
};

TEST(CodeTables, EveryValueOfEveryTableReadsBackThroughTheLookup) {
    std::vector<int> values;
    // This range crosses the end of the regular classes on both sides in every table, so regular
    // codes and escapes mix in one stream.
    for (int v = -1100; v <= 1100; ++v) values.push_back(v);
    // The ends of the signed 18-bit range and values around the 16-bit limits, all of them
    // escapes.
    for (int v : {-131072, -65536, -40000, 32767, 65535, 131071}) values.push_back(v);
    for (int bits : {16, 18}) {
        for (int t = 0; t < kTableCount; ++t) {
            CBlockParams params;
            params.length = 64;
            // All four entries name the same table, so every value is coded with table t whichever
            // entry applies to it.
            params.tables = {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t),
                             static_cast<std::uint8_t>(t)};
            // One word per value is enough: the longest code is 10 ones, a zero and 18 payload
            // bits, 29 in all. The 16 spare words take the header and the end.
            std::vector<std::uint32_t> words(values.size() + 16);
            CBitWriter out;
            out.Attach(words.data(), words.size());
            CBlockEncoder encoder;
            encoder.Start(params, bits);
            // The header has to precede the values, because the decoder is given no block
            // parameters and learns them from the stream.
            encoder.WriteHeader(out);
            SValues source{&values};
            // 2207 values in blocks of 64 make 34 full blocks and a last one of 31, so a short
            // block is covered too.
            encoder.Code(source, values.size(), out);
            CBlockEncoder::WriteEnd(0, out);
            ASSERT_FALSE(out.Overflow());

            CBitReader in;
            in.Attach(words.data(), out.BytesWritten() / 4);
            CBlockDecoder decoder;
            decoder.Reset(10, bits);
            // Wider values than the payload come back as their low bits.
            SCollect sink{{}, values.size(), bits};
            // The sink fills up with the last value, and that is the reported reason for stopping,
            // not the end of the stream.
            EXPECT_EQ(decoder.Run(in, sink), CBlockDecoder::resOutputFull);
            ASSERT_EQ(sink.values.size(), values.size());
            for (std::size_t i = 0; i < values.size(); ++i) {
                // At 16 bits 65535 is expected back as -1 and -131072 as 0; at 18 bits both come
                // back unchanged.
                const int expected =
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(values[i]) << (32 - bits)) >> (32 - bits);
                ASSERT_EQ(sink.values[i], expected) << "table " << t << " value " << values[i] << " bits " << bits;
            }
            EXPECT_TRUE(decoder.AtStreamStart()) << "the end follows the last value";
            EXPECT_EQ(in.BytesRead(), out.BytesWritten());
        }
    }
}

TEST(CodeTables, CostPairsPackTheCodeLengthsOfTwoTables) {
    const int pairs[kCostPairCount][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8},
                                          {8, 9}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 10}};
    for (int i = 0; i < kCostPairCount; ++i) {
        // A pair's index is its position in the list above, and CostTable takes that same index.
        EXPECT_EQ(CostPairIndex(pairs[i][0], pairs[i][1]), i);
        const std::uint32_t* table = CostTable(i);
        for (int v : {-1024, -513, -512, -3, -1, 0, 1, 2, 511, 512, 1023}) {
            // The first table's length sits in the upper 16 bits and the second's in the lower 16,
            // so one addition can sum both costs.
            const std::uint32_t expected = static_cast<std::uint32_t>(CodeOf(pairs[i][0], v, 0, 16).length) << 16 |
                                           static_cast<std::uint32_t>(CodeOf(pairs[i][1], v, 0, 16).length);
            // Entries are offset by 1024: -1024 is at index 0 and 1023 at index 2047.
            EXPECT_EQ(table[v + 1024], expected) << i << " " << v;
        }
    }
    // The order within a pair matters, and a pair that is not listed gives -1, which must not be
    // used as an index.
    EXPECT_EQ(CostPairIndex(1, 0), -1);
    EXPECT_EQ(CostPairIndex(9, 10), -1);
    // A few by hand: (0, 10) at 0, 1 and 600; (8, 9) at 0; beyond the range
    // a value costs what 1023 costs.
    EXPECT_EQ(CostTable(15)[1024 + 0], 1u << 16 | 2u);
    EXPECT_EQ(CostTable(15)[1024 + 1], 3u << 16 | 2u);
    // 600 escapes in both tables, at 27 bits each.
    EXPECT_EQ(CostTable(15)[1024 + 600], 27u << 16 | 27u);
    EXPECT_EQ(CostTable(8)[1024 + 0], 10u << 16 | 11u);
    for (int t = 0; t < kTableCount; ++t) {
        // 1023 escapes in every table, so its cost stands for any value beyond the range.
        EXPECT_EQ(Cost(t, 5000), Cost(t, 1023));
        EXPECT_EQ(Cost(t, -40000), Cost(t, 1023));
    }
}

} // namespace
