// The JPEG codecs of the module: parameters, estimated ratios, what each
// codec accepts, the descriptions of encoded and decoded data, and the
// private syntaxes' mapping of samples into the coder's range.
#include "basecraft/guidts.h"
#include "basejfif/basejfif.h"
#include "codec/codecexception.h"
#include "jfif_test_util.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using NJfifTest::Bytes;
using NJfifTest::Grey;
using NJfifTest::MaxDifference;
using NJfifTest::Store;

std::unique_ptr<CCodec> Codec(const CGUID& syntax) { return CCodec::CreateInstanceX(syntax); }

// Packs 16-bit samples low byte first, the order the pixel buffers have here: 999 (0x03E7) becomes
// E7 03. Bits above the sixteenth are dropped.
std::string Words(const std::vector<unsigned>& values) {
    std::string bytes;
    for (unsigned v : values) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    }
    return bytes;
}

// The index counts words, not bytes, and the string must hold at least 2 * i + 2 bytes. The casts
// keep a byte such as 0xE7 from being sign-extended where char is signed.
unsigned WordAt(const std::string& bytes, std::size_t i) {
    return static_cast<unsigned char>(bytes[2 * i]) | static_cast<unsigned char>(bytes[2 * i + 1]) << 8;
}

// A 64 x 64 image of 16-bit samples running smoothly from low to high.
std::vector<unsigned> Ramp(unsigned low, unsigned high) {
    std::vector<unsigned> values(64 * 64);
    // Column plus row runs from 0 to 63 + 63 = 126, so the first sample is exactly low and the
    // last exactly high. Ramp(1000, 3000) has 1000 + 2000 * 63 / 126 = 2000 at the end of its
    // first row.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = low + static_cast<unsigned>((high - low) * (i % 64 + i / 64) / 126);
    return values;
}

TEST(BaseJfif, TheModuleOffersFourCodecs) {
    const std::pair<CGUID, const char*> codecs[] = {{NDcm::uidTSJPEG8BitDefault, "JPEG8 v1.2 (lossy)"},
                                                    {NDcm::uidTSJPEG12BitDefault, "JPEG12 v1.2 (lossy)"},
                                                    {NDcm::uidTSOstrelJpeg8, "JPEG8 Ostrel v1.2 (lossy)"},
                                                    {NDcm::uidTSOstrelJpeg12, "JPEG12 Ostrel v1.2 (lossy)"}};
    for (const auto& [syntax, text] : codecs) {
        const auto codec = Codec(syntax);
        EXPECT_EQ(codec->GetInfo().ToString().ToUtf8(), text);
        EXPECT_TRUE(codec->GetTransferSyntax() == syntax);
        EXPECT_FALSE(codec->IsIdentity());
        EXPECT_TRUE(codec->CanEncodeImage(Grey(8, 8, 64, 64)));
        EXPECT_EQ(codec->Clone()->GetInfo().ToString().ToUtf8(), text);
    }
}

TEST(BaseJfif, ParametersAreAQualityAndPerhapsP) {
    const auto codec = Codec(NDcm::uidTSJPEG8BitDefault);
    const CCodecMetaData meta = Grey(8, 8, 64, 64);
    const std::string pixels(64 * 64, '\x40');
    const char* const kBadForm = "parameters: <quality (int)> [P(rogressive)]";
    const char* const kBadQuality = "quality must be 0 < quality < 100";
    // The table fixes the grammar: a number, then an optional P, with or without a blank between.
    // The X of "75 X" is ignored, while "75 PX" is refused. The quality runs from 1 to 100.
    // GetQualityString gives an empty text where the parameters are malformed or out of range, yet
    // still reports Q=75 for progressive coding, which fails in encoding.
    const struct {
        const wchar_t* params;
        const char* quality; // GetQualityString
        const char* outcome; // of encoding: "ok", or the exception's message
    } cases[] = {
        {L"75", "Q=75", "ok"},
        {L"100", "Q=100", "ok"},
        {L"1", "Q=1", "ok"},
        {L"75 X", "Q=75", "ok"},
        {L"75 P", "Q=75", "Compression: Progressive not supported"},
        {L"75P", "Q=75", "Compression: Progressive not supported"},
        {L"75 PX", "", kBadForm},
        {L"", "", kBadForm},
        {L"abc", "", kBadForm},
        {L"0", "", kBadQuality},
        {L"101", "", kBadQuality},
    };
    for (const auto& c : cases) {
        const std::string params = CString(c.params).ToUtf8();
        SCOPED_TRACE(params);
        EXPECT_EQ(codec->GetQualityString(c.params).ToUtf8(), c.quality);
        std::string outcome = "ok";
        try {
            codec->EncodeX(Store(pixels), meta, CPixelPadding(), c.params);
        } catch (const CCodecArgumentException& e) {
            // An argument error carries the quoted parameters in front of its message. The full
            // text is checked here, then replaced by the bare message so that the common
            // comparison below holds for it as well.
            outcome = e.GetMessage().ToUtf8();
            EXPECT_EQ(outcome, "\"" + params + "\": " + std::string(c.outcome));
            outcome = c.outcome;
        } catch (const CCodecException& e) {
            outcome = e.GetMessage().ToUtf8();
        }
        EXPECT_EQ(outcome, c.outcome);
    }
    // The private codecs refuse progressive coding as loudly.
    EXPECT_THROW(Codec(NDcm::uidTSOstrelJpeg8)->EncodeX(Store(pixels), Grey(8, 7, 64, 64), CPixelPadding(), L"75 P"),
                 CCodecException);
}

TEST(BaseJfif, EstimatedRatiosFollowTheQuality) {
    const auto codec = Codec(NDcm::uidTSJPEG8BitDefault);
    const CCodecMetaData grey = Grey(8, 8, 64, 64);
    const CCodecMetaData rgb = NJfifTest::Rgb(64, 64);
    // The ratios are compared exactly, so whole numbers are part of the contract. Within grey and
    // within colour a lower quality gives a higher ratio; parameters that cannot be parsed give 1,
    // that is, no gain, and no exception.
    const struct {
        const CCodecMetaData* meta;
        const wchar_t* params;
        double ratio;
    } cases[] = {{&grey, L"75", 24}, {&grey, L"100", 3}, {&grey, L"1", 72}, {&grey, L"95", 8},
                 {&rgb, L"5", 80},   {&rgb, L"100", 5},  {&rgb, L"50", 27}, {&grey, L"abc", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(codec->GetEstimatedCompressionRatio(*c.meta, c.params), c.ratio) << CString(c.params).ToUtf8();
}

TEST(BaseJfif, EachCodecTakesItsBitLayoutsAndLogsWhyNot) {
    const CGUID jpeg8 = NDcm::uidTSJPEG8BitDefault, jpeg12 = NDcm::uidTSJPEG12BitDefault;
    const CGUID ostrel8 = NDcm::uidTSOstrelJpeg8, ostrel12 = NDcm::uidTSOstrelJpeg12;
    // Takes the description by value, so the shared ones below keep their values from case to
    // case.
    auto with = [](CCodecMetaData meta, auto change) {
        change(meta);
        return meta;
    };
    const CCodecMetaData rgb = NJfifTest::Rgb(64, 64);
    const CCodecMetaData rgb12 = NCodecTest::Describe(PI_RGB, 3, 16, 12, 11, 64, 64);
    const CCodecMetaData grey8 = Grey(8, 8, 64, 64);
    const CCodecMetaData ct = Grey(16, 12, 64, 64);
    const CCodecMetaData full16 = Grey(16, 16, 64, 64);
    // Where a description breaks more than one rule, the expected id also fixes which check comes
    // first: 8-bit RGB offered to the private 12-bit codec is both colour and 8 bits allocated,
    // and 12483 for colour is the one logged.
    const struct {
        CGUID syntax;
        CCodecMetaData meta;
        int id; // 0 accepted, -1 refused without a line of the module's
        const char* text;
    } cases[] = {
        {jpeg8, grey8, 0, ""},
        {jpeg8, rgb, 0, ""},
        {jpeg8, Grey(8, 8, 31, 1000), -1, ""},
        {jpeg8, with(grey8, [](auto& m) { m.m_bOverlay = true; }), 12476, "%s: no overlay support"},
        {jpeg8, Grey(8, 8, 64, 64, true), 12477, "%s: only unsigned images supported"},
        {jpeg8, Grey(8, 7, 64, 64), 12478, "%s: only 8 bit images (stored/allocated) supported"},
        {jpeg8, with(rgb, [](auto& m) { m.m_ePhotoInterp = PI_YBR_FULL; }), 12479, "%s: color: only RGB supported"},
        {jpeg8, with(rgb, [](auto& m) { m.m_nSamplesPerPixel = 4; }), 12480,
         "%s: color: only 3 samples per pixel supported"},
        {jpeg8, with(rgb, [](auto& m) { m.m_bPerPlane = true; }), 12481, "%s: only color per pixel supported"},
        {jpeg12, ct, 0, ""},
        {jpeg12, Grey(16, 12, 31, 1000), -1, ""},
        {jpeg12, with(ct, [](auto& m) { m.m_bOverlay = true; }), 12469, "%s: no overlay support"},
        {jpeg12, rgb12, 0, ""},
        {jpeg12, rgb, 12471, "%s: only 12 bit images (stored) supported"},
        {jpeg12, with(rgb12, [](auto& m) { m.m_ePhotoInterp = PI_YBR_FULL; }), 12470,
         "%s: color: only RGB per pixel supported"},
        {jpeg12, with(rgb12, [](auto& m) { m.m_bPerPlane = true; }), 12470, "%s: color: only RGB per pixel supported"},
        {jpeg12, full16, 12471, "%s: only 12 bit images (stored) supported"},
        {jpeg12, with(ct, [](auto& m) { m.m_nHighBit = 15; }), 12472, "%s: only high bit = 11 supported"},
        {jpeg12, Grey(16, 12, 64, 64, true), 12473, "%s: only unsigned images supported"},
        {ostrel8, Grey(8, 7, 64, 64), 0, ""},
        {ostrel8, Grey(8, 8, 64, 64, true), 0, ""},
        {ostrel8, Grey(8, 7, 1000, 31), -1, ""},
        {ostrel8, with(grey8, [](auto& m) { m.m_bOverlay = true; }), 12488, "%s: no overlay support"},
        {ostrel8, rgb, 12489, "%s: color not supported"},
        {ostrel8, ct, 12490, "%s: only 8 bits allocated supported"},
        {ostrel8, grey8, 12492, "%s: unsigned: only < 8 bits stored supported"},
        // Coded as they are, 8-bit samples must sit at bit 0.
        {ostrel8, with(Grey(8, 6, 64, 64), [](auto& m) { m.m_nHighBit = 7; }), 12487,
         "%s: high bit >= bits stored not supported"},
        {ostrel12, full16, 0, ""},
        {ostrel12, Grey(16, 12, 64, 64, true), 0, ""},
        {ostrel12, Grey(16, 10, 64, 64), 0, ""},
        {ostrel12, Grey(16, 16, 31, 1000), -1, ""},
        {ostrel12, with(full16, [](auto& m) { m.m_bOverlay = true; }), 12482, "%s: no overlay support"},
        {ostrel12, rgb, 12483, "%s: color not supported"},
        {ostrel12, with(full16, [](auto& m) { m.m_nBitsStored = 17; }), 12484, "%s: only <= 16 bits stored supported"},
        {ostrel12, Grey(8, 7, 64, 64), 12485, "%s: only 16 bits allocated supported"},
        {ostrel12, ct, 12486, "%s: unsigned monochrome 12 bits stored high bit 11 not supported"},
        {ostrel12, with(Grey(16, 12, 64, 64), [](auto& m) { m.m_nHighBit = 15; }), 12487,
         "%s: high bit >= bits stored not supported"},
    };
    for (const auto& c : cases) {
        const auto codec = Codec(c.syntax);
        const std::string name = codec->GetInfo().ToString().ToUtf8();
        NTest::CTempDir dir;
        // A fresh log per case: lines of an earlier case would otherwise be found by the search
        // below.
        NTest::CLogCapture log(dir / "log");
        std::ostringstream meta;
        meta << CString([&] {
                    std::wostringstream text;
                    text << c.meta;
                    return text.str();
                }())
                    .ToUtf8();
        SCOPED_TRACE(name + ": " + meta.str());
        EXPECT_EQ(codec->CanEncodePixelData(c.meta), c.id == 0);
        // The whole range of ids is looked at, not just the expected one, so a refusal must log
        // its one reason and nothing else from this range. For ids 0 and -1 the loop expects no
        // line at all.
        for (int id = 12469; id <= 12492; ++id) {
            std::vector<std::string> expected;
            if (id == c.id) {
                std::string text = c.text;
                text.replace(text.find("%s"), 2, name);
                expected.push_back(text);
            }
            EXPECT_EQ(log.Logged(id), expected) << id;
        }
    }
}

TEST(BaseJfif, ColourIsStoredAsYbr422AndDecodedAsRgb) {
    const auto codec = Codec(NDcm::uidTSJPEG8BitDefault);
    const CCodecMetaData rgb = NJfifTest::Rgb(64, 48);
    const CCodecMetaData stored = codec->GetEncodedMetaData(rgb);
    EXPECT_EQ(stored.m_ePhotoInterp, PI_YBR_FULL_422);
    EXPECT_TRUE(codec->GetDecodedMetaData(stored) == rgb);
    EXPECT_TRUE(codec->GetEncodedMetaData(Grey(8, 8, 64, 48)) == Grey(8, 8, 64, 48));
    CCodecMetaData ybrFull = rgb;
    ybrFull.m_ePhotoInterp = PI_YBR_FULL;
    EXPECT_TRUE(codec->GetDecodedMetaData(ybrFull) == rgb);

    // Smooth gradients lose little when neighbouring pixels share their chroma, which keeps the
    // error small. The largest values are 63 * 4 = 252 and 47 * 5 = 235, so no byte wraps round
    // into a hard edge.
    std::string pixels;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) pixels += {char(x * 4), char(y * 5), char(128)};
    const CFileStore encoded = codec->EncodeX(Store(pixels), rgb, CPixelPadding(), L"95");
    // 4:2:2 subsampling: the luminance has twice the horizontal resolution.
    CFileStore plain;
    codec->DecodeX(&plain, encoded, stored, nullptr);
    EXPECT_EQ(plain.GetLength(), pixels.size());
    EXPECT_LE(MaxDifference(Bytes(plain), pixels, 8), 8);
}

TEST(BaseJfif, DecodingRefusesWhatTheDescriptionContradicts) {
    const auto codec = Codec(NDcm::uidTSJPEG8BitDefault);
    const CCodecMetaData meta = Grey(8, 8, 64, 64);
    // A constant image makes the exact comparison below possible: each 8 x 8 block has just a DC
    // term, (48 - 128) * 8 = -640, which the DC step of 8 at quality 75 divides without remainder.
    const CFileStore encoded = codec->EncodeX(Store(std::string(64 * 64, '\x30')), meta, CPixelPadding(), L"75");
    const struct {
        CCodecMetaData meta;
        const char* why;
    } cases[] = {{Grey(8, 8, 64, 32), "a smaller image, whose output area the stream would overrun"},
                 {Grey(8, 8, 65, 64), "another width"},
                 {NJfifTest::Rgb(64, 64), "three components"},
                 {Grey(16, 12, 64, 64), "the 12-bit syntax's description is fine for 8-bit precision"}};
    for (const auto& c : cases) {
        CFileStore plain;
        // The one case that must succeed: the 12-bit codec decodes the 8-bit stream into 16-bit
        // words, and the sample stays 0x30 rather than being scaled up to twelve bits.
        if (c.meta.m_nBitsAllocated == 16) {
            Codec(NDcm::uidTSJPEG12BitDefault)->DecodeX(&plain, encoded, c.meta, nullptr);
            EXPECT_EQ(WordAt(Bytes(plain), 100), 0x30u);
            continue;
        }
        EXPECT_THROW(codec->DecodeX(&plain, encoded, c.meta, nullptr), CCodecException) << c.why;
    }
}

// The private header: 0, shift, offset, 0.
std::vector<unsigned> Header(const CFileStore& encoded) {
    // The stream must have at least eight bytes, the four little-endian words before the JPEG data
    // begins.
    const std::string bytes = Bytes(encoded);
    return {WordAt(bytes, 0), WordAt(bytes, 1), WordAt(bytes, 2), WordAt(bytes, 3)};
}

TEST(BaseJfif, PrivateSixteenBitDataIsMovedIntoTwelveBits) {
    const auto codec = Codec(NDcm::uidTSOstrelJpeg12);
    const CCodecMetaData meta = Grey(16, 16, 64, 64);
    // The offset is the smallest sample and the shift the smallest one that brings the range under
    // 4096. From 0 to 40000, 40000 >> 3 = 5000 is still too large and 40000 >> 4 = 2500 fits; from
    // 20000 to 24096 the range is 4096, one too many, so the shift is 1. The tolerance is four
    // steps of the coder in units of the source: 4 << 4 = 64, 4 << 1 = 8.
    const struct {
        unsigned low, high;
        unsigned shift, offset;
        int tolerance;
    } cases[] = {{1000, 3000, 0, 1000, 4}, {0, 40000, 4, 0, 64}, {0, 4095, 0, 0, 4}, {20000, 24096, 1, 20000, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log");
        const std::string plain = Words(Ramp(c.low, c.high));
        const CFileStore encoded = codec->EncodeX(Store(plain), meta, CPixelPadding(), L"100");
        EXPECT_EQ(Header(encoded), (std::vector<unsigned>{0, c.shift, c.offset, 0}));
        std::vector<std::string> thrown;
        if (c.shift)
            thrown.push_back("JPEG12 Ostrel v1.2 (lossy): compression throwing away " + std::to_string(c.shift) +
                             " bits");
        EXPECT_EQ(log.Logged(13297), thrown);
        CFileStore decoded;
        codec->DecodeX(&decoded, encoded, meta, nullptr);
        EXPECT_LE(MaxDifference(Bytes(decoded), plain, 16), c.tolerance);
    }
}

TEST(BaseJfif, PrivatePaddingBecomesTheValueBelowTheSmallest) {
    const auto codec = Codec(NDcm::uidTSOstrelJpeg12);
    const CCodecMetaData meta = Grey(16, 16, 64, 64);
    std::vector<unsigned> values = Ramp(1000, 3000);
    // Rows 24 to 31 fill whole 8 x 8 blocks, so padding and image share no block and ringing from
    // the edge between them cannot blur the values checked below.
    for (std::size_t i = 64 * 24; i < 64 * 32; ++i) values[i] = 0; // padding rows
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log");
    // With 0 declared as padding, the smallest real sample is 1000, so padding is coded as 999 and
    // that becomes the offset. The range is then 3000 - 999 = 2001 and needs no shift.
    const CFileStore encoded = codec->EncodeX(Store(Words(values)), meta, CPixelPadding{true, 0}, L"100");
    EXPECT_EQ(Header(encoded), (std::vector<unsigned>{0, 0, 999, 0}));
    EXPECT_EQ(log.Logged(13296), std::vector<std::string>{
                                     "JPEG12 Ostrel v1.2 (lossy): padding values (0) replaced by minimum - 1 (999) to "
                                     "achieve better compression"});
    CFileStore decoded;
    codec->DecodeX(&decoded, encoded, meta, nullptr);
    // The replacement is not undone: padding comes back as about 999, not 0. The three positions
    // are the first, one inside and the last of the padding rows.
    const std::string bytes = Bytes(decoded);
    for (std::size_t i : {std::size_t(64 * 24), std::size_t(64 * 28 + 5), std::size_t(64 * 32 - 1)})
        EXPECT_NEAR(WordAt(bytes, i), 999u, 2u);
    EXPECT_NEAR(WordAt(bytes, 0), 1000u, 4u);
    EXPECT_NEAR(WordAt(bytes, 64 * 63 + 63), 3000u, 4u);

    // Without the padding value the zeros are data: base 0.
    EXPECT_EQ(Header(codec->EncodeX(Store(Words(values)), meta, CPixelPadding(), L"100")),
              (std::vector<unsigned>{0, 0, 0, 0}));
}

TEST(BaseJfif, PrivateSignedDataIsCodedUnsignedAndTurnedBack) {
    // Signed 8-bit: two's complement around 0.
    const auto codec8 = Codec(NDcm::uidTSOstrelJpeg8);
    const CCodecMetaData meta8 = Grey(8, 8, 64, 64, true);
    std::string plain8;
    // Runs from -64 to 62, so the data crosses zero, where the two's complement bytes jump from
    // 0xFF to 0x00. A codec that took them as unsigned would meet a hard edge there.
    for (int i = 0; i < 64 * 64; ++i) plain8 += static_cast<char>(static_cast<signed char>(i % 64 + i / 64 - 64));
    const CFileStore encoded8 = codec8->EncodeX(Store(plain8), meta8, CPixelPadding(), L"100");
    // The header holds no trace of the move to unsigned: shift and offset stay 0.
    EXPECT_EQ(Header(encoded8), (std::vector<unsigned>{0, 0, 0, 0}));
    CFileStore decoded8;
    codec8->DecodeX(&decoded8, encoded8, meta8, nullptr);
    // Differences are taken between signed values: 0xFF and 0x00 are -1 and 0, one apart, not 255.
    int worst = 0;
    for (std::size_t i = 0; i < plain8.size(); ++i)
        worst = std::max(worst, std::abs(int(static_cast<signed char>(Bytes(decoded8)[i])) -
                                         int(static_cast<signed char>(plain8[i]))));
    EXPECT_LE(worst, 2);

    // Signed 16-bit, 12 stored: -1000 to 1000.
    const auto codec12 = Codec(NDcm::uidTSOstrelJpeg12);
    const CCodecMetaData meta12 = Grey(16, 12, 64, 64, true);
    std::vector<unsigned> values;
    // The unsigned subtraction wraps and the mask keeps twelve bits of two's complement: -1000
    // becomes 0x0C18, with the four bits above the stored ones zero.
    for (unsigned v : Ramp(0, 2000)) values.push_back((v - 1000) & 0x0FFF);
    const CFileStore encoded12 = codec12->EncodeX(Store(Words(values)), meta12, CPixelPadding(), L"100");
    // Offset binary: -1000 becomes 2048 - 1000.
    EXPECT_EQ(Header(encoded12), (std::vector<unsigned>{0, 0, 1048, 0}));
    CFileStore decoded12;
    codec12->DecodeX(&decoded12, encoded12, meta12, nullptr);
    // Compared as the signed values they stand for.
    auto value = [](unsigned v) { return v & 0x800 ? int(v & 0xFFF) - 4096 : int(v & 0xFFF); };
    // Reset, since the 8-bit half left its own result here. The comparison looks at the low twelve
    // bits, so it says nothing of what the decoder puts into the four above.
    worst = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
        worst = std::max(worst, std::abs(value(WordAt(Bytes(decoded12), i)) - value(values[i])));
    EXPECT_LE(worst, 4);
}

TEST(BaseJfif, APrivateStreamShorterThanItsHeaderIsAnError) {
    const auto codec = Codec(NDcm::uidTSOstrelJpeg12);
    const CCodecMetaData meta = Grey(16, 16, 64, 64);
    // Empty, and one byte short of the eight-byte header. The explicit length 7 is needed because
    // the constructor from a plain literal would stop at the first zero byte.
    for (const std::string& stored : {std::string(), std::string("\0\0\0\0\0\0\0", 7)}) {
        CFileStore plain;
        try {
            codec->DecodeX(&plain, Store(stored), meta, nullptr);
            // Reached if DecodeX returns normally; without it a decoder that accepts short data
            // would pass the test.
            ADD_FAILURE() << stored.size();
        } catch (const CCodecException& e) {
            EXPECT_EQ(e.GetMessage().ToUtf8(), "Decompression error: data shorter than the private header");
        }
    }
    // A header naming a shift no encoder writes.
    std::string hostile = Words({0, 40, 0, 0});
    // The first eight bytes, the genuine header, are cut off and the encoder's own JPEG data
    // follows the made-up one, so the shift of 40 is the sole ground for refusal.
    hostile += Bytes(codec->EncodeX(Store(Words(Ramp(0, 100))), meta, CPixelPadding(), L"75")).substr(8);
    CFileStore plain;
    EXPECT_THROW(codec->DecodeX(&plain, Store(hostile), meta, nullptr), CCodecException);
}

} // namespace
