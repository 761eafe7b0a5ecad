// The manager and the engines' interface: which type suits a description,
// which engine serves a type, the byte size of a description, every error
// text, and the argument checks of the engines' calls.
#include "finepack/engines/ce16ll.h"
#include "finepack/engines/ce8ll.h"
#include "finepack/engines/cemanager.h"
#include "finepack/engines/ceplanarrgb.h"
#include "finepack/engines/clarivo.h"
#include "finepack_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NFinePackTest;

namespace {

// Walks a table of image descriptions and purposes through DetermineType, then pins the two
// shortcuts: a type already set in the description, and a null description.
TEST(CEManager, DetermineType) {
    struct SCase {
        const char* photometric;
        int allocated;
        bool isSigned;
        int planar;
        // Among the values tried, 2 and 7 yield a type, while -1, 0, 1 and 6 yield 0 for a 16-bit
        // MONO image that gets 20 under purpose 7.
        int purpose;
        int type;
    };
    // Depth and sign choose among 20 to 23 for MONO: 16 bits give 20 or 22, 8 bits give 21 or 23,
    // and 12 bits give 0. Layout matters for RGB: at 8 bits planar 1 gives 29 and planar 0 gives
    // 21, while the 16-bit planar case has no type.
    const SCase cases[] = {
        {"MONO", 16, false, 0, 7, 20},    {"MONO", 16, true, 0, 7, 22},  {"MONO", 8, false, 0, 7, 21},
        {"MONO", 8, true, 0, 7, 23},      {"MONO", 12, false, 0, 7, 0},  {"PALETTE", 8, true, 0, 7, 23},
        {"PALETTE", 16, false, 0, 2, 20}, {"RGB", 8, false, 1, 7, 29},   {"RGB", 8, false, 0, 7, 21},
        {"RGB", 16, false, 1, 7, 0},      {"YBR", 8, false, 0, 7, 21},   {"YBR", 16, false, 0, 7, 0},
        {"HSV", 8, false, 0, 7, 0},       {"MONO", 16, false, 0, -1, 0}, {"MONO", 16, false, 0, 0, 0},
        {"MONO", 16, false, 0, 1, 0},     {"MONO", 16, false, 0, 6, 0},
    };
    CEManager* manager = CEManager::GetCEManager();
    // Both calls must return one shared manager. Its error code is therefore shared too, and has
    // to be read before another call on the manager can change it.
    EXPECT_EQ(manager, CEManager::GetCEManager());
    for (const SCase& c : cases) {
        CEImageDesc desc = Describe(c.photometric, 10, 10, c.allocated, c.allocated, c.isSigned);
        desc.planar = c.planar;
        EXPECT_EQ(manager->DetermineType(&desc, c.purpose), c.type)
            << c.photometric << " " << c.allocated << " " << c.isSigned << " " << c.planar << " " << c.purpose;
    }
    // A type already set is the answer.
    CEImageDesc set = Describe("HSV", 10, 10, 12, 12);
    // An HSV image gets 0 in the table above, even at 8 bits, so the 27 can come only from this
    // field.
    set.compressionType = 27;
    EXPECT_EQ(manager->DetermineType(&set, 7), 27);
    // A null description is answered with 0, the same value as an image that no type suits. The
    // error code is what tells the two apart.
    EXPECT_EQ(manager->DetermineType(nullptr, 7), 0);
    EXPECT_EQ(manager->GetErrorCode(), cemBadParameter);
}

TEST(CEManager, EnginesByType) {
    CEManager* manager = CEManager::GetCEManager();
    // One 16-bit description serves the whole table, including the 8-bit types 21, 23 and 29.
    // GetCE picks the engine by the type passed in and does not refuse a description of another
    // depth.
    CEImageDesc desc = Describe("MONO", 16, 16, 16, 16);
    struct SCase {
        int type;
        const char* name;
    };
    const SCase cases[] = {
        {20, "16 bit lossless:  Adaptive, tables"},
        {22, "16 bit lossless:  Adaptive, tables"},
        {21, "8 bit lossless:  Adaptive, tables 0, 10, 1, 2, 3"},
        {23, "8 bit lossless:  Adaptive, tables 0, 10, 1, 2, 3"},
        {29, "RGB Planar 8 bit lossless:  Adaptive, tables 0, 10, 1, 2"},
        // Every other type but 0 is the multi-resolution stream.
        {27, "Multi-Resolution, 16 bit lossless: Adaptive, tables"},
        {5, "Multi-Resolution, 16 bit lossless: Adaptive, tables"},
    };
    for (const SCase& c : cases) {
        auto engine = manager->GetCE(c.type, &desc);
        // The lines after this dereference the engine, so a null result has to end the test here.
        ASSERT_NE(engine, nullptr) << c.type;
        EXPECT_EQ(engine->GetName(), c.name);
        // The engine reports the number it was asked for, not that of its family: type 5 gets the
        // multi-resolution engine and still answers 5.
        EXPECT_EQ(engine->GetType(), c.type);
        // The engine hands back the caller's own description by address, so the description has to
        // outlive the engine.
        EXPECT_EQ(engine->GetDescription(), &desc);
        EXPECT_EQ(manager->GetErrorCode(), cemNoError);
    }
    // The engine is a temporary destroyed at the end of the statement, so the cast pointer is
    // compared with null at once and never kept.
    EXPECT_NE(dynamic_cast<TCePlanarRgb*>(manager->GetCE(29, &desc).get()), nullptr);
    EXPECT_EQ(dynamic_cast<TCe8Ll*>(manager->GetCE(20, &desc).get()), nullptr);
    // Type 0, the answer DetermineType gives when nothing suits, produces no engine. Callers must
    // check for null before use.
    EXPECT_EQ(manager->GetCE(0, &desc), nullptr);
    EXPECT_NE(dynamic_cast<Korvex_Clari_Vo*>(manager->GetCE(5, &desc).get()), nullptr);
}

TEST(CEManager, SizeRatios) {
    CEManager* manager = CEManager::GetCEManager();
    struct SCase {
        int type;
        const char* modality;
        int stored;
        double ratio;
    };
    // The ratio depends on type, modality and stored bits together. At 12 stored bits, US under
    // type 20 gives 2.5 while CT under type 22 gives 1.9, and MRI stays at 1.9 even with 8 stored
    // bits.
    const SCase cases[] = {{20, "", 12, 2.5},   {20, "", 14, 1.9},  {22, "CT", 12, 1.9}, {20, "MRI", 8, 1.9},
                           {20, "US", 12, 2.5}, {21, "CT", 8, 1.8}, {29, "", 8, 2.5}};
    for (const SCase& c : cases) {
        // Allocated bits stay at 16 even for the 8-bit types; the stored bits are what varies from
        // case to case.
        CEImageDesc desc = Describe("MONO", 16, 16, 16, c.stored);
        desc.modality = c.modality;
        auto engine = manager->GetCE(c.type, &desc);
        ASSERT_TRUE(engine->InitCompress());
        EXPECT_DOUBLE_EQ(engine->GetSizeRatio(), c.ratio) << c.type << " " << c.modality << " " << c.stored;
    }
}

TEST(CEImageDesc, ByteSize) {
    struct SCase {
        const char* photometric;
        int samples, rows, columns, allocated;
        std::int64_t bytes;
    };
    // Size is rows * columns * samples * whole bytes per sample. MONO at 12 bits rounds up to 2
    // bytes: 100 * 100 * 2 = 20000. CMYK at 16 bits is 10 * 10 * 4 * 2 = 800. YBR_FULL_422
    // averages two bytes a pixel, so 4 x 4 gives 32, but the odd 3 x 3 gives 19 rather than 18.
    const SCase cases[] = {
        {"RGB", 0, 100, 100, 8, 30000},   {"MONO", 0, 100, 100, 12, 20000}, {"MONO", 0, 100, 100, 16, 20000},
        {"PALETTE", 0, 10, 10, 8, 100},   {"HSV", 0, 10, 10, 8, 300},       {"ARGB", 0, 10, 10, 8, 400},
        {"CMYK", 0, 10, 10, 16, 800},     {"YBR", 0, 10, 10, 8, 300},       {"YBR_FULL_422", 0, 3, 3, 8, 19},
        {"YBR_FULL_422", 0, 4, 4, 8, 32}, {"XYZ", 0, 10, 10, 8, 100},       {"", 3, 10, 10, 8, 300},
        {"", 0, 10, 10, 8, 100},          {"MONO", 0, 10, 10, 32, 400},
    };
    for (const SCase& c : cases) {
        // Each case needs a new description, because the size is kept after the first GetByteSize
        // and later writes to the fields would not show.
        CEImageDesc desc;
        desc.photometric = c.photometric;
        desc.samplesPerPixel = c.samples;
        desc.rows = c.rows;
        desc.columns = c.columns;
        desc.bitsAllocated = c.allocated;
        EXPECT_EQ(desc.GetByteSize(), c.bytes) << c.photometric << " " << c.rows << "x" << c.columns;
    }
    // Cached until the size changes.
    CEImageDesc desc = Describe("MONO", 10, 10, 16, 16);
    EXPECT_EQ(desc.GetByteSize(), 200);
    // Writing the field directly leaves the kept size at 200. Code that resizes a description has
    // to go through SetSize, which makes the next call compute 20 * 10 * 2 = 400.
    desc.rows = 20;
    EXPECT_EQ(desc.GetByteSize(), 200);
    desc.SetSize(20, 10);
    EXPECT_EQ(desc.GetByteSize(), 400);
}

TEST(CEErrors, EveryText) {
    // The index is the error code, so the order of the texts is part of what is pinned. They are
    // compared character by character, and any change of wording must be made in both places.
    const char* engine[] = {
        "No error has occurred",
        "General (unknown) error",
        "CE could not allocate enough memory",
        "Expand input stream was bad",
        "A required input parameter was NULL",
        "Not prepared for comression",
        "Compress or Decompress did not have enough memory for result",
        "Invalid source buffer pointer",
        "Invalid destination buffer pointer",
        "Invalid source buffer size",
        "Invalid destination buffer size",
        "Invalid State Info",
        "Premature End Of Input Stream",
        "Premature End Of Output Stream",
        "End Of Compression Block reached",
        "Newer Compression Stream Encountered",
        "End Of Frame reached",
        "Invalid Checksum",
        "Input image dimension too small for Multi-Resolution compression",
        "A parameter was out of range",
        "Source buffer too small to complete request",
        "Destination buffer too small to complete request",
    };
    for (int code = 0; code < 22; ++code) EXPECT_STREQ(CeErrorText(code), engine[code]) << code;
    // Codes outside 0 to 21, on either side, fall back to the text of code 1, so a caller gets a
    // printable string for them too.
    EXPECT_STREQ(CeErrorText(22), engine[1]);
    EXPECT_STREQ(CeErrorText(-1), engine[1]);
    const char* manager[] = {
        "No error has occurred",
        "General (unknown) error",
        "CEManager could not allocate enough memory",
        "InitializeCEChooser has not been called",
        "A required input parameter was NULL or invalid",
        "MCompressorExpander not found for type specified",
        "MCompressorExpander cannot be chosen",
        "Compression type cannot be determined",
    };
    for (int code = 0; code < 8; ++code) EXPECT_STREQ(CeManagerErrorText(code), manager[code]) << code;
}

TEST(Engines, ArgumentChecks) {
    CEImageDesc desc = Describe("MONO", 4, 4, 16, 16);
    // The 8-byte alignment makes the offsets below certain: source + 1 is odd, and destination + 1
    // and + 2 are off a 4-byte boundary. Without it the address cases could pass or fail by
    // chance.
    alignas(8) std::uint8_t source[40] = {};
    alignas(8) std::uint8_t destination[72] = {};
    struct SCase {
        const char* what;
        int type;
        const void* source;
        unsigned sourceSize;
        void* destination;
        unsigned destinationSize;
        int code;
    };
    // The 16-bit engine wants an even source address and size, and a destination aligned to and
    // sized in 4-byte words. A room of 3 is also not whole words, yet gives ceNoRoom, so the
    // minimum of 4 is tested before the multiple of 4 that refuses 66. The 8-bit engine still
    // refuses a null source, a size of 0 and an unaligned destination.
    const SCase compress[] = {
        {"no source", 20, nullptr, 8, destination, 64, ceBadSource},
        {"odd source address", 20, source + 1, 8, destination, 64, ceBadSource},
        {"one byte", 20, source, 1, destination, 64, ceBadSourceSize},
        {"odd size", 20, source, 7, destination, 64, ceBadSourceSize},
        {"no destination", 20, source, 8, nullptr, 64, ceBadDestination},
        {"unaligned destination", 20, source, 8, destination + 2, 64, ceBadDestination},
        {"destination under 4", 20, source, 8, destination, 3, ceNoRoom},
        {"destination not whole words", 20, source, 8, destination, 66, ceBadDestinationSize},
        {"8-bit: no source", 21, nullptr, 8, destination, 64, ceBadSource},
        {"8-bit: nothing", 21, source, 0, destination, 64, ceBadSourceSize},
        {"8-bit: unaligned destination", 21, source, 8, destination + 1, 64, ceBadDestination},
    };
    for (const SCase& c : compress) {
        auto engine = CEManager::GetCEManager()->GetCE(c.type, &desc);
        ASSERT_TRUE(engine->InitCompress());
        // Compress takes both sizes by pointer and overwrites them, so the table's values are
        // copied first.
        unsigned in = c.sourceSize, out = c.destinationSize;
        EXPECT_FALSE(engine->Compress(c.source, &in, c.destination, &out)) << c.what;
        EXPECT_EQ(engine->GetErrorCode(), c.code) << c.what;
        // A refused call sets both counts to 0, so a caller that adds them to its positions does
        // not move on.
        EXPECT_EQ(in, 0u) << c.what;
        EXPECT_EQ(out, 0u) << c.what;
    }
    // The 8-bit engines take any address and size; the 16-bit engine fails
    // when the destination fills.
    for (int type : {21, 23, 29}) {
        auto engine = CEManager::GetCEManager()->GetCE(type, &desc);
        ASSERT_TRUE(engine->InitCompress());
        // Seven bytes from an odd address break both source rules of the 16-bit engine, and here
        // they must be accepted.
        unsigned in = 7, out = 64;
        EXPECT_TRUE(engine->Compress(source + 1, &in, destination, &out)) << type << engine->GetErrorText();
    }
    std::vector<std::uint16_t> noise(16);
    // Multiplying by 40503 and keeping 16 bits makes neighbours jump widely: 0, 40503, 15470,
    // 55973. Such samples compress badly, so 32 bytes cannot fit in the 8 bytes of room given
    // below.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint16_t>(i * 40503u);
    auto full = CEManager::GetCEManager()->GetCE(20, &desc);
    ASSERT_TRUE(full->InitCompress());
    unsigned in = 32, out = 8;
    EXPECT_FALSE(full->Compress(noise.data(), &in, destination, &out));
    EXPECT_EQ(full->GetErrorCode(), ceNoRoom);
    EXPECT_EQ(out, 0u);

    // Expansion needs at least 8 bytes of input at the start. Too little room is reported here as
    // ceBadDestinationSize, where Compress reports ceNoRoom, so the two directions cannot share
    // one table of codes.
    const SCase expand[] = {
        {"no source", 20, nullptr, 16, destination, 32, ceBadSource},
        {"under 8 bytes at the start", 20, source, 7, destination, 32, ceBadSourceSize},
        {"no destination", 20, source, 16, nullptr, 32, ceBadDestination},
        {"odd destination address", 20, source, 16, destination + 1, 32, ceBadDestination},
        {"odd destination size", 20, source, 16, destination, 31, ceBadDestinationSize},
        {"destination under 2", 20, source, 16, destination, 1, ceBadDestinationSize},
        {"8-bit: no room", 21, source, 16, destination, 0, ceBadDestinationSize},
        {"8-bit: under 8 bytes", 21, source, 4, destination, 16, ceBadSourceSize},
    };
    for (const SCase& c : expand) {
        auto engine = CEManager::GetCEManager()->GetCE(c.type, &desc);
        ASSERT_TRUE(engine->InitExpand());
        unsigned in = c.sourceSize, out = c.destinationSize;
        EXPECT_FALSE(engine->Expand(c.source, &in, c.destination, &out)) << c.what;
        EXPECT_EQ(engine->GetErrorCode(), c.code) << c.what;
    }
    auto engine = CEManager::GetCEManager()->GetCE(21, &desc);
    unsigned size = 16;
    // A null size pointer is reported as a bad source size instead of being read. InitExpand was
    // not called on this engine, so the argument is judged ahead of any complaint about
    // preparation.
    EXPECT_FALSE(engine->Expand(source, nullptr, destination, &size));
    EXPECT_EQ(engine->GetErrorCode(), ceBadSourceSize);

    // No description: nothing to compress; a planar engine without a plane.
    auto bare = CEManager::GetCEManager()->GetCE(20, nullptr);
    // GetCE accepts a null description; the failure appears only at InitCompress, so its result
    // must be checked as well.
    EXPECT_FALSE(bare->InitCompress());
    EXPECT_EQ(bare->GetErrorCode(), ceNullParameter);
    // An image of 0 x 0 leaves the planar engine no plane to hold, which it reports as ceNoMemory
    // rather than as a bad size.
    CEImageDesc empty = Describe("RGB", 0, 0, 8, 8);
    auto planar = CEManager::GetCEManager()->GetCE(29, &empty);
    EXPECT_FALSE(planar->InitCompress());
    EXPECT_EQ(planar->GetErrorCode(), ceNoMemory);
}

TEST(Engines, RatiosAndTheBaseAnswers) {
    CEImageDesc desc = Describe("MONO", 16, 16, 8, 8);
    auto engine = CEManager::GetCEManager()->GetCE(21, &desc);
    // Before any data has passed through, both ratios are 0.0, so a caller can ask early without a
    // division by zero.
    EXPECT_EQ(engine->GetCompressionRatio(), 0.0);
    EXPECT_EQ(engine->GetExpansionRatio(), 0.0);
    ASSERT_TRUE(engine->InitCompress());
    std::vector<std::uint8_t> flat(256, 9);
    CWords out(512);
    unsigned in = 256, written = 512;
    ASSERT_TRUE(engine->Compress(flat.data(), &in, out.Data(), &written));
    unsigned end = 64;
    // EndCompress writes the tail straight after the bytes Compress produced. The size goes in as
    // room and comes back as bytes written, so the full stream is written + end bytes long.
    ASSERT_TRUE(engine->EndCompress(out.Data() + written, &end));
    EXPECT_DOUBLE_EQ(engine->GetCompressionRatio(), 256.0 / (written + end));

    // The same engine turns from compressing to expanding through InitExpand; no second engine is
    // needed.
    ASSERT_TRUE(engine->InitExpand());
    std::vector<std::uint8_t> back(256);
    unsigned size = written + end, room = 256;
    ASSERT_TRUE(engine->Expand(out.Data(), &size, back.data(), &room));
    EXPECT_EQ(back, flat);
    EXPECT_DOUBLE_EQ(engine->GetExpansionRatio(), 256.0 / (written + end));

    // One level, the image; the region is the description's.
    EXPECT_EQ(engine->GetLevelCount(), 0);
    EXPECT_EQ(engine->GetLevelRows(0), 16);
    // The level is ignored by an engine with a single level: level 3 still answers with the full
    // 16 columns.
    EXPECT_EQ(engine->GetLevelColumns(3), 16);
    // The starting values differ from the expected ones, so an output that GetRegion failed to
    // write would show in the checks on rows, top and flag.
    int rows = 0, columns = 0, top = -1, left = -1;
    bool flag = true;
    EXPECT_TRUE(engine->GetRegion(&rows, &columns, &top, &left, &flag));
    EXPECT_EQ(rows, 16);
    EXPECT_EQ(top, 0);
    EXPECT_FALSE(flag);
    // Progressive expansion is refused by this engine, so callers must test the result of
    // BeginExpand before relying on levels.
    EXPECT_FALSE(engine->BeginExpand(out.Data(), size, 0, 0));
    EXPECT_FALSE(CEManager::GetCEManager()->GetCE(20, nullptr)->GetRegion(&rows, &columns, &top, &left, &flag));
}

} // namespace
