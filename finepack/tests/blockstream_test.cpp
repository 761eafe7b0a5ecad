// The coded-block stream as the engines write and read it: whole streams of
// small images pinned bit for bit (header word, block indexes, the short
// last block, escapes carrying samples, end marker, padding, zero word and
// sum), the end's room, the refusals of damaged streams, and the choice of
// block length and candidates.
#include "finepack/engines/bandcoder.h"
#include "finepack/engines/blockparams.h"
#include "finepack/engines/ce16ll.h"
#include "finepack/engines/ce8ll.h"
#include "finepack/engines/cemanager.h"
#include "finepack_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace NCeCoder;
using namespace NFinePackTest;

namespace {

std::unique_ptr<MCompressorExpander> Engine(int type, CEImageDesc& desc) {
    return CEManager::GetCEManager()->GetCE(type, &desc);
}

// Compresses the bytes in one call and ends the stream.
std::vector<std::uint8_t> Compress(MCompressorExpander& engine, const void* source, unsigned size) {
    CWords out(size * 3 + 64);
    EXPECT_TRUE(engine.InitCompress());
    unsigned in = size, written = static_cast<unsigned>(out.words.size() * 4 - 4);
    EXPECT_TRUE(engine.Compress(source, &in, out.Data(), &written)) << engine.GetErrorText();
    EXPECT_EQ(in, size);
    unsigned end = 64;
    EXPECT_TRUE(engine.EndCompress(out.Data() + written, &end)) << engine.GetErrorText();
    return std::vector<std::uint8_t>(out.Data(), out.Data() + written + end);
}

TEST(BlockStream, EightBitStreamWithAShortLastBlock) {
    // 5 x 5 samples: block length 20 (row length up to 128), candidates 0,
    // 10, 1, 2. Twenty zeros cost least under table 0 (one bit each); the
    // five values left form a short block that keeps table 0.
    CEImageDesc desc = Describe("MONO", 5, 5, 8, 8);
    auto engine = Engine(21, desc);
    std::vector<std::uint8_t> samples(25, 0);
    for (int i = 20; i < 25; ++i) samples[i] = 1;
    const std::string bits = Bits(0x01140A12, 32) + "00" + Zeros(20) + "00" + "100" + "0000";
    EXPECT_EQ(Compress(*engine, samples.data(), 25), Pack(End(bits, 5)));
}

TEST(BlockStream, SixteenBitStreamWithoutStatistics) {
    // 4 rows are too few for statistics: block length 16 and candidates 0,
    // 1, 2, 3 (12 bits stored, no modality). The first block (100, then
    // fifteen zeros) costs 30 bits under table 0, 58, 72 and 86 under the
    // others.
    CEImageDesc desc = Describe("MONO", 4, 8, 16, 12);
    auto engine = Engine(20, desc);
    std::vector<std::uint16_t> samples(32, 100);
    const std::string bits = Bits(0x01100123, 32) + "00" +
                             "1111111"
                             "0"
                             "0"
                             "100100" +
                             Zeros(15) + "00" + Zeros(16);
    EXPECT_EQ(Compress(*engine, samples.data(), 64), Pack(End(bits, 3200)));
    EXPECT_EQ(static_cast<TCe16Ll&>(*engine).GetBlockParams().tables, (std::array<std::uint8_t, 4>{0, 1, 2, 3}));

    // 14 bits stored or more, or a CT or MR modality: 0, 3, 4, 5.
    for (auto [modality, stored] : {std::pair{"", 14}, std::pair{"CT", 12}, std::pair{"MR", 12}}) {
        CEImageDesc other = Describe("MONO", 4, 8, 16, stored);
        other.modality = modality;
        auto e = Engine(20, other);
        Compress(*e, samples.data(), 64);
        EXPECT_EQ(static_cast<TCe16Ll&>(*e).GetBlockParams().tables, (std::array<std::uint8_t, 4>{0, 3, 4, 5}))
            << modality << stored;
    }
}

TEST(BlockStream, EscapesCarryTheSampleAndAFirstShortBlockTakesTable3) {
    // Four samples, fewer than a block: the block keeps "table 3", candidate
    // 3 here. 40000 and the fall to 0 escape with the sample itself.
    CEImageDesc desc = Describe("MONO", 2, 2, 16, 12);
    auto engine = Engine(20, desc);
    const std::vector<std::uint16_t> samples = {40000, 40001, 0, 5};
    const std::string bits =
        Bits(0x01100123, 32) + "11" + Ones(7) + "0" + Bits(40000, 16) + "00001" + Ones(7) + "0" + Bits(0, 16) + "00101";
    EXPECT_EQ(Compress(*engine, samples.data(), 8), Pack(End(bits, 80006)));

    // With candidates 0, 3, 4, 5 table 3 is candidate 1.
    CEImageDesc sixteen = Describe("MONO", 2, 2, 16, 16);
    auto other = Engine(20, sixteen);
    const std::string bits16 =
        Bits(0x01100345, 32) + "01" + Ones(7) + "0" + Bits(40000, 16) + "00001" + Ones(7) + "0" + Bits(0, 16) + "00101";
    EXPECT_EQ(Compress(*other, samples.data(), 8), Pack(End(bits16, 80006)));
}

TEST(BlockStream, SignedTypesCodeSignedDifferences) {
    // Type 22 reads 0xFFFF as -1: a difference of -1 after 0, where type 20
    // sees 65535 and escapes. The sum is of signed samples.
    const std::vector<std::uint16_t> samples = {0xFFFF, 0xFFFF};
    for (int type : {20, 22}) {
        CEImageDesc desc = Describe("MONO", 1, 2, 16, 12, type == 22);
        auto engine = Engine(type, desc);
        const std::string first = type == 22 ? "01000" : Ones(7) + "0" + Bits(0xFFFF, 16);
        const std::uint32_t sum = type == 22 ? 0xFFFFFFFEu : 0x1FFFEu;
        EXPECT_EQ(Compress(*engine, samples.data(), 4), Pack(End(Bits(0x01100123, 32) + "11" + first + "00000", sum)))
            << type;
    }
}

TEST(BlockStream, EndNeedsTwelveBytesAndIsWrittenOnce) {
    // Two samples leave 2 + 5 + 5 bits pending: the end fits 12 bytes.
    CEImageDesc desc = Describe("MONO", 1, 2, 16, 16);
    auto engine = Engine(20, desc);
    ASSERT_TRUE(engine->InitCompress());
    std::vector<std::uint16_t> samples = {1, 1};
    CWords out(64);
    unsigned in = 4, written = 64;
    ASSERT_TRUE(engine->Compress(samples.data(), &in, out.Data(), &written));
    unsigned end = 8;
    EXPECT_FALSE(engine->EndCompress(out.Data() + written, &end));
    EXPECT_EQ(engine->GetErrorCode(), ceNoRoom);
    EXPECT_EQ(end, 12u);
    end = 14;
    EXPECT_FALSE(engine->EndCompress(out.Data() + written, &end));
    EXPECT_EQ(engine->GetErrorCode(), ceBadDestinationSize);
    end = 12;
    EXPECT_TRUE(engine->EndCompress(out.Data() + written, &end)) << engine->GetErrorText();
    EXPECT_EQ(end, 12u);
    unsigned again = 12;
    EXPECT_TRUE(engine->EndCompress(out.Data() + written + end, &again));
    EXPECT_EQ(again, 0u);
}

TEST(BlockStream, EndAfterSixteenPendingBitsAsksForItsRoom) {
    // Four 8-bit zeros in a short first block under table 2 (candidate 3):
    // 2 + 4 x 4 bits are pending, so marker and padding take two words and
    // the end needs 16 bytes, not 12.
    CEImageDesc desc = Describe("MONO", 1, 4, 8, 8);
    auto engine = Engine(21, desc);
    ASSERT_TRUE(engine->InitCompress());
    const std::uint8_t samples[4] = {};
    CWords out(64);
    unsigned in = 4, written = 64;
    ASSERT_TRUE(engine->Compress(samples, &in, out.Data(), &written));
    EXPECT_EQ(written, 4u) << "the header alone";
    unsigned end = 12;
    EXPECT_FALSE(engine->EndCompress(out.Data() + written, &end));
    EXPECT_EQ(engine->GetErrorCode(), ceNoRoom);
    EXPECT_EQ(end, 16u);
    end = 16;
    EXPECT_TRUE(engine->EndCompress(out.Data() + written, &end));
    EXPECT_EQ(end, 16u);
    const std::string bits = Bits(0x01140A12, 32) + "11" + Zeros(16);
    EXPECT_EQ(std::vector<std::uint8_t>(out.Data(), out.Data() + 20), Pack(End(bits, 0)));
}

TEST(BlockStream, TheFrameEndsCodingAndTheNextCallEndsTheStream) {
    CEImageDesc desc = Describe("MONO", 2, 2, 8, 8);
    auto engine = Engine(21, desc);
    ASSERT_TRUE(engine->InitCompress());
    const std::uint8_t samples[6] = {1, 2, 3, 4, 5, 6};
    CWords out(64);
    unsigned in = 6, written = 64;
    ASSERT_TRUE(engine->Compress(samples, &in, out.Data(), &written));
    EXPECT_EQ(in, 4u) << "only the frame's four samples";
    unsigned more = 2, end = 32;
    EXPECT_FALSE(engine->Compress(samples + 4, &more, out.Data() + written, &end));
    EXPECT_EQ(engine->GetErrorCode(), ceEndOfFrame);
    EXPECT_STREQ(engine->GetErrorText(), "End Of Frame reached");
    EXPECT_EQ(more, 0u);
    EXPECT_EQ(end, 16u) << "18 bits were pending";
    // The stream is whole: it expands to the frame.
    auto reader = Engine(21, desc);
    ASSERT_TRUE(reader->InitExpand());
    std::uint8_t pixels[4] = {};
    unsigned size = written + end, room = 4;
    EXPECT_TRUE(reader->Expand(out.Data(), &size, pixels, &room));
    EXPECT_EQ(std::memcmp(pixels, samples, 4), 0);
    EXPECT_EQ(size, written + end) << "the end is stepped over with the last value";
}

TEST(BlockStream, DamagedStreamsAreRefused) {
    std::vector<std::uint16_t> samples(16, 7);
    CEImageDesc desc16 = Describe("MONO", 4, 4, 16, 16);
    auto writer = Engine(20, desc16);
    const std::vector<std::uint8_t> good = Compress(*writer, samples.data(), 32);

    struct SCase {
        const char* what;
        std::size_t at;
        std::uint8_t value;
        int code;
    };
    const SCase cases[] = {
        {"version byte 2", 0, 2, ceNewerStream},
        {"block length 0", 1, 0, ceBadStream},
        {"table 11", 2, 0xB1, ceBadStream},
        {"zero word not zero", good.size() - 5, 1, ceBadChecksum},
    };
    for (const SCase& c : cases) {
        std::vector<std::uint8_t> bad = good;
        bad[c.at] = c.value;
        auto engine = Engine(20, desc16);
        ASSERT_TRUE(engine->InitExpand());
        std::vector<std::uint16_t> pixels(16);
        unsigned size = static_cast<unsigned>(bad.size()), room = 32;
        EXPECT_FALSE(engine->Expand(bad.data(), &size, pixels.data(), &room)) << c.what;
        EXPECT_EQ(engine->GetErrorCode(), c.code) << c.what;
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(room, 0u);
    }
    // Table 10 is the 8-bit engines'; a band stream naming it is bad.
    std::int16_t band[4] = {1, 2, 3, 4};
    CBlockParams params = Params8(2);
    std::vector<std::uint32_t> words(16);
    std::size_t written = 0, consumed = 0;
    ASSERT_EQ(EncodeBand(band, 2, CBandRect{0, 0, 2, 2}, params, words.data(), 64, written), ceNoError);
    EXPECT_EQ(DecodeBand(words.data(), written, band, 2, CBandRect{0, 0, 2, 2}, consumed), ceBadStream);
}

TEST(BlockStream, StreamsEndingEarlyAndStreamsFollowingEachOther) {
    CEImageDesc desc = Describe("MONO", 2, 3, 8, 8);
    const std::uint8_t first[6] = {10, 20, 30, 40, 50, 60};
    const std::uint8_t second[6] = {200, 100, 0, 255, 1, 2};
    auto a = Engine(21, desc);
    auto b = Engine(21, desc);
    std::vector<std::uint8_t> both = Compress(*a, first, 6);
    const std::vector<std::uint8_t> next = Compress(*b, second, 6);
    const unsigned one = static_cast<unsigned>(both.size());
    both.insert(both.end(), next.begin(), next.end());

    // Room for both frames: the second stream starts after the first's end.
    auto engine = Engine(21, desc);
    ASSERT_TRUE(engine->InitExpand());
    std::uint8_t pixels[12] = {};
    unsigned size = static_cast<unsigned>(both.size()), room = 12;
    EXPECT_TRUE(engine->Expand(both.data(), &size, pixels, &room));
    EXPECT_EQ(room, 12u);
    EXPECT_EQ(std::memcmp(pixels, first, 6), 0);
    EXPECT_EQ(std::memcmp(pixels + 6, second, 6), 0);

    // More room than the stream fills: it ends with code 14 and says what it
    // consumed and wrote.
    ASSERT_TRUE(engine->InitExpand());
    size = one;
    room = 12;
    EXPECT_FALSE(engine->Expand(both.data(), &size, pixels, &room));
    EXPECT_EQ(engine->GetErrorCode(), ceEndOfBlocks);
    EXPECT_EQ(size, one);
    EXPECT_EQ(room, 6u);
}

TEST(BlockParams, BlockLengthsByRowLength) {
    struct SCase {
        int columns, length16, length8;
    };
    const SCase cases[] = {{1, 16, 20},    {128, 16, 20},  {129, 20, 24},  {256, 20, 24},  {257, 24, 32},
                           {512, 24, 32},  {513, 32, 48},  {640, 32, 48},  {641, 44, 64},  {1024, 44, 64},
                           {1025, 52, 80}, {1500, 52, 80}, {1501, 64, 96}, {16384, 64, 96}};
    for (const SCase& c : cases) {
        EXPECT_EQ(BlockLength16(c.columns), c.length16) << c.columns;
        EXPECT_EQ(BlockLength8(c.columns), c.length8) << c.columns;
        EXPECT_EQ(Params8(c.columns).length, c.length8);
        EXPECT_EQ(Params8(c.columns).tables, (std::array<std::uint8_t, 4>{0, 10, 1, 2}));
    }
}

TEST(BlockParams, MedianClassesZeroRunsAndTheLongerBlocks) {
    const std::pair<int, int> classes[] = {{0, 0},  {7, 0},  {8, 1},   {17, 1},  {18, 2},  {44, 2},  {45, 3},
                                           {89, 3}, {90, 4}, {179, 4}, {180, 5}, {319, 5}, {320, 6}, {399, 6}};
    for (auto [median, cls] : classes) EXPECT_EQ(MedianClass(median), cls) << median;

    struct SCase {
        int columns, median;
        bool zeroRun;
        int length;
        std::array<std::uint8_t, 4> tables;
    };
    const SCase cases[] = {
        {128, 0, false, 24, {0, 1, 2, 3}}, // median under 3: 16 x 1.5
        {128, 2, false, 24, {0, 1, 2, 3}},   {128, 3, false, 16, {0, 1, 2, 3}},
        {128, 0, true, 16, {0, 1, 2, 3}}, // zero runs keep the length
        {128, 1, true, 24, {0, 1, 2, 3}}, // but a median of 1 does not
        {200, 0, false, 28, {0, 1, 2, 3}}, // 20 x 1.5 = 30, rounded down to 28
        {1024, 1, false, 64, {0, 1, 2, 3}}, // 44 x 1.5 = 66 -> 64
        {2048, 2, false, 96, {0, 1, 2, 3}},  {512, 30, false, 24, {2, 3, 4, 5}},
        {512, 30, true, 24, {0, 3, 4, 5}}, // zero runs put table 0 first
        {512, 500, false, 24, {6, 7, 8, 9}}, {512, 500, true, 24, {0, 7, 8, 9}},
    };
    for (const SCase& c : cases) {
        const CBlockParams p = ParamsFromStatistics(c.columns, CStatistics{c.median, c.zeroRun});
        EXPECT_EQ(p.length, c.length) << c.columns << " " << c.median << " " << c.zeroRun;
        EXPECT_EQ(p.tables, c.tables) << c.columns << " " << c.median << " " << c.zeroRun;
    }
}

// A rows x columns image whose rows are ramps of `upper` steps above row
// `split` and of `lower` steps from there on (flat where the step is 0).
std::vector<std::uint16_t> Ramps(int rows, int columns, int upper, int split = 0, int lower = 0) {
    std::vector<std::uint16_t> image(static_cast<std::size_t>(rows) * columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            image[static_cast<std::size_t>(r) * columns + c] =
                static_cast<std::uint16_t>(1000 + (r < split ? upper : lower) * c);
    return image;
}

TEST(BlockParams, SampleStatistics) {
    CStatistics s;
    // A flat image: median 0 and zero-run mode.
    std::vector<std::uint16_t> flat = Ramps(64, 64, 0);
    ASSERT_TRUE(SampleStatistics(flat.data(), flat.size(), 64, 64, flat.size(), false, s));
    EXPECT_EQ(s.median, 0);
    EXPECT_TRUE(s.zeroRun);
    // Steps of 20: the median is 20, no runs.
    std::vector<std::uint16_t> ramps = Ramps(64, 64, 0, 0, 20);
    ASSERT_TRUE(SampleStatistics(ramps.data(), ramps.size(), 64, 64, ramps.size(), false, s));
    EXPECT_EQ(s.median, 20);
    EXPECT_FALSE(s.zeroRun);
    // Eleven rows are too few, twelve are enough.
    EXPECT_FALSE(SampleStatistics(ramps.data(), 11 * 64, 64, 64, ramps.size(), false, s));
    EXPECT_TRUE(SampleStatistics(ramps.data(), 12 * 64, 64, 64, ramps.size(), false, s));
    // Signed samples: -1 to 1 is a difference of 2, not of 65534.
    std::vector<std::uint16_t> signs(24 * 64);
    for (std::size_t i = 0; i < signs.size(); ++i) signs[i] = i % 2 != 0 ? 1 : 0xFFFF;
    ASSERT_TRUE(SampleStatistics(signs.data(), signs.size(), 24, 64, signs.size(), true, s));
    EXPECT_EQ(s.median, 2);
    ASSERT_TRUE(SampleStatistics(signs.data(), signs.size(), 24, 64, signs.size(), false, s));
    EXPECT_EQ(s.median, 399) << "magnitudes of 400 and more share the last bin";

    // 192 rows, steps of 20 down to row 60 and of 100 below: the first
    // window (rows 5 .. 28) finds 20; with at least half of the frame at
    // hand a second window starts a third down (row 64), and the larger
    // median holds.
    std::vector<std::uint16_t> mixed = Ramps(192, 64, 20, 60, 100);
    ASSERT_TRUE(SampleStatistics(mixed.data(), mixed.size(), 192, 64, mixed.size(), false, s));
    EXPECT_EQ(s.median, 100);
    EXPECT_FALSE(s.zeroRun);
    ASSERT_TRUE(SampleStatistics(mixed.data(), 90 * 64, 192, 64, mixed.size(), false, s));
    EXPECT_EQ(s.median, 20) << "less than half of the frame: one window";
    // Flat below row 60: the second window finds zero runs, which hold for
    // the frame.
    std::vector<std::uint16_t> flatBelow = Ramps(192, 64, 20, 60, 0);
    ASSERT_TRUE(SampleStatistics(flatBelow.data(), flatBelow.size(), 192, 64, flatBelow.size(), false, s));
    EXPECT_EQ(s.median, 20);
    EXPECT_TRUE(s.zeroRun);
    EXPECT_EQ(ParamsFromStatistics(64, s).tables, (std::array<std::uint8_t, 4>{0, 3, 4, 5}));

    // Zero runs among other values: runs of 8 zeros outnumber the rows, and
    // the median of what is left is 50.
    std::vector<std::uint16_t> runs(30 * 64);
    for (std::size_t i = 0; i < runs.size(); ++i) runs[i] = static_cast<std::uint16_t>(i % 16 < 10 ? 0 : 50 * (i % 2));
    ASSERT_TRUE(SampleStatistics(runs.data(), runs.size(), 30, 64, runs.size(), false, s));
    EXPECT_TRUE(s.zeroRun);
    EXPECT_EQ(s.median, 50);
}

TEST(BlockParams, BandStatisticsLookInTheMiddleOfTheSpareRows) {
    // 150 rows: the 50-row window starts 50 rows down, where the band holds
    // coefficients of 30; above and below it is zero.
    std::vector<std::int16_t> band(150 * 64, 0);
    for (int r = 50; r < 100; ++r)
        for (int c = 0; c < 64; ++c) band[static_cast<std::size_t>(r) * 64 + c] = c % 2 != 0 ? 30 : -30;
    const CStatistics s = BandStatistics(band.data(), 150, 64);
    EXPECT_EQ(s.median, 30);
    EXPECT_FALSE(s.zeroRun);
    EXPECT_EQ(ChooseBandParams(band.data(), 150, 64), ParamsFromStatistics(64, s));
    std::vector<std::int32_t> zeros(150 * 64, 0);
    const CStatistics z = BandStatistics(zeros.data(), 150, 64);
    EXPECT_EQ(z.median, 0);
    EXPECT_TRUE(z.zeroRun);
}

TEST(BandCoder, RectanglesOfBandsRoundTrip) {
    // A 9 x 7 band of 32-bit coefficients with 18-bit escapes; its 4 x 3
    // rectangle at (2, 3) coded alone.
    std::vector<std::int32_t> band(63);
    for (std::size_t i = 0; i < band.size(); ++i)
        band[i] = static_cast<std::int32_t>((i * 7919) % 4001) - 2000 + (i == 30 ? 131000 : 0);
    const CBandRect whole{0, 0, 9, 7}, part{2, 3, 4, 3};
    std::vector<std::uint32_t> words(256);
    for (const CBandRect& rect : {whole, part}) {
        std::size_t written = 0, consumed = 0;
        const CBlockParams params = ChooseBandParams(band.data(), 9, 7);
        ASSERT_EQ(EncodeBand(band.data(), 7, rect, params, words.data(), 1024, written), ceNoError);
        std::vector<std::int32_t> back(63, 12345);
        ASSERT_EQ(DecodeBand(words.data(), written + 8, back.data(), 7, rect, consumed), ceNoError);
        EXPECT_EQ(consumed, written);
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 7; ++c) {
                const bool inside =
                    r >= rect.top && r < rect.top + rect.rows && c >= rect.left && c < rect.left + rect.columns;
                EXPECT_EQ(back[r * 7 + c], inside ? band[r * 7 + c] : 12345) << r << " " << c;
            }
        // Cut short, or a rectangle that the stream does not fill.
        EXPECT_EQ(DecodeBand(words.data(), written - 8, back.data(), 7, rect, consumed), ceInputEnded);
        EXPECT_EQ(
            DecodeBand(words.data(), written, back.data(), 7, CBandRect{0, 0, 9, 7 - (rect.columns == 7)}, consumed),
            ceBadStream);
        std::size_t small = 0;
        EXPECT_EQ(EncodeBand(band.data(), 7, rect, params, words.data(), 16, small), ceNoRoom);
    }
}

} // namespace
