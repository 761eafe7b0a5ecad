// Packed device-independent bitmaps read into pixels: DCMTK's BMP files
// (without their 14-byte file header) against its own PNM output of the
// same images, each depth of our own, and headers that promise more than
// their array holds.
#include "platform/ui/packeddib.h"

#include "testsupport/pnm.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kSamples = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

// A file that can't be opened gives an empty vector and no error, so callers have to check the
// size.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Overwrites four bytes in place, low byte first. The vector must already reach to at + 4, since
// nothing is checked here.
void Put32(std::vector<std::uint8_t>* v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) (*v)[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

// A packed DIB: header, colour table, rows as given (already padded).
std::vector<std::uint8_t> Dib(std::int32_t width, std::int32_t height, int bits, std::vector<std::uint32_t> table,
                              std::vector<std::uint8_t> rows) {
    // The header starts as 40 zero bytes, so fields not set below, compression among them, stay 0.
    // A negative height keeps its two's complement bits: -2 is stored as 0xFFFFFFFE.
    std::vector<std::uint8_t> v(40);
    Put32(&v, 0, 40);
    Put32(&v, 4, static_cast<std::uint32_t>(width));
    Put32(&v, 8, static_cast<std::uint32_t>(height));
    v[12] = 1;
    v[14] = static_cast<std::uint8_t>(bits);
    Put32(&v, 32, static_cast<std::uint32_t>(table.size()));
    // Entries are given as 0xRRGGBB and stored low byte first, as blue, green, red and a zero
    // byte.
    for (std::uint32_t c : table)
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(c >> (8 * i)));
    v.insert(v.end(), rows.begin(), rows.end());
    return v;
}

// The pixels as "RRGGBB" per pixel, rows top first, separated by "|".
std::string Hex(const NUi::CPixels& p) {
    std::string out;
    char buffer[8];
    for (int y = 0; y < p.height; ++y) {
        if (y) out += '|';
        for (int x = 0; x < p.width; ++x) {
            // The alpha byte is masked off, which keeps the text to six digits and within the
            // buffer.
            std::snprintf(buffer, sizeof buffer, "%06X", p.At(x, y) & 0xFFFFFF);
            out += buffer;
            if (x + 1 < p.width) out += ' ';
        }
    }
    return out;
}

} // namespace

TEST(PackedDib, DcmtkBitmapsMatchItsPnmOfTheSameImage) {
    ASSERT_EQ(NTest::Run("command -v dcm2pnm >/dev/null 2>&1"), 0)
        << "dcm2pnm is missing (scripts/deps.sh installs dcmtk)";
    NTest::CTempDir dir;
    // The options ask for 8, 24 and 32 bits per pixel, in the order +obp, +obt, +obr. The grey
    // flag says whether the PNM has one sample per pixel or three.
    const struct {
        const char* file;
        const char* bmp; // dcm2pnm's option
        bool grey;
    } cases[] = {
        {"CT_small.dcm", "+obp", true},          {"CT_small.dcm", "+obt", true},
        {"CT_small.dcm", "+obr", true},          {"MR_small.dcm", "+obp", true},
        {"SC_rgb_small_odd.dcm", "+obt", false}, {"SC_rgb_small_odd.dcm", "+obr", false},
    };
    for (const auto& c : cases) {
        const std::string in = kSamples + c.file, bmp = dir.Path() + "/out.bmp", pnm = dir.Path() + "/out.pnm";
        ASSERT_EQ(NTest::Run("dcm2pnm " + std::string(c.bmp) + " '" + in + "' " + bmp), 0) << c.file;
        ASSERT_EQ(NTest::Run("dcm2pnm +op '" + in + "' " + pnm), 0) << c.file;
        std::vector<std::uint8_t> packed = ReadAll(bmp);
        ASSERT_GT(packed.size(), 54u);
        packed.erase(packed.begin(), packed.begin() + 14); // the file header
        // With the file header gone, byte 14 is the low byte of the bit count and offset 32 the
        // number of colours used. An 8-bit table has 2^8 = 256 entries, which the header then
        // states outright.
        if (packed[14] == 8) Put32(&packed, 32, 256); // dcm2pnm leaves biClrUsed 0
        NUi::CPixels pixels;
        ASSERT_TRUE(NUi::ReadPackedDib(packed.data(), packed.size(), &pixels)) << c.file << " " << c.bmp;
        const std::string samples = NTest::PnmSamples(pnm);
        const int channels = c.grey ? 1 : 3;
        ASSERT_EQ(samples.size(), static_cast<std::size_t>(pixels.width) * pixels.height * channels);
        int wrong = 0;
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x) {
                const auto* s = reinterpret_cast<const std::uint8_t*>(samples.data()) +
                                (static_cast<std::size_t>(y) * pixels.width + x) * channels;
                // A grey sample stands for all three channels. Alpha must be 0xFF too, as the
                // whole 32-bit value is compared.
                const std::uint32_t expected =
                    0xFF000000u | s[0] << 16 | s[channels == 3 ? 1 : 0] << 8 | s[channels == 3 ? 2 : 0];
                // Differences are counted, so a bad image gives one failure and not one per pixel.
                wrong += pixels.At(x, y) != expected;
            }
        EXPECT_EQ(wrong, 0) << c.file << " " << c.bmp;
    }
}

TEST(PackedDib, EachDepthReadsItsRowsInTheirOrder) {
    const std::vector<std::uint32_t> table = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // 0xA0 is 101 in its top three bits and 0x40 is 010; the second row stored is the first one
    // shown. With 4 bits the high half comes first: 0x12 0x30 gives entries 1, 2, 3, and 0x45
    // gives 4 and 5, past the table and so black. 16 bits hold five per colour, 0x7C00 being full
    // red. The 32-bit case has a table entry that must be skipped to reach the pixels.
    const struct {
        std::vector<std::uint8_t> dib;
        const char* pixels;
    } cases[] = {
        // 3x2, 1 bit: bottom row first.
        {Dib(3, 2, 1, {0x000000, 0xFFFFFF}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}),
         "000000 FFFFFF 000000|FFFFFF 000000 FFFFFF"},
        {Dib(3, -2, 4, table, {0x12, 0x30, 0, 0, 0x45, 0x00, 0, 0}), "FF0000 00FF00 0000FF|000000 000000 000000"},
        {Dib(2, 1, 8, table, {3, 9, 0, 0}), "0000FF 000000"}, // index past the table: black
        {Dib(2, 1, 16, {}, {0x00, 0x7C, 0xFF, 0x7F}), "FF0000 FFFFFF"},
        {Dib(1, 2, 24, {}, {0x01, 0x02, 0x03, 0, 0x10, 0x20, 0x30, 0}), "302010|030201"},
        {Dib(1, -1, 32, {0x123456}, {0x0A, 0x0B, 0x0C, 0xFF}), "0C0B0A"},
    };
    for (const auto& c : cases) {
        NUi::CPixels pixels;
        ASSERT_TRUE(NUi::ReadPackedDib(c.dib.data(), c.dib.size(), &pixels)) << c.pixels;
        EXPECT_EQ(Hex(pixels), c.pixels);
    }
}

TEST(PackedDib, HeadersThatPromiseMoreThanTheArrayAreRefused) {
    // A row of 3 pixels takes 9 bytes, padded to 12, so two rows fill the 24 bytes exactly and one
    // row more or one byte less no longer fits.
    const std::vector<std::uint8_t> good = Dib(3, 2, 24, {}, std::vector<std::uint8_t>(24, 0x55));
    // Planes and bit count are 16-bit fields side by side, so they are changed with a width of 2.
    // Four bytes written at 12 would also clear the bit count at 14.
    const auto changed = [&](std::size_t at, std::uint32_t value, int width = 4) {
        std::vector<std::uint8_t> v = good;
        for (int i = 0; i < width; ++i) v[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return v;
    };
    // Several values aim at the arithmetic: 0x80000000 has no positive counterpart in 32 bits, and
    // 0x40000000 table entries of 4 bytes make 2^32, which wraps to 0 in 32 bits. For 8193 pixels
    // at 1 bit a row is 1025 bytes, padded to 1028, so that picture's data is complete and only
    // its size can be the reason.
    const struct {
        const char* what;
        std::vector<std::uint8_t> dib;
    } refused[] = {
        {"negative width", changed(4, static_cast<std::uint32_t>(-3))},
        {"zero width", changed(4, 0)},
        {"zero height", changed(8, 0)},
        {"height beyond the rows", changed(8, 3)},
        {"most negative height", changed(8, 0x80000000u)},
        {"huge width", changed(4, 0x7FFFFFFF)},
        {"header size 12", changed(0, 12)},
        {"header size 124", changed(0, 124)},
        {"two planes", changed(12, 2, 2)},
        {"2 bits", changed(14, 2, 2)},
        {"compressed", changed(16, 1)},
        {"table past the end", changed(32, 0x40000000)},
        {"8 bits without a table", Dib(2, 1, 8, {}, {1, 2, 0, 0})},
        {"more entries than 8 bits index", Dib(1, 1, 1, {0, 0, 0}, {0, 0, 0, 0})},
        {"the last row cut", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"the header cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 39)},
        // Every row there, but more pixels than a picture may have.
        {"8193 x 8193 pixels", Dib(8193, 8193, 1, {0, 0xFFFFFF}, std::vector<std::uint8_t>(1028u * 8193u))},
        {"nothing", {}},
    };
    for (const auto& r : refused) {
        NUi::CPixels pixels;
        // A picture of known size goes in, so that a refusal which had already resized it would
        // show.
        pixels.Resize(1, 1, 0x12345678);
        EXPECT_FALSE(NUi::ReadPackedDib(r.dib.data(), r.dib.size(), &pixels)) << r.what;
        EXPECT_EQ(pixels.width, 1) << r.what; // untouched
    }
    NUi::CPixels pixels;
    // The unchanged bitmap is accepted, so the refusals of its altered copies come from the one
    // change made to each.
    EXPECT_TRUE(NUi::ReadPackedDib(good.data(), good.size(), &pixels));
    EXPECT_FALSE(NUi::ReadPackedDib(nullptr, 100, &pixels));
}
