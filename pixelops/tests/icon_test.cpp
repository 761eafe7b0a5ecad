// Icon images: their sizes from the displayed aspect, the palette indices
// of colours and the palette itself, grey icons of colour images when
// asked, and no icon at all for an image that cannot be drawn.
#include "pixelops/pixelops.h"

#include "basecraft/guidts.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/palettecolorlut.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "testsupport/logcapture.h"

#include "opsfixture.h"
#include "pixeltest.h"

#include <gtest/gtest.h>

namespace {

// Builds colour and grey images in memory, asks for their icons and wraps each returned set as an
// image, so that its description, pixels and palette can be read through the ordinary image
// interface. The colour images start as a one-pixel grey image whose description and pixels are
// then replaced. The tests cover the icon's size, its colour indices with their palette, and the
// refusal of unusable pixel data.
std::unique_ptr<CDImage> RgbImage(const std::vector<BYTE>& rgb, int columns) {
    auto image = NTest::GreyImage({0}, 8);
    CDMetaPixelData meta;
    meta.m_ePhotoInterp = PI_RGB;
    meta.m_size = CSize(columns, static_cast<int>(rgb.size()) / 3 / columns);
    meta.m_nSamplesPerPixel = 3;
    meta.m_nBitsAllocated = meta.m_nBitsStored = 8;
    meta.m_nHighBit = 7;
    CFileStore store = CFileStore::CreateMemory(static_cast<UINT>(rgb.size()));
    std::copy(rgb.begin(), rgb.end(), store.GetData());
    image->SetEncodedPixelData(meta, store, NDcm::uidTSExplicitLittleEndian);
    return image;
}

// The icon as an image of its own.
std::unique_ptr<CDImage> AsImage(std::unique_ptr<NDcm::CSet> icon) {
    // The icon's set gets a class and an instance UID so that it can stand as an image; the class
    // is Secondary Capture.
    icon->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.7"));
    icon->InsertValue(NDcm::tagSOPInstanceUID, CString(L"1.2.3.4.6"));
    return std::make_unique<CDImage>(std::move(icon));
}

// The requested height of 0 leaves the height to the aspect. 512 x 256 gives 64 * 256 / 512 = 32,
// and a tall image has its height limited to 64 instead. 1000 x 10 would give 0.64 but is expected
// at 4, and 30 x 20 gives 42.67, expected as 42.
TEST(IconImage, SizeFollowsTheDisplayedAspect) {
    struct CCase {
        int columns, rows;
        CSize icon;
    } const cases[] = {{512, 512, CSize(64, 64)}, {512, 256, CSize(64, 32)}, {256, 512, CSize(32, 64)},
                       {1000, 10, CSize(64, 4)}, {30, 20, CSize(64, 42)}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.columns);
        std::vector<int> samples(static_cast<std::size_t>(c.columns * c.rows));
        // Wrapped at 4096 so that each sample fits in the 12 stored bits.
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int>(i % 4096);
        auto image = NTest::GreyImage(samples, 12, false, PI_MONOCHROME2, nullptr, c.columns);
        auto icon = AsImage(NPixelOps::CreateIconImageSet(image.get(), CSize(64, 0)));
        ASSERT_TRUE(icon);
        const CDMetaPixelData& meta = icon->GetEncodedMetaPixelData();
        EXPECT_EQ(meta.m_size, c.icon);
        EXPECT_EQ(meta.m_ePhotoInterp, PI_MONOCHROME2);
        EXPECT_EQ(meta.m_nBitsAllocated, 8);
        EXPECT_EQ(meta.m_nBitsStored, 8);
        EXPECT_EQ(meta.m_nHighBit, 7);
        // One byte for each pixel, without row padding: 64 x 42 takes 2688 bytes.
        EXPECT_EQ(icon->GetEncodedPixelData(0).GetLength(), static_cast<UINT>(c.icon.cx * c.icon.cy));
    }
}

TEST(IconImage, ColoursBecomeIndicesOfTheCubeAndGreyRamp) {
    // Red, white, a near grey, black, pure blue, dark green: each pixel 2 x 2
    // in a 12 x 2 image drawn at that size.
    const BYTE colours[][3] = {{255, 0, 0}, {255, 255, 255}, {200, 190, 195}, {0, 0, 0}, {0, 0, 255}, {0, 100, 0}};
    // Cube indices are red + 6 * green + 36 * blue with levels 0 to 5: pure blue is 5 * 36 = 180,
    // and green 100 falls in level 2, giving 12. Greys use the ramp from 216 on, in steps of 6.4:
    // the near grey lands 30 steps up, at 246, and black takes 216 although cube entry 0 is black
    // too.
    const int expected[] = {5, 255, 246, 216, 180, 12};
    std::vector<BYTE> rgb;
    for (int row = 0; row < 2; ++row)
        for (const auto& c : colours)
            for (int twice = 0; twice < 2; ++twice) rgb.insert(rgb.end(), c, c + 3);
    auto image = RgbImage(rgb, 12);
    // The identity window: the display shows the stored colours.
    image->InsertValue(NDcm::CTag(0x0028, 0x1050), 128.0);
    image->InsertValue(NDcm::CTag(0x0028, 0x1051), 256.0);
    auto icon = AsImage(NPixelOps::CreateIconImageSet(image.get(), CSize(12, 2), true, false));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->GetEncodedMetaPixelData().m_ePhotoInterp, PI_PALETTE_COLOR);
    const CFileStore pixels = icon->GetEncodedPixelData(0);
    ASSERT_EQ(pixels.GetLength(), 24u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // The upper left and lower right pixel of each 2 x 2 block are checked: for white, bytes 2
        // and 15.
        EXPECT_EQ(pixels.GetData()[2 * i], expected[i]);
        EXPECT_EQ(pixels.GetData()[12 + 2 * i + 1], expected[i]);
    }
    CDPaletteColorLUT palette;
    ASSERT_TRUE(palette.ReadFrom(icon.get()));
    ASSERT_EQ(palette.GetSize(), 256);
    // Cube levels are multiples of 256 / 6 cut to whole numbers, so level 1 is 42 and level 5 is
    // 213. The cube's brightest entry, 215, is therefore not white, and the ramp ends at 249.
    struct CEntry {
        int index;
        BYTE r, g, b;
    } const entries[] = {{0, 0, 0, 0},       {5, 213, 0, 0},      {6, 0, 42, 0},         {36, 0, 0, 42},
                         {215, 213, 213, 213}, {216, 0, 0, 0},    {217, 6, 6, 6},        {255, 249, 249, 249}};
    for (const CEntry& e : entries) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(palette.GetEntry(e.index).red, e.r);
        EXPECT_EQ(palette.GetEntry(e.index).green, e.g);
        EXPECT_EQ(palette.GetEntry(e.index).blue, e.b);
    }

    auto grey = AsImage(NPixelOps::CreateIconImageSet(image.get(), CSize(12, 2), true, true));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->GetEncodedMetaPixelData().m_ePhotoInterp, PI_MONOCHROME2);
    // A grey icon must not carry a red palette descriptor.
    EXPECT_FALSE(grey->FindValue(NDcm::CTag(0x0028, 0x1101)));
    EXPECT_EQ(grey->GetEncodedPixelData(0).GetData()[2], 255);  // white stays white
}

TEST(IconImage, AnImageThatCannotBeDrawnHasNoIcon) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log");
    // Pixel data far shorter than the description.
    auto image = NTest::GreyImage({1, 2, 3, 4}, 12, false, PI_MONOCHROME2, nullptr, 2);
    CDMetaPixelData meta = image->GetEncodedMetaPixelData();
    // The description now claims 4096 samples while the store below holds 8 bytes, so drawing has
    // to fail and no set is returned.
    meta.m_size = CSize(64, 64);
    image->SetEncodedPixelData(meta, CFileStore::CreateMemory(8), NDcm::uidTSExplicitLittleEndian);
    EXPECT_FALSE(NPixelOps::CreateIconImageSet(image.get(), CSize(32, 32)));
    EXPECT_EQ(log.Logged(10737).size(), 1u);
}

} // namespace
