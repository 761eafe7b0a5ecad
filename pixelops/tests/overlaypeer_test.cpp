// Overlay planes that dcmodify adds to a file, burnt into its pixels where
// pydicom's overlay_array is set; planes of another size skipped.
#include "pixelops/pixelops.h"

#include "modelcore/image.h"
#include "testsupport/logcapture.h"

#include "opsfixture.h"

#include <gtest/gtest.h>

namespace {

// The fixture "overlay" (24 columns, 32 rows) with a plane in group 6000
// of the given size: a diagonal and a block, bits packed in rows.
std::string WithOverlay(const NTest::CTempDir& dir, int rows, int columns) {
    // Work on a copy: the fixture folder is shared by the whole test program, and dcmodify changes
    // its file in place, here without a backup.
    const std::string path = dir / "withoverlay.dcm";
    EXPECT_EQ(NTest::Run("cp '" + NOpsTest::Fixture("overlay") + "' '" + path + "'"), 0);
    // Rounded up to whole 16-bit words, as overlay data are stored in words: 32 x 24 needs (768 +
    // 15) / 16 * 2 = 96 bytes.
    std::string bits(static_cast<std::size_t>((rows * columns + 15) / 16 * 2), '\0');
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (r == c || (r >= 3 && r < 9 && c >= 10 && c < 20)) {
                const int i = r * columns + c;
                // The lowest bit comes first and rows follow each other without padding. With 24
                // columns, row 1 column 1 is bit 25, which is bit 1 of byte 3.
                bits[static_cast<std::size_t>(i / 8)] = static_cast<char>(bits[static_cast<std::size_t>(i / 8)] | 1 << (i % 8));
            }
    NTest::WriteFile(dir / "bits", bits);
    const std::string command = "dcmodify -nb -i '(6000,0010)=" + std::to_string(rows) + "' -i '(6000,0011)=" +
                                std::to_string(columns) +
                                "' -i '(6000,0040)=G' -i '(6000,0050)=1\\1' -i '(6000,0100)=1' -i '(6000,0102)=0' "
                                "-if '(6000,3000)=" + dir / "bits" + "' '" + path + "'";
    EXPECT_EQ(NTest::Run(command + " 2>&1"), 0) << command;
    return path;
}

TEST(OverlayPeer, BurnsTheLargestValueWherePydicomSeesTheOverlay) {
    NTest::CTempDir dir;
    const std::string original = WithOverlay(dir, 32, 24);
    auto image = NOpsTest::Load(original);
    ASSERT_TRUE(image->HasOverlays());
    // With the last argument true the planes are gone after burning; the test below passes false
    // and still finds them.
    ASSERT_TRUE(NPixelOps::Burn60xxOverlay(image.get(), image.get(), true));
    EXPECT_FALSE(image->HasOverlays());
    const std::string burnt = dir / "burnt.dcm";
    ASSERT_TRUE(NOpsTest::Save(image.get(), burnt));
    std::string said;
    // 4095 is the largest value of 12 bits, which the peer expects under the overlay.
    EXPECT_EQ(NOpsTest::Peer("overlay '" + original + "' '" + burnt + "' 4095", &said), 0) << said;
    EXPECT_NE(said.find("overlay left False"), std::string::npos) << said;
}

TEST(OverlayPeer, PlanesOfAnotherSizeOrAnotherImageAreLeftOut) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log");
    // The plane has 16 rows, the image 32.
    auto image = NOpsTest::Load(WithOverlay(dir, 16, 24));
    auto other = NOpsTest::Load(NOpsTest::Fixture("overlay"));
    const std::string before = NOpsTest::PixelBytes(*image);
    EXPECT_FALSE(NPixelOps::Burn60xxOverlay(other.get(), image.get(), false));
    // Skipping a plane is not a failure: the call succeeds, logs one message and leaves the pixels
    // as they were.
    ASSERT_TRUE(NPixelOps::Burn60xxOverlay(image.get(), image.get(), false));
    EXPECT_EQ(log.Logged(10731).size(), 1u);
    EXPECT_TRUE(image->HasOverlays());
    EXPECT_EQ(NOpsTest::PixelBytes(*image), before);
}

} // namespace
