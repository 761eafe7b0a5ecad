// Decoding a part of a baseline JPEG frame: the imaging layer's region
// decode gives exactly the samples of that part of what libjpeg's djpeg
// decodes from the whole stream, whatever the subsampling and wherever the
// part starts; the 8-bit codec writes such a part windowed into 32-bit
// pixels and nothing beside it.
#include "basecraft/guidts.h"
#include "basejfif/basejfif.h"
#include "codec/codecexception.h"
#include "codec/codecpegasus.h"
#include "jfif_test_util.h"
#include "testsupport/pnm.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace basejfif_region_test {

using NJfifTest::Bytes;
using NJfifTest::Store;

const std::string kCases = LV_JPEG_CASES;

struct CFixture {
    std::string name;
    std::string jpeg;
    CCodecMetaData meta;
};

// pydicom's 8-bit baseline frames (4:4:4, 4:2:2, 4:2:0, RGB-coded, 3 x 3)
// and a grey one of our own encoder with a width and height that are no
// multiple of the block size.
std::vector<CFixture> Fixtures() {
    std::vector<CFixture> fixtures;
    for (const std::string& line : NTest::ReadLines(kCases + "/cases.txt")) {
        std::istringstream in(line);
        std::string name, syntax, photo;
        CCodecMetaData meta;
        in >> name >> syntax >> meta.m_size.cy >> meta.m_size.cx >> meta.m_nBitsAllocated >> meta.m_nBitsStored >>
            meta.m_nHighBit >> meta.m_bSigned >> meta.m_nSamplesPerPixel >> photo;
        // Frames of RGB coded without the markers that say so, which djpeg
        // reads as YCbCr, are left out; "+eb+cr" is RGB coded with them.
        if (syntax != "1.2.840.10008.1.2.4.50" || name.rfind("SC_jpeg_no_color_transform", 0) == 0) continue;
        meta.m_ePhotoInterp = PhotoInterpFromString(CString::FromUtf8(photo));
        fixtures.push_back({name, NTest::ReadFile(kCases + "/" + name + ".jpg"), meta});
    }
    const CCodecMetaData grey = NJfifTest::Grey(8, 8, 77, 45);
    std::string samples(77 * 45, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<char>((i % 77) * 3 + (i / 77) * 2 + (i * 7919 % 23));
    const auto codec = CCodec::CreateInstanceX(NDcm::uidTSJPEG8BitDefault);
    fixtures.push_back({"grey", Bytes(codec->EncodeX(Store(samples), grey, CPixelPadding(), L"90")), grey});
    return fixtures;
}

// Parts of an image of the size: the whole, corners, one-pixel strips,
// starts on and off the block grid, odd sizes. Parts that do not fit a
// small image are left out.
std::vector<CRect> Regions(CSize s) {
    const CRect all(0, 0, s.cx, s.cy);
    const CRect candidates[] = {
        all,
        CRect(0, 0, 1, 1),
        CRect(s.cx - 1, s.cy - 1, s.cx, s.cy),
        CRect(17, 9, 18, s.cy),
        CRect(0, s.cy - 1, s.cx, s.cy),
        CRect(7, 15, s.cx - 3, 28),
        CRect(16, 16, 32, 32),
        CRect(s.cx - 5, 3, s.cx, 10),
        CRect(1, 1, 2, s.cy - 1),
        CRect(33, s.cy - 10, 34, s.cy - 9),
    };
    std::vector<CRect> regions;
    for (const CRect& r : candidates) {
        CRect fit;
        if (fit.IntersectRect(r, all) && fit == r) regions.push_back(r);
    }
    return regions;
}

TEST(JfifRegion, PartsOfAFrameEqualThatPartOfDjpegsWholeDecode) {
    ASSERT_EQ(NTest::Run("command -v djpeg >/dev/null"), 0) << "libjpeg's djpeg is needed";
    NTest::CTempDir dir;
    const auto codec = CCodec::CreateInstanceX(NDcm::uidTSJPEG8BitDefault);
    int parts = 0;
    for (const CFixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        NTest::WriteFile(dir / "in.jpg", f.jpeg);
        std::string out;
        ASSERT_EQ(NTest::Run("djpeg -pnm -outfile '" + dir / "out.pnm" + "' '" + dir / "in.jpg" + "' 2>&1", &out), 0)
            << out;
        const std::string whole = NTest::PnmSamples(dir / "out.pnm");
        const int spp = f.meta.m_nSamplesPerPixel;
        const CSize size = f.meta.m_size;
        ASSERT_EQ(whole.size(), static_cast<std::size_t>(size.cx * size.cy * spp));
        const auto djpeg = [&](int x, int y, int k) {
            return static_cast<unsigned char>(whole[(static_cast<std::size_t>(y) * size.cx + x) * spp + k]);
        };
        for (const CRect& r : Regions(size)) {
            SCOPED_TRACE(::testing::Message() << r.left << "," << r.top << " " << r.Width() << "x" << r.Height());
            ++parts;
            // The layer's samples of the part, packed.
            CFileStore plain = CFileStore::CreateMemory(static_cast<UINT>(r.Width() * r.Height() * spp));
            CCodecPegasus pic(NImaging::OP_JPEG_EXPAND, 0, 0);
            pic.SetJpegLossyDecompression(f.meta);
            pic.SetJpegLossyRegion(r);
            pic.CallPegasusX(&plain, Store(f.jpeg), codec.get());
            ASSERT_EQ(pic.GetDstLength(), plain.GetLength());
            int wrong = 0;
            for (int y = 0; y < r.Height(); ++y)
                for (int x = 0; x < r.Width(); ++x)
                    for (int k = 0; k < spp; ++k)
                        wrong += plain.GetData()[(y * r.Width() + x) * spp + k] != djpeg(r.left + x, r.top + y, k);
            EXPECT_EQ(wrong, 0);

            // The codec's 32-bit pixels B, G, R, 0 through a window that
            // keeps every value within one, in a buffer two pixels wider
            // and one row higher than the part, whose margin stays as it was.
            const int stride = (r.Width() + 2) * 4;
            std::vector<BYTE> pixels(static_cast<std::size_t>(stride) * (r.Height() + 1), 0xAB);
            ASSERT_TRUE(codec->DecodeToRegion(Store(f.jpeg), f.meta, pixels.data() + 4, stride, r, 128, 256));
            int worst = 0, margin = 0;
            for (int y = 0; y <= r.Height(); ++y)
                for (int x = -1; x <= r.Width(); ++x) {
                    const BYTE* p = pixels.data() + y * stride + (x + 1) * 4;
                    if (y == r.Height() || x < 0 || x == r.Width()) {
                        margin += std::count(p, p + 4, BYTE(0xAB)) != 4;
                        continue;
                    }
                    margin += p[3] != 0;
                    for (int k = 0; k < 3; ++k)
                        worst = std::max(worst, std::abs(int(p[2 - k]) - int(djpeg(r.left + x, r.top + y, spp == 3 ? k : 0))));
                }
            EXPECT_LE(worst, 1);
            EXPECT_EQ(margin, 0);
        }
    }
    EXPECT_GT(parts, 60);
}

// A part outside the frame, or of a 12-bit stream, is refused by the layer
// without writing; the codec answers false for a part outside the image.
TEST(JfifRegion, PartsOutsideTheFrameAndTwelveBitStreamsAreRefused) {
    const auto codec8 = CCodec::CreateInstanceX(NDcm::uidTSJPEG8BitDefault);
    const CFixture f = Fixtures().back();
    const std::string twelve = NTest::ReadFile(kCases + "/JPGExtended.jpg");
    struct CCase {
        const char* name;
        const std::string& jpeg;
        CCodecMetaData meta;
        CRect region;
    } const cases[] = {
        {"right of the frame", f.jpeg, f.meta, CRect(70, 0, 78, 4)},
        {"below the frame", f.jpeg, f.meta, CRect(0, 40, 4, 46)},
        {"empty", f.jpeg, f.meta, CRect(3, 3, 3, 9)},
        {"12-bit", twelve, NJfifTest::Grey(16, 12, 256, 1024), CRect(0, 0, 8, 8)},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFileStore plain = CFileStore::CreateMemory(4096);
        std::memset(plain.GetData(), 0xAB, plain.GetLength());
        CCodecPegasus pic(NImaging::OP_JPEG_EXPAND, 0, 0);
        pic.SetJpegLossyDecompression(c.meta);
        pic.SetJpegLossyRegion(c.region);
        EXPECT_THROW(pic.CallPegasusX(&plain, Store(c.jpeg), codec8.get()), CCodecException);
        EXPECT_EQ(std::count(plain.GetData(), plain.GetData() + plain.GetLength(), BYTE(0xAB)), 4096);
    }
    BYTE pixel[4 * 16] = {};
    EXPECT_FALSE(codec8->DecodeToRegion(Store(f.jpeg), f.meta, pixel, 16, CRect(76, 0, 78, 1), 128, 256));
}

} // namespace basejfif_region_test
