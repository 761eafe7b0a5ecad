// 12-bit colour in the extended JPEG syntax against DCMTK: what dcmcjpeg
// makes of a 12-bit RGB image decodes here as dcmdjpeg decodes it, and what
// we make of it is a 12-bit stream that dcmdjpeg decodes as we do, as close
// to the source as DCMTK's own coding at the same quality, and that adds no
// dciodvfy error to it. Descriptions whose
// samples the coder cannot hold are refused, never coded as something else.
#include "basecraft/filestore.h"
#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "codec/codecexception.h"
#include "jfif_test_util.h"
#include "testsupport/dciodvfy.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

// Named: the unity build joins the tests' anonymous namespaces.
namespace basejfif_colour12_test {

using NJfifTest::Bytes;
using NJfifTest::MaxDifference;
using NJfifTest::Store;

const std::string kPython = "/usr/bin/python3 ";
const std::string kColour12 = kPython + "'" + LV_JPEG_COLOUR12 + "'";
const std::string kHelper = kPython + "'" + LV_JPEG_HELPER + "'";
constexpr int kWidth = 100;
constexpr int kHeight = 60;

CCodecMetaData Colour12(EPhotoInterp photometric) {
    return NCodecTest::Describe(photometric, 3, 16, 12, 11, kWidth, kHeight);
}

void RunOrFail(const std::string& command) {
    std::string output;
    ASSERT_EQ(NTest::Run(command + " 2>&1", &output), 0) << command << "\n" << output;
}

// The native pixels of a DICOM file as pydicom reads them, colour by pixel.
std::string Pixels(const std::string& path) {
    std::string output;
    EXPECT_EQ(NTest::Run(kHelper + " pixels '" + path + "' '" + path + ".raw' 2>&1", &output), 0) << output;
    return NTest::ReadFile(path + ".raw");
}

// The mean absolute difference of two strings of 16-bit samples.
double MeanDifference(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.size() < 2) return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i + 1 < a.size(); i += 2) {
        const int x = static_cast<unsigned char>(a[i]) | static_cast<unsigned char>(a[i + 1]) << 8;
        const int y = static_cast<unsigned char>(b[i]) | static_cast<unsigned char>(b[i + 1]) << 8;
        sum += std::abs(x - y);
    }
    return sum / static_cast<double>(a.size() / 2);
}

// The marker and precision of a stream's frame header; 0, 0 without one.
std::pair<int, int> FrameOf(const std::string& jpeg) {
    for (std::size_t pos = 2; pos + 4 < jpeg.size() && static_cast<unsigned char>(jpeg[pos]) == 0xFF;) {
        const int marker = static_cast<unsigned char>(jpeg[pos + 1]);
        if (marker >= 0xC0 && marker <= 0xC3) return {marker, static_cast<unsigned char>(jpeg[pos + 4])};
        pos += 2 + (static_cast<unsigned char>(jpeg[pos + 2]) << 8 | static_cast<unsigned char>(jpeg[pos + 3]));
    }
    return {0, 0};
}

std::set<std::string> IodErrors(const std::string& path) { return NTest::DciodvfyErrorSet(path); }

class JfifColour12 : public ::testing::Test {
protected:
    void SetUp() override {
        RunOrFail(kColour12 + " source '" + m_source + "' " + std::to_string(kWidth) + " " + std::to_string(kHeight));
        m_plain = Pixels(m_source);
        ASSERT_EQ(m_plain.size(), std::size_t(kWidth * kHeight * 3 * 2));
    }

    NTest::CTempDir m_dir;
    const std::string m_source = m_dir / "source.dcm";
    std::string m_plain;
    const std::unique_ptr<CCodec> m_codec = CCodec::CreateInstanceX(NDcm::uidTSJPEG12BitDefault);
};

TEST_F(JfifColour12, DcmcjpegsStreamsDecodeAsInDcmdjpeg) {
    const struct {
        const char* options;
        EPhotoInterp photometric;
    } cases[] = {
        {"+ee", PI_YBR_FULL_422},
        {"+ee +s4", PI_YBR_FULL},
        {"+ee +cr", PI_RGB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string encoded = m_dir / "dcmcjpeg.dcm", decoded = m_dir / "dcmdjpeg.dcm",
                          frame = m_dir / "frame.jpg";
        RunOrFail(std::string("dcmcjpeg ") + c.options + " '" + m_source + "' '" + encoded + "'");
        RunOrFail(kColour12 + " frame '" + encoded + "' '" + frame + "'");
        RunOrFail("dcmdjpeg '" + encoded + "' '" + decoded + "'");
        const std::string stream = NTest::ReadFile(frame);
        EXPECT_EQ(FrameOf(stream), std::make_pair(0xC1, 12));

        const CCodecMetaData meta = Colour12(c.photometric);
        EXPECT_TRUE(m_codec->CanEncodeImage(meta));
        CFileStore ours;
        m_codec->DecodeX(&ours, Store(stream), meta, nullptr);
        EXPECT_EQ(m_codec->GetDecodedMetaData(meta).m_ePhotoInterp, PI_RGB);
        EXPECT_EQ(MaxDifference(Bytes(ours), Pixels(decoded), 16), 0);
    }
}

TEST_F(JfifColour12, OurStreamsAreTwelveBitAndDecodeInDcmdjpeg) {
    const CCodecMetaData meta = Colour12(PI_RGB);
    ASSERT_TRUE(m_codec->CanEncodePixelData(meta));
    const CCodecMetaData stored = m_codec->GetEncodedMetaData(meta);
    EXPECT_EQ(stored.m_ePhotoInterp, PI_YBR_FULL_422);
    const std::string frame = m_dir / "ours.jpg", wrapped = m_dir / "ours.dcm", decoded = m_dir / "dcmdjpeg.dcm",
                      peer = m_dir / "dcmcjpeg.dcm", peerDecoded = m_dir / "dcmcjpeg-dcmdjpeg.dcm";
    for (const int quality : {100, 90, 50}) {
        SCOPED_TRACE(quality);
        // The error DCMTK's own 12-bit coding has at the same quality.
        RunOrFail("dcmcjpeg +ee +q " + std::to_string(quality) + " '" + m_source + "' '" + peer + "'");
        RunOrFail("dcmdjpeg '" + peer + "' '" + peerDecoded + "'");
        const double peerError = MeanDifference(Pixels(peerDecoded), m_plain);

        const CFileStore encoded =
            m_codec->EncodeX(Store(m_plain), meta, CPixelPadding(), CString::FromUtf8(std::to_string(quality)));
        EXPECT_EQ(FrameOf(Bytes(encoded)), std::make_pair(0xC1, 12));
        NTest::WriteFile(frame, Bytes(encoded));
        RunOrFail(kHelper + " wrap '" + m_source + "' '" + frame + "' " +
                  NDcm::uidTSJPEG12BitDefault.ToString().ToUtf8() + " YBR_FULL_422 '" + wrapped + "'");
        RunOrFail("dcmdjpeg '" + wrapped + "' '" + decoded + "'");
        const std::string theirs = Pixels(decoded);

        CFileStore ours;
        m_codec->DecodeX(&ours, encoded, stored, nullptr);
        EXPECT_EQ(MaxDifference(Bytes(ours), theirs, 16), 0);
        EXPECT_LE(MeanDifference(theirs, m_plain), peerError * 1.1 + 0.5);
    }
    // The encoding adds no error to those of its uncompressed source.
    const std::set<std::string> before = IodErrors(m_source);
    for (const std::string& error : IodErrors(wrapped)) EXPECT_EQ(before.count(error), 1u) << error;
}

// Samples the layer would code as something else are refused, whoever asks.
TEST_F(JfifColour12, DescriptionsTheCoderCannotHoldAreRefused) {
    const auto jpeg8 = CCodec::CreateInstanceX(NDcm::uidTSJPEG8BitDefault);
    CCodecMetaData planar = Colour12(PI_RGB);
    planar.m_bPerPlane = true;
    CCodecMetaData sixteen = NCodecTest::Describe(PI_MONOCHROME2, 1, 16, 16, 15, kWidth, kHeight);
    const struct {
        const char* why;
        const CCodec* codec;
        CCodecMetaData meta;
    } cases[] = {
        {"16-bit colour in the baseline syntax", jpeg8.get(), Colour12(PI_RGB)},
        {"16-bit grey in the baseline syntax", jpeg8.get(), NJfifTest::Grey(16, 12, kWidth, kHeight)},
        {"colour by plane", m_codec.get(), planar},
        {"YCbCr samples", m_codec.get(), Colour12(PI_YBR_FULL)},
        {"16 bits stored", m_codec.get(), sixteen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(c.codec->CanEncodePixelData(c.meta));
        EXPECT_THROW(c.codec->EncodeX(Store(m_plain), c.meta, CPixelPadding(), L"90"), CCodecException);
    }
}

} // namespace basejfif_colour12_test
