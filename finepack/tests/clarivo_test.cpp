// The multi-resolution engine: level geometry, the stream's layout pinned
// byte for byte where it is fixed (header, size table, tile headers, level
// offsets), the switch to 32-bit coefficients, progressive expansion (a
// prefix gives the coarse image, tiles in any order give the same image),
// the fragments a region still needs, and streams refused.
#include "finepack/engines/bitio.h"
#include "finepack/engines/cemanager.h"
#include "finepack/engines/clarivo.h"
#include "finepack_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace clarivo_test {

using namespace NFinePackTest;

// Type 27 selects the multi-resolution engine, and the cast opens the calls that the common
// interface lacks. The description is taken by reference because the engine keeps its address, so
// it must outlive the returned engine.
std::unique_ptr<Korvex_Clari_Vo> Engine(CEImageDesc& desc) {
    auto engine = CEManager::GetCEManager()->GetCE(27, &desc);
    auto* clarivo = dynamic_cast<Korvex_Clari_Vo*>(engine.get());
    EXPECT_NE(clarivo, nullptr);
    // Ownership moves to the pointer of the derived type. Without the release, both pointers would
    // delete the same object.
    engine.release();
    return std::unique_ptr<Korvex_Clari_Vo>(clarivo);
}

// A smooth image with texture, so that every band has something to code.
std::vector<std::uint16_t> Image(int rows, int columns, unsigned top = 4000) {
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    // For row 2, column 3 the sample is 14 + 9 + 6 * 5 = 53. The remainder by top keeps samples
    // below it: the default 4000 fits in 12 bits, and 8-bit callers pass a smaller top.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            pixels[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + c] =
                static_cast<std::uint16_t>((r * 7 + c * 3 + (r * c) % 17 * 5) % top);
    return pixels;
}

// Compresses a whole image in one call and returns exactly the bytes written. The other tests take
// their streams from here and then cut, reorder or damage them.
std::vector<std::uint8_t> Encode(const void* pixels, std::size_t bytes, CEImageDesc& desc, bool tiled) {
    auto engine = Engine(desc);
    EXPECT_TRUE(engine->InitCompress()) << engine->GetErrorText();
    // The switch selects the stream's layout: true gives tiles and sets header byte 1 to 1, false
    // gives whole levels.
    engine->SetRegionSwitch(tiled);
    CWords out(bytes * 3 / 2 + 3);
    unsigned in = static_cast<unsigned>(bytes);
    // Compress refuses a room that is not whole 4-byte words, so one and a half times the input is
    // rounded up to a multiple of 4. For example, 154200 bytes give 231303, cut to 231300.
    unsigned capacity = static_cast<unsigned>((bytes * 3 / 2 + 3) / 4 * 4);
    EXPECT_TRUE(engine->Compress(pixels, &in, out.Data(), &capacity)) << engine->GetErrorText();
    EXPECT_EQ(in, bytes);
    unsigned end = 64;
    EXPECT_TRUE(engine->EndCompress(out.Data() + capacity, &end));
    // This engine has written its complete stream by the end of Compress, so EndCompress adds
    // nothing and capacity alone marks the end.
    EXPECT_EQ(end, 0u);
    return std::vector<std::uint8_t>(out.Data(), out.Data() + capacity);
}

// The position is a byte offset, not a word index. Going through the coder's own LoadWord keeps
// the tests free of assumptions about byte order in the size table.
std::uint32_t Word(const std::vector<std::uint8_t>& s, std::size_t at) { return NCeCoder::LoadWord(s.data() + at); }

// T has to match the sample size of the image, since the engine gives the level's size in bytes
// and the vector is sized in samples.
template <class T>
std::vector<T> Refresh(Korvex_Clari_Vo& engine, int level) {
    std::vector<T> out(engine.LevelImageBytes(level) / sizeof(T));
    EXPECT_TRUE(engine.RefreshToLevel(level, out.data())) << engine.GetErrorText();
    return out;
}

TEST(Clarivo, LevelGeometry) {
    struct SCase {
        int rows, columns;
        int code; // of InitCompress and InitExpand
        int levels, level1Rows, level1Columns, coarseRows, coarseColumns;
    };
    // The level count follows the longer side, which is halved as long as it stays at 64 or more:
    // 255 gives 127 and stops at 1 level, 1000 gives 500, 250, 125 and so 3. The sizes themselves
    // round up: 513 rows become 257, 129, 65. A longer side of 127 allows no level and is too
    // small, while a side above 16384 is out of range.
    const SCase cases[] = {
        {128, 128, ceNoError, 1, 64, 64, 64, 64},         {300, 200, ceNoError, 2, 150, 100, 75, 50},
        {255, 40, ceNoError, 1, 128, 20, 128, 20},        {256, 256, ceNoError, 2, 128, 128, 64, 64},
        {513, 1000, ceNoError, 3, 257, 500, 65, 125},     {8192, 100, ceNoError, 7, 4096, 50, 64, 1},
        {16384, 16384, ceNoError, 8, 8192, 8192, 64, 64}, {16385, 200, ceOutOfRange, 0, 0, 0, 0, 0},
        {200, 16385, ceOutOfRange, 0, 0, 0, 0, 0},        {127, 127, ceTooSmall, 0, 0, 0, 0, 0},
        {127, 4000, ceNoError, 5, 64, 2000, 4, 125},
    };
    for (const SCase& c : cases) {
        CEImageDesc desc = Describe("MONO", c.rows, c.columns, 16, 12);
        auto engine = Engine(desc);
        // Both preparations run in turn on one engine and must agree, so an image that can be
        // compressed can also be expanded.
        for (const bool expand : {false, true}) {
            const bool ok = expand ? engine->InitExpand() : engine->InitCompress();
            EXPECT_EQ(ok, c.code == ceNoError) << c.rows << "x" << c.columns;
            EXPECT_EQ(engine->GetErrorCode(), c.code) << c.rows << "x" << c.columns;
        }
        if (c.code != ceNoError) continue;
        const int l = engine->GetLevelCount();
        EXPECT_EQ(l, c.levels) << c.rows << "x" << c.columns;
        EXPECT_EQ(engine->GetLevelRows(0), c.rows);
        EXPECT_EQ(engine->GetLevelRows(1), c.level1Rows);
        EXPECT_EQ(engine->GetLevelColumns(1), c.level1Columns);
        EXPECT_EQ(engine->GetLevelRows(l), c.coarseRows);
        EXPECT_EQ(engine->GetLevelColumns(l), c.coarseColumns);
        // A level past the coarsest has no rows; the answer is 0 and not the size of the last
        // level.
        EXPECT_EQ(engine->GetLevelRows(l + 1), 0);
        EXPECT_EQ(engine->GetLevelForSize(c.rows, c.columns), 0);
        // An exact match picks its own level. With l at least 1 here, the expected value comes to
        // 1 in each case.
        EXPECT_EQ(engine->GetLevelForSize(c.level1Rows, c.level1Columns), 1 < l ? 1 : l);
        // A request smaller than the coarsest image is held at the last level instead of running
        // past it.
        EXPECT_EQ(engine->GetLevelForSize(1, 1), l);
    }
}

TEST(Clarivo, StripSizeIsEvenAndWithinTheColumns) {
    CEImageDesc desc = Describe("MONO", 200, 300, 16, 12);
    auto engine = Engine(desc);
    ASSERT_TRUE(engine->InitExpand());
    // Zero and even counts up to the 300 columns are accepted. 302 is even but too wide, 7 is in
    // range but odd, and -2 is even but negative, so each rule is broken on its own.
    const std::pair<int, bool> cases[] = {{0, true},    {64, true},  {300, true}, {301, false},
                                          {302, false}, {-2, false}, {7, false}};
    for (const auto& [count, ok] : cases) {
        EXPECT_EQ(engine->SetStripSize(count), ok) << count;
        // A refused count resets the strip size to 0 and does not keep the previous one: 301 comes
        // right after the accepted 300. A caller must set it again after a refusal.
        EXPECT_EQ(engine->GetStripSize(), ok ? count : 0);
    }
}

// Whole levels: header, a table of 4 + 12L bytes, the coarse code and the
// bands from level L-1 down, each where the table says.
TEST(Clarivo, WholeLevelStreamLayout) {
    const auto pixels = Image(300, 200);
    CEImageDesc desc = Describe("MONO", 300, 200, 16, 12);
    const auto stream = Encode(pixels.data(), pixels.size() * 2, desc, false);
    const std::vector<std::uint8_t> header(stream.begin(), stream.begin() + 8);
    // The bytes are format, tiled flag, method and level count, then rows and columns as 16-bit
    // values with the high byte first: 0x012C is 300 and 0x00C8 is 200.
    EXPECT_EQ(header, (std::vector<std::uint8_t>{0, 0, 0, 2, 0x01, 0x2C, 0x00, 0xC8}));
    const int l = 2;
    // The 8 header bytes and the 4 of the coarse size make 12, and three band sizes per level add
    // 12 each. With two levels the coarse code starts at 36, and the first band follows it.
    std::size_t offset = 12 + 12 * l + Word(stream, 8);
    // Each band code is a coded-block stream: version 1 in its first byte.
    for (int i = 0; i < 3 * l; ++i) {
        EXPECT_EQ(stream[offset], 1) << i;
        offset += Word(stream, 12 + 4 * i);
    }
    // The sizes in the table must add up to the end of the stream exactly, so there are no gaps
    // between codes and no bytes left over.
    EXPECT_EQ(offset, stream.size());
    EXPECT_EQ(stream[12 + 12 * l], 1); // the coarse code's header word

    auto engine = Engine(desc);
    ASSERT_TRUE(engine->InitExpand());
    ASSERT_TRUE(engine->BeginExpand(stream.data(), static_cast<unsigned>(stream.size()), 0, 0))
        << engine->GetErrorText();
    EXPECT_EQ(Refresh<std::uint16_t>(*engine, 0), pixels);
    // Level 1 is stored first, so its three bands own the first three table entries after the
    // coarse size. Level 3 lies beyond the two levels and has size 0.
    EXPECT_EQ(engine->GetLevelStreamSize(1), static_cast<int>(Word(stream, 12) + Word(stream, 16) + Word(stream, 20)));
    EXPECT_EQ(engine->GetLevelStreamSize(3), 0);
}

// Tiles with L = 3: a table of 1 + 1 + 4 + 16 sizes, each tile led by its
// header (level, 0, row, column), level by level in row-major order.
TEST(Clarivo, TiledStreamLayout) {
    const auto pixels = Image(520, 600);
    CEImageDesc desc = Describe("MONO", 520, 600, 16, 12);
    const auto stream = Encode(pixels.data(), pixels.size() * 2, desc, true);
    EXPECT_EQ(stream[1], 1);
    EXPECT_EQ(stream[3], 3);
    // The groups are the coarse code, then 1, 4 and 16 tiles for levels 2, 1 and 0. That is 22
    // sizes or 88 bytes, so the coarse code's header begins at 96.
    const std::size_t table = 4 * (1 + 1 + 4 + 16);
    std::size_t offset = 8 + table;
    std::size_t entry = 8;
    // The coarse code carries level 2 in its header, the same eight bytes as the level 2 tile that
    // follows it. These bytes alone cannot tell the two apart.
    EXPECT_EQ(std::vector<std::uint8_t>(stream.begin() + offset, stream.begin() + offset + 8),
              (std::vector<std::uint8_t>{0, 2, 0, 0, 0, 0, 0, 0}));
    // Each size counts the 8-byte header along with its code, so adding it leads from one header
    // directly to the next.
    offset += Word(stream, entry);
    entry += 4;
    for (int level = 2; level >= 0; --level) {
        // The tile grid doubles on each finer level: 1 x 1 at level 2, 2 x 2 at level 1 and 4 x 4
        // at level 0.
        const int n = 1 << (2 - level);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                EXPECT_EQ(std::vector<std::uint8_t>(stream.begin() + offset, stream.begin() + offset + 8),
                          (std::vector<std::uint8_t>{0, static_cast<std::uint8_t>(level), 0, 0, 0,
                                                     static_cast<std::uint8_t>(r), 0, static_cast<std::uint8_t>(c)}))
                    << level << " " << r << " " << c;
                EXPECT_EQ(stream[offset + 8], 1); // the tile's first band code
                offset += Word(stream, entry);
                entry += 4;
            }
    }
    EXPECT_EQ(entry, 8 + table);
    EXPECT_EQ(offset, stream.size());
}

TEST(Clarivo, MethodFollowsTheSamplesAndTheirRange) {
    struct SCase {
        int allocated;
        bool isSigned;
        int peak; // one sample of this value
        int method;
    };
    // Even methods are unsigned and odd ones signed; 4 and 5 are the 8-bit pair. For 16-bit
    // samples the step from 0 or 1 to 2 or 3 depends on the range: -16384 still fits method 1,
    // while -16385 and 16384 both need method 3.
    const SCase cases[] = {{16, false, 16383, 0}, {16, false, 20000, 2}, {16, true, -16384, 1}, {16, true, -16385, 3},
                           {16, true, 16384, 3},  {8, false, 255, 4},    {8, true, -128, 5}};
    for (const SCase& c : cases) {
        CEImageDesc desc = Describe("MONO", 130, 140, c.allocated, c.allocated, c.isSigned);
        const auto base = Image(130, 140, c.allocated == 8 ? 100 : 4000);
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < base.size(); ++i) {
            // One replaced sample decides the method for the whole image, because the others stay
            // below 4000, or below 100 for 8 bits.
            const int v = i == 777 ? c.peak : static_cast<int>(base[i]);
            // The low byte goes first, as a little-endian host holds a sample: 20000 is 0x4E20 and
            // becomes 0x20, 0x4E. The casts keep the bit pattern of negative values, so -16385
            // becomes 0xFF, 0xBF.
            bytes.push_back(static_cast<std::uint8_t>(v));
            if (c.allocated == 16) bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        CWords source(bytes.size());
        std::memcpy(source.Data(), bytes.data(), bytes.size());
        const auto stream = Encode(source.Data(), bytes.size(), desc, false);
        EXPECT_EQ(stream[2], c.method) << c.peak;
        auto engine = Engine(desc);
        ASSERT_TRUE(engine->InitExpand());
        ASSERT_TRUE(engine->BeginExpand(stream.data(), static_cast<unsigned>(stream.size()), 0, 0))
            << engine->GetErrorText();
        std::vector<std::uint8_t> back(bytes.size());
        ASSERT_TRUE(engine->RefreshToLevel(0, back.data()));
        // The round trip has to be exact at the limits as well, which shows that the chosen method
        // is wide enough for the peak.
        EXPECT_EQ(back, bytes) << c.peak;
    }
}

// Header, table and coarse code alone: the coarse image at level L, and
// at level 0 its enlargement, every coarse pixel repeated over its block.
TEST(Clarivo, APrefixGivesTheCoarseImage) {
    // The odd width tests the rounding: 257 columns become 129 and then 65, so the last coarse
    // column stands for a single image column.
    const int rows = 300, columns = 257;
    const auto pixels = Image(rows, columns);
    CEImageDesc desc = Describe("MONO", rows, columns, 16, 12);
    const auto stream = Encode(pixels.data(), pixels.size() * 2, desc, false);
    auto full = Engine(desc);
    ASSERT_TRUE(full->InitExpand());
    ASSERT_TRUE(full->BeginExpand(stream.data(), static_cast<unsigned>(stream.size()), 0, 0));
    const auto coarse = Refresh<std::uint16_t>(*full, 2);

    auto engine = Engine(desc);
    ASSERT_TRUE(engine->InitExpand());
    const std::size_t prefix = 12 + 12 * 2 + Word(stream, 8);
    // BeginExpand accepts a stream that stops right after the coarse code; the bands may come
    // later through AppendData.
    ASSERT_TRUE(engine->BeginExpand(stream.data(), static_cast<unsigned>(prefix), 0, 0)) << engine->GetErrorText();
    EXPECT_EQ(Refresh<std::uint16_t>(*engine, 2), coarse);
    const auto enlarged = Refresh<std::uint16_t>(*engine, 0);
    const int coarseColumns = engine->GetLevelColumns(2);
    // Two levels mean blocks of 4 x 4, so pixel (299, 256) takes coarse pixel (74, 64). Blocks at
    // the right edge are cut off by the image's width.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            ASSERT_EQ(enlarged[static_cast<std::size_t>(r * columns + c)],
                      coarse[static_cast<std::size_t>(r / 4 * coarseColumns + c / 4)])
                << r << " " << c;
    EXPECT_FALSE(engine->RefreshToLevel(3, std::vector<std::uint16_t>(100000).data()));
    EXPECT_EQ(engine->GetErrorCode(), ceOutOfRange);

    // The rest arrives level by level, each append taking one whole level.
    unsigned left = static_cast<unsigned>(stream.size() - prefix);
    // The size goes in as bytes offered and comes back as bytes taken. Although everything is
    // offered, only level 1 is used, so afterwards prefix + left is where level 0 starts.
    EXPECT_EQ(engine->AppendData(stream.data() + prefix, &left),
              static_cast<int>(Word(stream, 12) + Word(stream, 16) + Word(stream, 20)));
    // The bands of level 0 are still missing, so the full-size image is only an approximation at
    // this point.
    EXPECT_NE(Refresh<std::uint16_t>(*engine, 0), pixels);
    const std::size_t level0 = stream.size() - (prefix + left);
    unsigned rest = static_cast<unsigned>(level0 - 1);
    // An incomplete level is not taken in part: the call returns 0, and the same position must be
    // offered again once all of its bytes are there.
    EXPECT_EQ(engine->AppendData(stream.data() + prefix + left, &rest), 0); // one byte short
    rest = static_cast<unsigned>(level0);
    EXPECT_EQ(engine->AppendData(stream.data() + prefix + left, &rest), static_cast<int>(level0));
    EXPECT_EQ(Refresh<std::uint16_t>(*engine, 0), pixels);
    // With every level decoded, further data is answered with 0, the same value as for too few
    // bytes. A feeding loop must stop on 0 or it would never end.
    EXPECT_EQ(engine->AppendData(stream.data(), &rest), 0); // nothing left to decode
}

TEST(Clarivo, TilesInAnyOrderGiveTheSameImage) {
    const int rows = 600, columns = 515;
    const auto pixels = Image(rows, columns);
    CEImageDesc desc = Describe("MONO", rows, columns, 16, 12);
    const auto stream = Encode(pixels.data(), pixels.size() * 2, desc, true);
    const std::size_t tiles = 1 + 4 + 16;
    // The prefix holds the header, the 22 sizes and the coarse code. The table in it lets the
    // engine know the size of each tile before the tile arrives.
    const std::size_t prefix = 8 + 4 * (1 + tiles) + Word(stream, 8);
    std::vector<std::pair<std::size_t, std::size_t>> ranges; // offset, size
    std::size_t offset = prefix;
    for (std::size_t t = 0; t < tiles; ++t) {
        ranges.emplace_back(offset, Word(stream, 12 + 4 * t));
        offset += ranges.back().second;
    }
    auto engine = Engine(desc);
    ASSERT_TRUE(engine->InitExpand());
    ASSERT_TRUE(engine->BeginExpand(stream.data(), static_cast<unsigned>(prefix), 0, 0)) << engine->GetErrorText();
    // Feeding backwards brings the finest tiles before the coarser ones they build on. The engine
    // has to place each by its own header and cannot rely on the order of arrival.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        unsigned size = static_cast<unsigned>(it->second);
        ASSERT_EQ(engine->AppendData(stream.data() + it->first, &size), static_cast<int>(it->second));
    }
    EXPECT_EQ(Refresh<std::uint16_t>(*engine, 0), pixels);
}

// The fragments of a region: feeding exactly them makes the region whole,
// after which the region needs nothing more; the rest of the image does.
TEST(Clarivo, RegionFragmentsHoldWhatTheRegionNeeds) {
    const int rows = 520, columns = 600;
    const auto pixels = Image(rows, columns);
    CEImageDesc desc = Describe("MONO", rows, columns, 16, 12);
    const auto stream = Encode(pixels.data(), pixels.size() * 2, desc, true);
    const std::size_t prefix = 8 + 4 * 22 + Word(stream, 8);
    struct SRegion {
        int left, top, width, height;
    };
    // The regions are one inside the image, its first pixel, its last pixel, and a 2 x 2 block
    // that goes from 127 to 128 in both directions. The fields are left, top, width and height, so
    // columns come before rows.
    for (const SRegion region :
         {SRegion{300, 10, 50, 20}, SRegion{0, 0, 1, 1}, SRegion{599, 519, 1, 1}, SRegion{127, 127, 2, 2}}) {
        auto engine = Engine(desc);
        ASSERT_TRUE(engine->InitExpand());
        ASSERT_TRUE(engine->BeginExpand(stream.data(), static_cast<unsigned>(prefix), 0, 0));
        CStreamFragment fragments[8];
        ASSERT_TRUE(engine->TranslateRegion(0, region.left, region.top, region.width, region.height, fragments, 8));
        std::size_t total = 0;
        for (const CStreamFragment& f : fragments) {
            // An offset of -1 marks an entry that holds no fragment.
            if (f.offset < 0) continue;
            total += f.length;
            std::size_t at = static_cast<std::size_t>(f.offset);
            // AppendData may use less than it is offered, so a fragment is fed in steps, each
            // moving on by the bytes taken. The check for more than 0 keeps a refused step from
            // looping forever.
            while (at < static_cast<std::size_t>(f.offset) + f.length) {
                unsigned size = static_cast<unsigned>(f.offset + f.length - at);
                const int used = engine->AppendData(stream.data() + at, &size);
                ASSERT_GT(used, 0);
                at += static_cast<std::size_t>(used);
            }
        }
        EXPECT_GT(total, 0u);
        // The fragments must be fewer bytes than the remaining stream, or asking for a region
        // would save nothing over loading everything.
        EXPECT_LT(total, stream.size() - prefix);
        const auto image = Refresh<std::uint16_t>(*engine, 0);
        // Only pixels inside the region are compared. Outside it, tiles may still be missing and
        // the image may be coarse.
        for (int r = region.top; r < region.top + region.height; ++r)
            for (int c = region.left; c < region.left + region.width; ++c)
                ASSERT_EQ(image[static_cast<std::size_t>(r * columns + c)],
                          pixels[static_cast<std::size_t>(r * columns + c)]);
        ASSERT_TRUE(engine->TranslateRegion(0, region.left, region.top, region.width, region.height, fragments, 8));
        for (const CStreamFragment& f : fragments) EXPECT_EQ(f.offset, -1);
        // The same call for the full image must still name a fragment, which shows that feeding
        // the region did not mark everything as present.
        ASSERT_TRUE(engine->TranslateRegion(0, 0, 0, columns, rows, fragments, 8));
        EXPECT_GE(fragments[0].offset, 0);
    }
}

TEST(Clarivo, WholeLevelFragmentRunsFromTheFirstLevelMissing) {
    const auto pixels = Image(520, 600);
    CEImageDesc desc = Describe("MONO", 520, 600, 16, 12);
    const auto stream = Encode(pixels.data(), pixels.size() * 2, desc, false);
    // With three levels the size table ends at 12 + 36 = 48, where the coarse code starts. Level 2
    // follows that code, and its three band sizes give the start of level 1.
    const std::size_t level2 = 12 + 12 * 3 + Word(stream, 8);
    const std::size_t level1 = level2 + Word(stream, 12) + Word(stream, 16) + Word(stream, 20);
    auto engine = Engine(desc);
    ASSERT_TRUE(engine->InitExpand());
    ASSERT_TRUE(engine->BeginExpand(stream.data(), static_cast<unsigned>(level1), 0, 0));
    CStreamFragment fragments[2];
    ASSERT_TRUE(engine->TranslateRegion(0, 5, 5, 10, 10, fragments, 2));
    // A stream of whole levels cannot be split by region, so even 10 x 10 pixels need all bytes
    // from level 1 to the end, as a single fragment.
    EXPECT_EQ(fragments[0].offset, static_cast<std::int64_t>(level1));
    EXPECT_EQ(fragments[0].length, stream.size() - level1);
    EXPECT_EQ(fragments[1].offset, -1);
    // The coarse code and the bands of level 2 are already in, which is enough for the image at
    // level 2, so nothing more is requested.
    ASSERT_TRUE(engine->TranslateRegion(2, 5, 5, 10, 10, fragments, 2));
    EXPECT_EQ(fragments[0].offset, -1);
}

// Streams refused, with the code the engine reports; a stream that is not
// of the description's size, depth or sign is bad.
TEST(Clarivo, BadStreamsAreRefused) {
    const auto pixels = Image(300, 200);
    CEImageDesc desc = Describe("MONO", 300, 200, 16, 12);
    const auto good = Encode(pixels.data(), pixels.size() * 2, desc, false);
    // With two levels the coarse code starts at 36, so this is also the offset of the first band's
    // version byte, which the damaged case overwrites.
    const std::size_t coarseEnd = 12 + 24 + Word(good, 8);
    struct SCase {
        const char* what;
        std::size_t size;
        int at, value; // a byte changed, at < 0 for none; at -2: the coarse code's size grows by `value`
        int rows, columns, allocated;
        bool isSigned;
        int code;
    };
    // Where a stream is cut decides the code: within the header or the 36 bytes through the size
    // table it is ceInputEnded, within the coarse code ceSourceTooSmall. A level count of 3 is bad
    // because 300 x 200 gives exactly 2. Row byte 0x2D turns 300 into 301. A wrong coarse size of
    // 4 bytes either way gives ceGeneral.
    const SCase cases[] = {
        {"header cut", 7, -1, 0, 300, 200, 16, false, ceInputEnded},
        {"table cut", 30, -1, 0, 300, 200, 16, false, ceInputEnded},
        {"coarse cut", coarseEnd - 4, -1, 0, 300, 200, 16, false, ceSourceTooSmall},
        {"format", good.size(), 0, 1, 300, 200, 16, false, ceBadStream},
        {"tiled byte", good.size(), 1, 2, 300, 200, 16, false, ceBadStream},
        {"method", good.size(), 2, 6, 300, 200, 16, false, ceBadStream},
        {"levels 0", good.size(), 3, 0, 300, 200, 16, false, ceBadStream},
        {"levels 3", good.size(), 3, 3, 300, 200, 16, false, ceBadStream},
        {"rows", good.size(), 5, 0x2D, 300, 200, 16, false, ceBadStream},
        {"other rows", good.size(), -1, 0, 301, 200, 16, false, ceBadStream},
        {"other columns", good.size(), -1, 0, 300, 100, 16, false, ceBadStream},
        {"8-bit", good.size(), -1, 0, 300, 200, 8, false, ceBadStream},
        {"signed", good.size(), -1, 0, 300, 200, 16, true, ceBadStream},
        {"band damaged", good.size(), static_cast<int>(coarseEnd), 9, 300, 200, 16, false, ceNewerStream},
        {"coarse code longer", good.size(), -2, 4, 300, 200, 16, false, ceGeneral},
        {"coarse code shorter", good.size(), -2, -4, 300, 200, 16, false, ceGeneral},
    };
    for (const SCase& c : cases) {
        std::vector<std::uint8_t> stream(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.size));
        if (c.at >= 0) stream[static_cast<std::size_t>(c.at)] = static_cast<std::uint8_t>(c.value);
        if (c.at == -2) NCeCoder::StoreWord(stream.data() + 8, Word(good, 8) + static_cast<std::uint32_t>(c.value));
        // The description comes from the case and not from the encoder, so an undamaged stream can
        // meet a description that it does not fit.
        CEImageDesc d = Describe("MONO", c.rows, c.columns, c.allocated, 8, c.isSigned);
        auto engine = Engine(d);
        ASSERT_TRUE(engine->InitExpand());
        EXPECT_FALSE(engine->BeginExpand(stream.data(), static_cast<unsigned>(stream.size()), 0, 0)) << c.what;
        EXPECT_EQ(engine->GetErrorCode(), c.code) << c.what << ": " << engine->GetErrorText();
    }
    // A destination smaller than the level is never written past.
    auto engine = Engine(desc);
    ASSERT_TRUE(engine->InitExpand());
    ASSERT_TRUE(engine->BeginExpand(good.data(), static_cast<unsigned>(good.size()), 0, 0));
    // One sample short: 59999 samples are 119998 bytes, while level 0 needs 120000. The third
    // argument of RefreshToLevel is the room in bytes, and the call is refused rather than filling
    // what fits.
    std::vector<std::uint16_t> small(300 * 200 - 1);
    EXPECT_FALSE(engine->RefreshToLevel(0, small.data(), small.size() * 2));
    EXPECT_EQ(engine->GetErrorCode(), ceDestinationTooSmall);
}

TEST(Clarivo, CompressChecksItsArguments) {
    CEImageDesc desc = Describe("MONO", 128, 128, 16, 12);
    const auto pixels = Image(128, 128);
    CWords out(128 * 128 * 3);
    struct SCase {
        const void* source;
        unsigned size;
        std::uint8_t* destination;
        unsigned capacity;
        int code;
    };
    // A vector of 16-bit samples starts at an even address, so one byte further on is certain to
    // be odd.
    const auto* odd = reinterpret_cast<const std::uint8_t*>(pixels.data()) + 1;
    // The source size must be the entire image: 32766 bytes are refused where 32768 are needed.
    // The first two cases also have a wrong size, yet the pointer is what gets reported, so it is
    // judged first. A room of 1002 is not whole words, while 1000 is well formed but too small for
    // the stream.
    const SCase cases[] = {
        {nullptr, 100, out.Data(), 1000, ceBadSource},
        {odd, 100, out.Data(), 1000, ceBadSource},
        {pixels.data(), 1, out.Data(), 1000, ceBadSourceSize},
        {pixels.data(), 128 * 128 * 2 - 2, out.Data(), 40000, ceBadSourceSize},
        {pixels.data(), 128 * 128 * 2, out.Data() + 2, 1000, ceBadDestination},
        {pixels.data(), 128 * 128 * 2, out.Data(), 2, ceNoRoom},
        {pixels.data(), 128 * 128 * 2, out.Data(), 1002, ceBadDestinationSize},
        {pixels.data(), 128 * 128 * 2, out.Data(), 1000, ceNoRoom},
    };
    for (const SCase& c : cases) {
        auto engine = Engine(desc);
        unsigned in = c.size, capacity = c.capacity;
        // InitCompress is deliberately absent from this loop's calls: the listed codes must come
        // back from Compress on an engine that has not been prepared.
        EXPECT_FALSE(engine->Compress(c.source, &in, c.destination, &capacity));
        EXPECT_EQ(engine->GetErrorCode(), c.code);
        // Both counts are zeroed on each refusal, including the last case, where the arguments are
        // well formed and only the room runs out.
        EXPECT_EQ(in, 0u);
        EXPECT_EQ(capacity, 0u);
    }
}

} // namespace clarivo_test
