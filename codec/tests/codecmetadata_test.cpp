// Pixel descriptions: validation with its warnings, byte sizes, comparison,
// text form and the photometric interpretations' terms.
#include "codec/codecmetadata.h"

#include "codec_test_util.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

CCodecMetaData Meta(EPhotoInterp photo, int spp, int allocated, int stored, int high, int width = 512,
                    int height = 512) {
    return NCodecTest::Describe(photo, spp, allocated, stored, high, width, height);
}

std::string Text(const CCodecMetaData& meta) {
    std::wostringstream os;
    os << meta;
    return CString(os.str()).ToUtf8();
}

TEST(CodecMetaData, ValidationRulesAndTheirWarnings) {
    struct Case {
        const char* what;
        CCodecMetaData meta;
        int id; // 0: valid
    };
    CCodecMetaData perPlane422 = Meta(PI_YBR_FULL_422, 3, 8, 8, 7);
    perPlane422.m_bPerPlane = true;
    CCodecMetaData perPlanePartial422 = Meta(PI_YBR_PARTIAL_422, 3, 8, 8, 7);
    perPlanePartial422.m_bPerPlane = true;
    CCodecMetaData perPlaneRgb = Meta(PI_RGB, 3, 8, 8, 7);
    perPlaneRgb.m_bPerPlane = true;
    const Case cases[] = {
        {"12 bits in 16", Meta(PI_MONOCHROME2, 1, 16, 12, 11), 0},
        {"12 bits at the top of 16", Meta(PI_MONOCHROME1, 1, 16, 12, 15), 0},
        {"palette", Meta(PI_PALETTE_COLOR, 1, 8, 8, 7), 0},
        {"ARGB", Meta(PI_ARGB, 4, 8, 8, 7), 0},
        {"RGB per plane", perPlaneRgb, 0},
        {"12 bits allocated", Meta(PI_MONOCHROME2, 1, 12, 12, 11), 13560},
        {"32 bits allocated", Meta(PI_MONOCHROME2, 1, 32, 32, 31), 13560},
        {"no bits stored", Meta(PI_MONOCHROME2, 1, 16, 0, 11), 13561},
        {"more stored than allocated", Meta(PI_MONOCHROME2, 1, 8, 9, 8), 13561},
        {"high bit below the stored bits", Meta(PI_MONOCHROME2, 1, 16, 12, 10), 13562},
        {"high bit outside the sample", Meta(PI_MONOCHROME2, 1, 16, 12, 16), 13563},
        {"4:2:2 per plane", perPlane422, 13565},
        {"partial 4:2:2 per plane", perPlanePartial422, 13565},
        {"unknown interpretation", Meta(PI_UNKNOWN, 1, 8, 8, 7), 13564},
        {"RGB with one sample", Meta(PI_RGB, 1, 8, 8, 7), 13566},
        {"monochrome with three samples", Meta(PI_MONOCHROME2, 3, 8, 8, 7), 13566},
        {"interpretation outside the table", Meta(static_cast<EPhotoInterp>(13), 1, 8, 8, 7), 13566},
    };
    for (const Case& c : cases) {
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log.txt");
        EXPECT_EQ(c.meta.IsValid(), c.id == 0) << c.what;
        for (int id : {13560, 13561, 13562, 13563, 13564, 13565, 13566}) {
            const auto lines = log.Logged(id);
            if (id != c.id) {
                EXPECT_TRUE(lines.empty()) << c.what << ": " << id;
            } else {
                ASSERT_EQ(lines.size(), 1u) << c.what;
                EXPECT_NE(lines[0].find(": " + Text(c.meta)), std::string::npos) << lines[0];
            }
        }
    }
}

TEST(CodecMetaData, DefaultIsInvalidWithoutWarning) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CCodecMetaData meta;
    EXPECT_EQ(meta.m_ePhotoInterp, PI_MONOCHROME2);
    EXPECT_FALSE(meta.IsValid());
    EXPECT_EQ(log.Text(), "");

    meta = Meta(PI_RGB, 3, 16, 12, 11, 7, 9);
    meta.m_bSigned = meta.m_bPerPlane = true;
    ASSERT_TRUE(meta.IsValid());
    meta.Invalidate();
    EXPECT_FALSE(meta.IsValid());
    EXPECT_EQ(Text(meta), "size = (7,9), photo interpretation = RGB, spp = 3, allocated = 0, stored = 0, high = 0, "
                          "per plane, signed");
    EXPECT_EQ(log.Text(), "");
}

TEST(CodecMetaData, ByteSizes) {
    struct Case {
        CCodecMetaData meta;
        LONGLONG bytes;
    };
    const Case cases[] = {
        {Meta(PI_MONOCHROME2, 1, 16, 12, 11), 512 * 512 * 2},
        {Meta(PI_RGB, 3, 8, 8, 7, 5, 4), 60},
        // 4:2:2 keeps two samples per pixel, over an even width.
        {Meta(PI_YBR_FULL_422, 3, 8, 8, 7, 5, 4), 6 * 4 * 1 * 2},
        {Meta(PI_YBR_PARTIAL_422, 3, 16, 16, 15, 6, 4), 6 * 4 * 2 * 2},
        {Meta(PI_YBR_PARTIAL_420, 3, 8, 8, 7, 5, 4), 60},
        {Meta(PI_ARGB, 4, 8, 8, 7, 3, 3), 36},
        // 1-bit samples fill no whole byte.
        {Meta(PI_MONOCHROME2, 1, 1, 1, 0), 0},
        // The largest frame DICOM can describe does not fit an int.
        {Meta(PI_ARGB, 4, 16, 16, 15, 65535, 65535), 65535LL * 65535 * 4 * 2},
    };
    for (const Case& c : cases) EXPECT_EQ(c.meta.GetByteSize(), c.bytes) << Text(c.meta);
}

TEST(CodecMetaData, ComparisonIgnoresOnlyTheOverlayFlag) {
    const CCodecMetaData base = Meta(PI_MONOCHROME2, 1, 16, 12, 11);
    CCodecMetaData withOverlay = base;
    withOverlay.m_bOverlay = true;
    EXPECT_TRUE(base == withOverlay);
    EXPECT_EQ(Text(base), Text(withOverlay));

    void (*changes[])(CCodecMetaData&) = {
        [](CCodecMetaData& m) { m.m_ePhotoInterp = PI_MONOCHROME1; },
        [](CCodecMetaData& m) { m.m_nBitsAllocated = 8; },
        [](CCodecMetaData& m) { m.m_nBitsStored = 11; },
        [](CCodecMetaData& m) { m.m_nHighBit = 15; },
        [](CCodecMetaData& m) { m.m_bSigned = true; },
        [](CCodecMetaData& m) { m.m_size.cx = 511; },
        [](CCodecMetaData& m) { m.m_size.cy = 511; },
        [](CCodecMetaData& m) { m.m_nSamplesPerPixel = 3; },
        [](CCodecMetaData& m) { m.m_bPerPlane = true; },
    };
    for (auto change : changes) {
        CCodecMetaData other = base;
        change(other);
        EXPECT_FALSE(base == other) << Text(other);
        EXPECT_TRUE(base != other);
    }
}

TEST(CodecMetaData, TextForm) {
    EXPECT_EQ(Text(Meta(PI_MONOCHROME2, 1, 16, 12, 11)),
              "size = (512,512), photo interpretation = MONOCHROME2, spp = 1, allocated = 16, stored = 12, high = 11, "
              "per pixel, unsigned");
    EXPECT_EQ(Text(Meta(PI_UNKNOWN, 1, 8, 8, 7, 2, 3)),
              "size = (2,3), photo interpretation = <unknown>, spp = 1, allocated = 8, stored = 8, high = 7, "
              "per pixel, unsigned");
}

TEST(CodecMetaData, PhotometricInterpretationTerms) {
    const char* terms[] = {
        "MONOCHROME1",  "MONOCHROME2",     "PALETTE COLOR",   "RGB",     "HSV",    "ARGB", "CMYK", "YBR_FULL",
        "YBR_FULL_422", "YBR_PARTIAL_422", "YBR_PARTIAL_420", "YBR_ICT", "YBR_RCT"};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(PhotoInterpToString(static_cast<EPhotoInterp>(i)).ToUtf8(), terms[i]);
        EXPECT_EQ(PhotoInterpFromString(CString::FromUtf8(terms[i])), i);
    }
    EXPECT_EQ(PhotoInterpToString(static_cast<EPhotoInterp>(13)), L"<unknown>");
    EXPECT_EQ(PhotoInterpToString(PI_UNKNOWN), L"<unknown>");
    EXPECT_EQ(PhotoInterpFromString(L"monochrome2"), PI_UNKNOWN);
    EXPECT_EQ(PhotoInterpFromString(L"MONOCHROME2 "), PI_UNKNOWN);
    EXPECT_EQ(PhotoInterpFromString(L""), PI_UNKNOWN);
}

} // namespace
