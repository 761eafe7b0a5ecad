// JPEG files taken as data sets and read as images decode to the pixels
// that libjpeg's djpeg decodes from the same files: the interpretation the
// file's markers call for undoes the colour transform the encoder applied,
// and no other.
#include "modeltest.h"

#include "basecraft/filestore.h"
#include "tagstream/dcmutils.h"
#include "testsupport/pnm.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// A binary portable anymap of a picture with smooth runs and sharp edges.
void WritePnm(const std::string& path, int samples, int width, int height) {
    std::ofstream out(path, std::ios::binary);
    out << (samples == 3 ? "P6\n" : "P5\n") << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int s = 0; s < samples; ++s) {
                const bool square = x > width / 4 && x < width / 2 && y > height / 4 && y < height / 2;
                out.put(static_cast<char>(square ? 40 + 90 * s : (x * (s + 1) + y * (3 - s)) * 2 % 256));
            }
}

using NTest::PnmSamples;

TEST(JpegFileImage, CjpegFilesDecodeToDjpegsPixels) {
    const struct {
        const char* options;
        int samples;
        const char* photometric;
    } cases[] = {
        {"-rgb", 3, "RGB"},
        {"-sample 1x1", 3, "YBR_FULL"},
        {"", 3, "YBR_FULL_422"},
        {"", 1, "MONOCHROME2"},
    };
    NTest::CTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " of " + std::to_string(c.samples));
        const std::string pnm = dir / "in.pnm", jpeg = dir / "in.jpg", reference = dir / "djpeg.pnm";
        WritePnm(pnm, c.samples, 98, 66);
        std::string out;
        ASSERT_EQ(NTest::Run(std::string("cjpeg ") + c.options + " -outfile '" + jpeg + "' '" + pnm + "' 2>&1", &out),
                  0)
            << out;
        ASSERT_EQ(NTest::Run("djpeg -outfile '" + reference + "' '" + jpeg + "' 2>&1", &out), 0) << out;

        std::unique_ptr<NDcm::CSet> set = NDcmUtils::ReadPixelDataFromJpegFile(CString::FromUtf8(jpeg));
        ASSERT_TRUE(set);
        EXPECT_EQ(set->GetString(NDcm::CTag(0x0028, 0x0004)).ToUtf8(), c.photometric);
        set->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.7"));
        set->InsertValue(NDcm::tagSOPInstanceUID, CString(L"2.25.120"));
        CDImage image(std::move(set));
        CFileStore pixels;
        ASSERT_TRUE(image.GetDecodedPixelData(&pixels, 0));
        const std::string expected = PnmSamples(reference);
        ASSERT_EQ(pixels.GetLength(), expected.size());
        int worst = 0;
        for (std::size_t i = 0; i < expected.size(); ++i)
            worst = std::max(worst, std::abs(int(pixels.GetData()[i]) - int(static_cast<unsigned char>(expected[i]))));
        EXPECT_EQ(worst, 0);
    }
}

} // namespace
