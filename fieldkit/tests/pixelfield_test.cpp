// The pixel-data field against peers: a native frame written by pydicom,
// the same frame marked as JPEG by (3111,1102), and five frames that
// DCMTK's dcmcjpeg compressed, as pydicom splits them. And the blocks that
// the field refuses.
#include "basecraft/guidts.h"
#include "fieldkit/dcmtags.h"
#include "fieldkit/dcmtags_private.h"
#include "fieldkit/littleendian.h"
#include "fieldkit/pixelfield.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NDcm;

namespace {

// Builds small pixel-data blocks by hand, lets CD_OSTREL_PIXELDATA read them and compares the
// frames it yields with fixture files. ImageSet supplies the image attributes that go with a
// block, SBlock pairs a 12-byte slot with its variable area, and FrameBytes turns a frame back
// into plain bytes. A successful Read fills both the field and the data set it is given, so the
// tests look at the two. The fixtures lie under the directory that the macro LV_FIELD_CASES names.
const std::string kPixels = std::string(LV_FIELD_CASES) + "/pixels/";

// The attributes of the fixture's image, with the given Number of Frames (none for 0).
std::unique_ptr<CSet> ImageSet(int frames) {
    // These attributes describe a native frame of 48 * 64 * 1 sample * 1 byte = 3072 bytes, the
    // number that the counts in the tests are built around.
    auto set = std::make_unique<CSet>();
    set->InsertValue(tagSamplesPerPixel, 1);
    set->InsertValue(tagRows, 48);
    set->InsertValue(tagColumns, 64);
    set->InsertValue(tagBitsAllocated, 8);
    set->InsertValue(tagBitsStored, 8);
    set->InsertValue(tagPixelRepresentation, 0);
    if (frames) set->InsertValue(DCM_IMGNUMBEROFFRAMES, frames);
    return set;
}

// (3111,1102) in a private block of its own: the set's second creator, so
// that the element lands at 11xx.
void MarkAsJpeg(CSet* set) {
    CValue text(EVR_LO);
    text.Set(CString(L"1"));
    set->InsertPrivateValue(CTag(0x3111, 0x1001), L"OTHER", text);
    // A failed ASSERT leaves this helper only; the calling test records the failure and runs on.
    ASSERT_EQ(set->InsertPrivateValue(DCM_TAG_3111_1102, L"MARKER", text), DCM_TAG_3111_1102);
}

// The slot holds three 32-bit numbers: the byte flag, the offset into the area (0 here) and the
// count. The count is passed apart from the bytes, so that a case can claim more than the area
// holds.
struct SBlock {
    std::string area;
    unsigned char slot[12] = {};
    SBlock(std::string bytes, bool byteFlag, std::uint32_t count) : area(std::move(bytes)) {
        NFieldKit::PutU32(slot, byteFlag ? 1 : 0);
        NFieldKit::PutU32(slot + 4, 0);
        NFieldKit::PutU32(slot + 8, count);
    }
    // The view is made from a pointer into area, so the block has to stay alive while a field
    // reads through it.
    CDVariableArea View() const { return {area.data(), static_cast<unsigned long>(area.size())}; }
};

std::string FrameBytes(const CPixelData& pixels, int index) {
    // The store stays in a local variable so that its data pointer is still good while the string
    // copies from it.
    const CFileStore store = pixels.GetFrame(index).GetLittleEndianFileStore(true);
    return std::string(reinterpret_cast<const char*>(store.GetData()), store.GetLength());
}

class PixelDataField : public ::testing::Test {
protected:
    // The directory has to be declared before the log: members are built in this order and
    // destroyed in reverse, and the log file lies inside the directory.
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(PixelDataField, OneNativeFrame) {
    const std::string native = NTest::ReadFile(kPixels + "native.bin");
    // Checks the fixture itself first, so that a wrong file is not mistaken for a fault of the
    // field.
    ASSERT_EQ(native.size(), 48u * 64u);
    const SBlock block(native, true, static_cast<std::uint32_t>(native.size()));
    auto set = ImageSet(0);
    CD_OSTREL_PIXELDATA field;
    ASSERT_EQ(field.Read(block.slot, block.View(), set.get(), DCM_PIXELDATA), 1);
    EXPECT_EQ(field.GetKind(), CD_OSTREL_PIXELDATA::kindOneFrame);
    ASSERT_EQ(field.GetPixelData().GetFrameCount(), 1);
    EXPECT_EQ(FrameBytes(field.GetPixelData(), 0), native);
    EXPECT_FALSE(field.GetPixelData().IsCompressed());
    ASSERT_NE(set->GetPixelData(), nullptr);
    EXPECT_EQ(FrameBytes(*set->GetPixelData(), 0), native);
    EXPECT_EQ(field.GetBufferSize(), native.size());

    // Marked by (3111,1102), the frame is JPEG data already.
    auto marked = ImageSet(0);
    // Block and attributes are the same as before; the private element alone changes the kind. The
    // bytes are not examined as JPEG: the native frame comes back unchanged under the JPEG
    // transfer syntax.
    MarkAsJpeg(marked.get());
    CD_OSTREL_PIXELDATA jpeg;
    ASSERT_EQ(jpeg.Read(block.slot, block.View(), marked.get(), DCM_PIXELDATA), 1);
    EXPECT_EQ(jpeg.GetKind(), CD_OSTREL_PIXELDATA::kindOneFrameCompressed);
    EXPECT_EQ(jpeg.GetPixelData().GetTransferSyntax(), uidTSJPEG8BitDefault);
    EXPECT_EQ(FrameBytes(jpeg.GetPixelData(), 0), native);
}

TEST_F(PixelDataField, FiveCompressedFramesInOneStream) {
    const std::string stream = NTest::ReadFile(kPixels + "stream.bin");
    ASSERT_FALSE(stream.empty());
    // Here 0xFFFFFFFF is no length but the mark of a compressed stream.
    const SBlock block(stream, true, 0xFFFFFFFF);
    // The stream is accepted together with a Number of Frames of 5; RefusedBlocks shows that 1 or
    // an absent element is refused.
    auto set = ImageSet(5);
    CD_OSTREL_PIXELDATA field;
    ASSERT_EQ(field.Read(block.slot, block.View(), set.get(), DCM_PIXELDATA), 1);
    EXPECT_EQ(field.GetKind(), CD_OSTREL_PIXELDATA::kindFramesCompressed);
    ASSERT_EQ(field.GetPixelData().GetFrameCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(FrameBytes(field.GetPixelData(), i), NTest::ReadFile(kPixels + "frame" + std::to_string(i) + ".bin"))
            << "frame " << i;
    // The size is that of the stream rounded up to a multiple of 8, so it can exceed the stream's
    // length by up to 7 bytes.
    EXPECT_EQ(field.GetBufferSize(), NFieldKit::Align8(field.GetPixelData().GetStrmLength()));
    ASSERT_NE(set->GetPixelData(), nullptr);
    EXPECT_EQ(set->GetPixelData()->GetFrameCount(), 5);
}

TEST_F(PixelDataField, ACountOf0IsNoPixelData) {
    const SBlock block("", true, 0);
    auto set = ImageSet(0);
    CD_OSTREL_PIXELDATA field;
    ASSERT_EQ(field.Read(block.slot, block.View(), set.get(), DCM_PIXELDATA), 1);
    EXPECT_EQ(field.GetKind(), CD_OSTREL_PIXELDATA::kindNoPixelData);
    EXPECT_TRUE(field.GetPixelData().IsEmpty());
    // The data set receives a pixel-data object without content, which is not the same as the null
    // pointer left by a refused block.
    ASSERT_NE(set->GetPixelData(), nullptr);
    EXPECT_TRUE(set->GetPixelData()->IsEmpty());
    EXPECT_EQ(field.GetBufferSize(), 0u);
}

TEST_F(PixelDataField, RefusedBlocks) {
    const std::string native = NTest::ReadFile(kPixels + "native.bin");
    const std::string stream = NTest::ReadFile(kPixels + "stream.bin");
    // The native area has 3072 bytes. A count of 3073 bytes is one too many; with the byte flag
    // off the count is in 16-bit words, so 1537 means 3074 bytes.
    const struct {
        const char* name;
        SBlock block;
        int frames;
        bool withSet;
    } cases[] = {
        {"without a data set", SBlock(native, true, 3072), 0, false},
        {"a stream for one frame", SBlock(stream, true, 0xFFFFFFFF), 1, true},
        {"a stream without Number of Frames", SBlock(stream, true, 0xFFFFFFFF), 0, true},
        {"bytes past the block", SBlock(native, true, 3073), 0, true},
        {"words past the block", SBlock(native, false, 1537), 0, true},
        {"a stream that is not one", SBlock(native, true, 0xFFFFFFFF), 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The set is made even for the case that passes null, so that the checks after the read
        // can be the same for each case.
        auto set = ImageSet(c.frames);
        CD_OSTREL_PIXELDATA field;
        EXPECT_EQ(field.Read(c.block.slot, c.block.View(), c.withSet ? set.get() : nullptr, DCM_PIXELDATA), 0);
        EXPECT_EQ(field.GetKind(), CD_OSTREL_PIXELDATA::kindUnset);
        EXPECT_EQ(set->GetPixelData(), nullptr);
    }
}

TEST_F(PixelDataField, NeverWrittenAndOnlyForPixelData) {
    auto set = ImageSet(0);
    const std::string native = NTest::ReadFile(kPixels + "native.bin");
    const SBlock block(native, true, 3072);
    CD_OSTREL_PIXELDATA read;
    // This read also puts the pixel data into the set, which the ReadFromDICOM calls further down
    // depend on.
    ASSERT_EQ(read.Read(block.slot, block.View(), set.get(), DCM_PIXELDATA), 1);

    CD_OSTREL_PIXELDATA field;
    int empty = -1;
    // A tag other than pixel data is turned down although Rows is present in the set, and the
    // field stays unset.
    EXPECT_EQ(field.ReadFromDICOM(*set, DCM_Rows, &empty), 0);
    EXPECT_EQ(field.GetKind(), CD_OSTREL_PIXELDATA::kindUnset);
    EXPECT_EQ(field.ReadFromDICOM(*set, DCM_PIXELDATA, &empty), 1);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(field.GetKind(), CD_OSTREL_PIXELDATA::kindOneFrame);
    // A set without pixel data still counts as success, with empty set to 1, and the frame taken
    // before is dropped. The scalar fields return 0 for an absent element instead.
    EXPECT_EQ(field.ReadFromDICOM(CSet(), DCM_PIXELDATA, &empty), 1);
    EXPECT_EQ(empty, 1);
    EXPECT_EQ(field.GetKind(), CD_OSTREL_PIXELDATA::kindNoPixelData);

    unsigned char slot[12];
    // Eight bytes could not hold the 3072 of the frame; they are enough because Write returns 0.
    char variable[8];
    unsigned long offset = 0;
    EXPECT_EQ(read.Write(slot, variable, &offset), 0);
    // Equals is false even for a filled field compared with itself, so it cannot be used to detect
    // unchanged pixel data.
    EXPECT_FALSE(read.Equals(read));
}

} // namespace
