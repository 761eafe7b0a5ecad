// The engines against pydicom: the pixels of pydicom's test files (written
// at build time by gen_engine_cases.py) compress and expand back to the
// same bytes through every engine that takes them, in one call and in
// pieces, and a frame of fewer than 12 rows goes without statistics.
#include "finepack/engines/ce16ll.h"
#include "finepack/engines/cemanager.h"
#include "finepack_test_util.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace engines_peer_test {

using namespace NFinePackTest;

SImage Load(const std::string& name) { return LoadCase(LV_ENGINE_CASES, name); }

CEImageDesc DescribeImage(const SImage& image) {
    CEImageDesc desc = Describe(image.samples == 3 ? "RGB" : "MONO", image.rows, image.columns, image.allocated,
                                image.stored, image.isSigned);
    desc.planar = image.samples == 3 ? 1 : 0;
    return desc;
}

// Compresses `pixels` in pieces of at most `piece` bytes (16-bit pieces
// stay whole samples) and ends the stream.
std::vector<std::uint8_t> Compress(MCompressorExpander& engine, const std::string& pixels, std::size_t piece) {
    CWords out(pixels.size() * 2 + 64);
    EXPECT_TRUE(engine.InitCompress()) << engine.GetErrorText();
    std::size_t done = 0, written = 0;
    while (done < pixels.size()) {
        unsigned in = static_cast<unsigned>(std::min(piece, pixels.size() - done));
        unsigned room = static_cast<unsigned>(out.words.size() * 4 - 4 - written);
        EXPECT_TRUE(engine.Compress(pixels.data() + done, &in, out.Data() + written, &room)) << engine.GetErrorText();
        if (in == 0) break;
        done += in;
        written += room;
    }
    unsigned end = 16;
    EXPECT_TRUE(engine.EndCompress(out.Data() + written, &end)) << engine.GetErrorText();
    return std::vector<std::uint8_t>(out.Data(), out.Data() + written + end);
}

// Expands the stream, handed over `piece` bytes at a time (what a call
// does not take is offered again), into a frame of `size` bytes.
std::string Expand(MCompressorExpander& engine, const std::vector<std::uint8_t>& stream, std::size_t size,
                   std::size_t piece, std::size_t roomPiece) {
    CWords frame(size);
    EXPECT_TRUE(engine.InitExpand());
    std::size_t taken = 0, written = 0;
    for (int calls = 0; written < size && calls < 1000000; ++calls) {
        unsigned in = static_cast<unsigned>(std::min(piece, stream.size() - taken));
        unsigned room = static_cast<unsigned>(std::min(roomPiece, size - written));
        if (!engine.Expand(stream.data() + taken, &in, frame.Data() + written, &room)) {
            ADD_FAILURE() << engine.GetErrorText();
            break;
        }
        taken += in;
        written += room;
        if (taken == stream.size() && room == 0) break;
    }
    EXPECT_EQ(written, size);
    return std::string(reinterpret_cast<const char*>(frame.Data()), written);
}

struct SRoundTrip {
    const char* file;
    int type;
};

class EnginesPeerTest : public testing::TestWithParam<SRoundTrip> {};

TEST_P(EnginesPeerTest, PydicomPixelsComeBack) {
    const SImage image = Load(GetParam().file);
    ASSERT_FALSE(image.pixels.empty());
    CEImageDesc desc = DescribeImage(image);
    auto engine = CEManager::GetCEManager()->GetCE(GetParam().type, &desc);
    ASSERT_NE(engine, nullptr);

    const std::vector<std::uint8_t> stream = Compress(*engine, image.pixels, image.pixels.size());
    EXPECT_LT(stream.size(), image.pixels.size() * 3 / 2 + 3) << "within the codecs' capacity";
    EXPECT_EQ(Expand(*engine, stream, image.pixels.size(), stream.size(), image.pixels.size()), image.pixels);

    // In pieces: the stream 9 bytes at a time (a call takes whole words)
    // into room of 37 or 38 bytes; then compressed in pieces, colour planes
    // split between calls.
    EXPECT_EQ(Expand(*engine, stream, image.pixels.size(), 9, image.allocated == 8 ? 37 : 38), image.pixels);
    const std::size_t piece = image.samples == 3 ? image.pixels.size() / 3 + 7 : 998;
    const std::vector<std::uint8_t> pieces = Compress(*engine, image.pixels, piece);
    EXPECT_EQ(Expand(*engine, pieces, image.pixels.size(), pieces.size(), image.pixels.size()), image.pixels);
}

INSTANTIATE_TEST_SUITE_P(Files, EnginesPeerTest,
                         testing::Values(SRoundTrip{"CT_small", 22}, SRoundTrip{"CT_small", 20},
                                         SRoundTrip{"MR_small", 22}, SRoundTrip{"MR_small", 20},
                                         SRoundTrip{"image_dfl", 21}, SRoundTrip{"image_dfl", 23},
                                         SRoundTrip{"ExplVR_BigEnd", 29}, SRoundTrip{"SC_rgb_small_odd", 29}),
                         [](const testing::TestParamInfo<SRoundTrip>& info) {
                             return std::string(info.param.file) + "_" + std::to_string(info.param.type);
                         });

TEST(EnginesPeer, StatisticsChooseTheBlocksOfARealImage) {
    // CT_small: 128 columns, a median of class 1 or more and no zero runs;
    // 16384 samples end with a short block whenever the length is not a
    // power of two.
    const SImage ct = Load("CT_small");
    CEImageDesc desc = DescribeImage(ct);
    auto engine = CEManager::GetCEManager()->GetCE(22, &desc);
    const std::vector<std::uint8_t> stream = Compress(*engine, ct.pixels, ct.pixels.size());
    const NCeCoder::CBlockParams& params = static_cast<TCe16Ll&>(*engine).GetBlockParams();
    EXPECT_EQ(stream[0], 1);
    EXPECT_EQ(stream[1], params.length);
    EXPECT_EQ(stream[2], params.tables[0] << 4 | params.tables[1]);
    EXPECT_GT(params.tables[1], 1) << "candidates above the flat tables";

    // Its first 8 rows: too few for statistics; 16 bits stored, so 0, 3, 4, 5.
    CEImageDesc top = desc;
    top.SetSize(8, ct.columns);
    auto few = CEManager::GetCEManager()->GetCE(22, &top);
    const std::string rows = ct.pixels.substr(0, 8 * 128 * 2);
    const std::vector<std::uint8_t> short8 = Compress(*few, rows, rows.size());
    EXPECT_EQ((std::vector<std::uint8_t>(short8.begin(), short8.begin() + 4)),
              (std::vector<std::uint8_t>{1, 16, 0x03, 0x45}));
    EXPECT_EQ(Expand(*few, short8, rows.size(), short8.size(), rows.size()), rows);

    // A frame whose length is not a multiple of the block: a short last block.
    CEImageDesc odd = desc;
    odd.SetSize(13, 127);
    auto last = CEManager::GetCEManager()->GetCE(22, &odd);
    const std::string part = ct.pixels.substr(0, 13 * 127 * 2);
    const std::vector<std::uint8_t> shortLast = Compress(*last, part, part.size());
    EXPECT_NE(13 * 127 % static_cast<TCe16Ll&>(*last).GetBlockParams().length, 0);
    EXPECT_EQ(Expand(*last, shortLast, part.size(), shortLast.size(), part.size()), part);
}

} // namespace engines_peer_test
