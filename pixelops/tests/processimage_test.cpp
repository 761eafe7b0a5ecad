// The frame loop of the pixel operations: one frame or all, in place, the
// destination left alone by every failure (a description made invalid, an
// exception inside a frame, a raw buffer missing); crops and resizes with
// their spacings; a turn of an image placed only by Patient Orientation.
#include "pixelops/geometryops.h"
#include "pixelops/pixelops.h"
#include "pixelops/rotateimage.h"

#include "basecraft/guidts.h"
#include "modelcore/metapixeldata.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "testsupport/logcapture.h"

#include "opsfixture.h"
#include "pixeltest.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>

namespace {

// Runs crops, resizes and turns through the shared frame loop on synthetic images whose samples
// encode their own frame and position, so each expected value can be worked out by hand. Most
// cases use one image as source and destination, which makes the loop read its input before
// replacing it. Failures at different stages have to leave that image as it was, and the later
// tests check the spacings and orientation codes that go with the pixels.
constexpr NDcm::CTag tagPixelSpacing{0x0028, 0x0030};
constexpr NDcm::CTag tagPatientOrientation{0x0020, 0x0020};
constexpr NDcm::CTag tagImageOrientation{0x0020, 0x0037};

// frames x rows x columns 16-bit samples, sample value frame * 1000 + index.
std::unique_ptr<CDImage> Frames(int frames, int columns, int rows) {
    // The zero samples only serve to obtain a valid 12-bit description; the real frames replace
    // them below.
    auto image = NTest::GreyImage(std::vector<int>(static_cast<std::size_t>(columns * rows)), 12, false,
                                  PI_MONOCHROME2, nullptr, columns);
    CDMetaPixelData meta = image->GetEncodedMetaPixelData();
    RG<CFileStore> stores;
    for (int f = 0; f < frames; ++f) {
        CFileStore store = CFileStore::CreateMemory(static_cast<UINT>(columns * rows * 2));
        auto* samples = reinterpret_cast<std::uint16_t*>(store.GetData());
        // Frame and index can be read back from a value as long as a frame has fewer than 1000
        // samples. The largest image here, 5 frames of 24, ends at 4023 and so stays within 12
        // bits.
        for (int i = 0; i < columns * rows; ++i) samples[i] = static_cast<std::uint16_t>(f * 1000 + i);
        stores.Add(store);
    }
    image->SetEncodedPixelData(meta, stores, NDcm::uidTSExplicitLittleEndian);
    return image;
}

int Sample(const CDImage& image, int frame, int index) {
    // Keep the store in a local while its bytes are read. The caller must pass an image with
    // 16-bit samples held in memory.
    const CFileStore store = image.GetEncodedPixelData(frame);
    return reinterpret_cast<const std::uint16_t*>(store.GetData())[index];
}

TEST(ProcessImage, OneFrameOrAllFramesInPlace) {
    auto source = Frames(5, 6, 4);
    auto target = Frames(1, 2, 2);
    CExtractImage whole(CRect(0, 0, 6, 4));
    // The frame argument counts from 0, so 1 picks the second frame, whose samples start at 1000.
    // The target's former 2 x 2 size must not matter.
    ASSERT_TRUE(whole.Process(target.get(), source.get(), 1));
    EXPECT_EQ(target->GetFrameCount(), 1);
    EXPECT_EQ(target->GetSize(), CSize(6, 4));
    EXPECT_EQ(Sample(*target, 0, 0), 1000);
    EXPECT_EQ(Sample(*target, 0, 23), 1023);

    // Right and bottom are exclusive: columns 1 to 3 and rows 2 to 3 remain. The first sample kept
    // is 2 * 6 + 1 = 13 and the last is 3 * 6 + 3 = 21, in all five frames.
    CExtractImage crop(CRect(1, 2, 4, 4));
    ASSERT_TRUE(crop.Process(source.get(), source.get()));
    EXPECT_EQ(source->GetFrameCount(), 5);
    EXPECT_EQ(source->GetSize(), CSize(3, 2));
    for (int f = 0; f < 5; ++f) {
        EXPECT_EQ(Sample(*source, f, 0), f * 1000 + 2 * 6 + 1);
        EXPECT_EQ(Sample(*source, f, 5), f * 1000 + 3 * 6 + 3);
    }
}

// Stands for an operation that breaks inside a frame; the loop has to turn the exception into a
// false result.
class CThrowingOp : public CProcessImage {
public:
    CThrowingOp() : CProcessImage(true) {}
    bool ProcessFrame(const CCodecMetaData&, void*, const CCodecMetaData&, const void*) override {
        throw std::runtime_error("broken frame");
    }
    ref_ptr<CDOverlay> ProcessOverlay(ref_ptr<CDOverlay>) override { return nullptr; }
};

TEST(ProcessImage, FailuresLeaveTheDestinationAlone) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log");
    auto image = Frames(2, 6, 4);
    const std::string before = NOpsTest::PixelBytes(*image);
    // The right edge 7 lies beyond the 6 columns, so the crop is refused with its own message and
    // no frame error: the next check finds only the one from the throwing operation.
    CExtractImage outside(CRect(2, 2, 7, 4));
    EXPECT_FALSE(outside.Process(image.get(), image.get()));
    EXPECT_EQ(log.Logged(10750).size(), 1u);
    CThrowingOp throwing;
    EXPECT_FALSE(throwing.Process(image.get(), image.get()));
    // Comparing the whole list shows that the loop stops at the first broken frame, although the
    // image has two.
    EXPECT_EQ(log.Logged(10753), std::vector<std::string>{"error processing frame #1"});
    CExtractImage crop(CRect(0, 0, 2, 2));
    EXPECT_FALSE(crop.Process(image.get(), nullptr, image->GetNormalizedMetaPixelData()));
    EXPECT_EQ(log.Logged(10745).size(), 1u);
    // Checked once after all three failures, since each of them used the same image as
    // destination.
    EXPECT_EQ(NOpsTest::PixelBytes(*image), before);
    EXPECT_EQ(image->GetSize(), CSize(6, 4));
}

TEST(ProcessImage, RawBufferGivesOneFrame) {
    auto image = Frames(3, 2, 2);
    CDMetaPixelData meta = image->GetNormalizedMetaPixelData();
    // The description belongs to the raw buffer and not to the destination: four samples in one
    // row, while the image is 2 x 2.
    meta.m_size = CSize(4, 1);
    const std::uint16_t samples[] = {7, 8, 9, 10};
    CExtractImage crop(CRect(1, 0, 3, 1));
    ASSERT_TRUE(crop.Process(image.get(), samples, meta));
    EXPECT_EQ(image->GetFrameCount(), 1);
    EXPECT_EQ(image->GetSize(), CSize(2, 1));
    EXPECT_EQ(Sample(*image, 0, 0), 8);
    EXPECT_EQ(Sample(*image, 0, 1), 9);
}

TEST(ResizeImage, ReplicatesPixelsAndScalesSpacings) {
    // From 8 x 8 to 4 x 2 each step covers 2 columns and 4 rows: the second row starts at 4 * 8 =
    // 32 and the last sample is 32 + 6 = 38. Pixel Spacing lists the row distance first, so 0.4
    // grows by 4 and 0.3 by 2. Doubling the columns halves only the second value.
    struct CCase {
        CSize to;
        int sample[4];  // at (0,0), (1,0), (0,1), (last, last)
        double spacing[2];
    } const cases[] = {
        {CSize(4, 2), {0, 2, 32, 32 + 6}, {0.4 * 4, 0.3 * 2}},    // every second column, fourth row
        {CSize(16, 8), {0, 0, 8, 63}, {0.4, 0.3 / 2}},            // each column twice
    };
    for (const CCase& c : cases) {
        auto image = Frames(1, 8, 8);
        image->InsertValue(tagPixelSpacing, RG<double>{0.4, 0.3});
        ASSERT_TRUE(NPixelOps::ResizeImage(image.get(), image.get(), c.to));
        ASSERT_EQ(image->GetSize(), c.to);
        EXPECT_EQ(Sample(*image, 0, 0), c.sample[0]);
        EXPECT_EQ(Sample(*image, 0, 1), c.sample[1]);
        // The index equal to the new width is the first sample of the second row.
        EXPECT_EQ(Sample(*image, 0, c.to.cx), c.sample[2]);
        EXPECT_EQ(Sample(*image, 0, c.to.cx * c.to.cy - 1), c.sample[3]);
        RG<double> spacing;
        ASSERT_TRUE(image->GetValue(tagPixelSpacing, &spacing));
        EXPECT_DOUBLE_EQ(spacing[0], c.spacing[0]);
        EXPECT_DOUBLE_EQ(spacing[1], c.spacing[1]);
    }
}

TEST(RotateImage, WithoutPositionPatientOrientationTurns) {
    // The codes name the directions along a row and down a column, starting from L\F. After one
    // clockwise turn a row runs against the old columns, H, and a column along the old rows, L.
    // The mirror comes after the turn and reverses only the row code, so H\L becomes F\L.
    struct CCase {
        int turns;
        bool mirror;
        const wchar_t* codes;
    } const cases[] = {{1, false, L"H\\L"}, {2, false, L"R\\H"}, {3, false, L"F\\R"},
                       {0, true, L"R\\F"},  {1, true, L"F\\L"}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.turns);
        auto image = Frames(1, 3, 2);
        image->InsertValue(tagPatientOrientation, CString(L"L\\F"));
        image->InsertValue(tagPixelSpacing, RG<double>{0.5, 0.25});
        CRotateImage rotate(c.turns, c.mirror, image.get());
        ASSERT_TRUE(rotate.Process(image.get(), image.get()));
        EXPECT_EQ(image->GetString(tagPatientOrientation), CString(c.codes));
        // Without a position to start from, no orientation vectors may be made up.
        EXPECT_FALSE(image->FindValue(tagImageOrientation));
        RG<double> spacing;
        ASSERT_TRUE(image->GetValue(tagPixelSpacing, &spacing));
        // An odd number of turns swaps the row and column spacing; a half turn or a mirror keeps
        // them.
        EXPECT_DOUBLE_EQ(spacing[0], c.turns % 2 ? 0.25 : 0.5);
    }
}

} // namespace
