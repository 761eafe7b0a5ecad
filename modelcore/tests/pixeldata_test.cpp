// One frame's pixel data on its way through a codec: decoding to a level
// against the decoded size, encoding, the colour layouts that normalise or
// are refused, and the pixel padding worked out and changed for lossy
// compression.
#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "codec/codecfactory.h"
#include "codec/codecstate.h"
#include "codec/codectype.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/palettecolorlut.h"
#include "modelcore/pixeldata.h"
#include "modeltest.h"
#include "testsupport/filestorebytes.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using NTest::Bytes;
using NTest::Store;

// Drives CDPixelData with frames of a few samples, small enough to work out the expected bytes by
// hand. The first test registers a codec that reverses bytes, encodes with it and decodes again
// through an image that names its transfer syntax. The others build pixel data from a description
// and bytes, or from an image, then normalise it, read its padding or change it. Where messages
// are counted, the log capture is set up before the calls that write them.
const wchar_t kShortSyntax[] = L"1.2.826.0.1.3680043.2.1125.35.9";

// Writes each value as 16 bits, low byte first. Negative values come out in two's complement:
// -1024 is 0xFC00 and gives the bytes 00 FC.
std::string Words(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    return bytes;
}

// A decoding state that learns the size of a reduced level from the stream
// it decodes, as progressive codecs do: until then it knows no more than
// one pixel.
class CLearningState : public CCodecState {
public:
    CCodecMetaData GetDecodedMetaData(const CCodec*, const CCodecMetaData& encoded) const override {
        CCodecMetaData meta = encoded;
        // Level 0 keeps the encoded size. At a higher level 8 x 8 is reported as 1 x 1 before
        // decoding and as 4 x 4 after it, so a caller that asks too early checks against the wrong
        // size.
        if (GetLevel() > 0) meta.m_size = m_learnt ? CSize(encoded.m_size.cx / 2, encoded.m_size.cy / 2) : CSize(1, 1);
        return meta;
    }
    // Set by CShortCodec::DecodeImpl and read by GetDecodedMetaData; this flag is how the decoder
    // passes on what it learnt.
    mutable bool m_learnt = false;
};

// Encodes by reversing the bytes; at level 1 it gives back fewer bytes
// than the level's size.
class CShortCodec : public CCodec {
public:
    explicit CShortCodec(const CCodecInfo& info) : CCodec(info) {}
    std::unique_ptr<CCodec> Clone() const override { return std::make_unique<CShortCodec>(*this); }
    bool CanEncodePixelData(const CCodecMetaData&) const override { return true; }
    bool CanEncodeImage(const CCodecMetaData&) const override { return true; }
    ref_ptr<CCodecState> CreateState(const CCodecMetaData&, const CFileStore&) const override {
        // Each state starts out unlearnt. DecodeImpl casts the state it is given back to this
        // type, so the two must stay in step.
        return ref_ptr<CCodecState>(new CLearningState);
    }

protected:
    CFileStore EncodeImpl(const CFileStore& plain, const CCodecMetaData&, CPixelPadding, CString) const override {
        std::string bytes = Bytes(plain);
        // Reversing is its own inverse, so the same step in DecodeImpl restores the plain bytes.
        return Store(std::string(bytes.rbegin(), bytes.rend()));
    }
    void DecodeImpl(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData&,
                    CCodecState* state) const override {
        if (state && state->GetLevel() > 0) {
            // The size becomes known even though the data falls short, so the caller can compare
            // the 10 bytes with the true size of the level.
            static_cast<CLearningState*>(state)->m_learnt = true;
            *plain = Store(std::string(10, 'x'));
            return;
        }
        std::string bytes = Bytes(encoded);
        *plain = Store(std::string(bytes.rbegin(), bytes.rend()));
    }
};

// The statics are initialised on the first call alone, so calling this from several tests adds the
// type to the factory once.
void RegisterShortCodec() {
    static const CCodecInfo info(L"Short", L"0.1", true, CGUID(kShortSyntax), CCodecInfo::CAPABILITY_STANDARD, false);
    static const CCodecType type(L"Short types", std::make_unique<CShortCodec>(info));
    static const bool added = (CCodecFactory::Instance()->Add(type), true);
    (void)added;
}

CCodecMetaData Grey(int columns, int rows, int allocated, int stored, int high, bool sign) {
    CCodecMetaData meta;
    meta.m_size = CSize(columns, rows);
    meta.m_nSamplesPerPixel = 1;
    meta.m_nBitsAllocated = allocated;
    meta.m_nBitsStored = stored;
    meta.m_nHighBit = high;
    meta.m_bSigned = sign;
    return meta;
}

TEST(PixelData, DecodingChecksTheSizeAtEveryLevelAndEncodingNeedsDecodedData) {
    RegisterShortCodec();
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    const CCodecMetaData meta = Grey(8, 8, 16, 16, 15, false);
    std::string plain;
    // 8 x 8 samples of 2 bytes make 128 bytes. They all differ, so the reversed data cannot be
    // mistaken for the plain data.
    for (int i = 0; i < 128; ++i) plain.push_back(static_cast<char>(i));

    CDPixelData pixels(meta, Store(plain), CPixelPadding(), CDPixelData::CreateIdentityCodec());
    const std::unique_ptr<CCodec> codec = CCodec::CreateInstance(CGUID(kShortSyntax));
    ASSERT_TRUE(pixels.Encode(codec.get(), CString()));
    EXPECT_FALSE(pixels.IsDecoded());
    // Data that is already encoded is refused and left alone: the next check still finds the bytes
    // reversed once, not twice.
    EXPECT_FALSE(pixels.Encode(codec.get(), CString())) << "still encoded";
    EXPECT_EQ(Bytes(pixels.GetFileStore()), std::string(plain.rbegin(), plain.rend()));

    auto image = NTest::MakeImage(L"1.2.3.4.5", L"1.2.3.4");
    // The image knows the codec by its syntax UID alone, which is why the codec had to be
    // registered before.
    image->SetEncodedPixelData(CDMetaPixelData(meta), pixels.GetFileStore(), CGUID(kShortSyntax));
    CDPixelData reduced(image.get(), 0);
    // Level 1 of 8 x 8 is 4 x 4, at 2 bytes a sample 32 bytes, and the codec gives 10. Had the
    // size been taken before decoding, the message would expect the 2 bytes of a single pixel.
    EXPECT_FALSE(reduced.Decode(1));
    ASSERT_EQ(log.Logged(10181).size(), 1u);
    EXPECT_NE(log.Logged(10181)[0].find("10 bytes, expected 32 bytes"), std::string::npos) << log.Logged(10181)[0];
    EXPECT_FALSE(reduced.IsDecoded()) << "nothing replaced";
    EXPECT_FALSE(reduced.Normalize());

    // Starts afresh from the image, whose encoded data the failed attempt has not touched.
    CDPixelData full(image.get(), 0);
    ASSERT_TRUE(full.Decode(0));
    EXPECT_EQ(Bytes(full.GetFileStore()), plain);
    EXPECT_TRUE(full.IsNormalized());
}

// A colour description of the photometric interpretation with its bits.
CCodecMetaData Colour(EPhotoInterp photo, int columns, int rows, int stored, bool perPlane) {
    CCodecMetaData meta;
    meta.m_ePhotoInterp = photo;
    meta.m_size = CSize(columns, rows);
    // A palette image has one index per pixel, the other layouts three samples.
    meta.m_nSamplesPerPixel = photo == PI_PALETTE_COLOR ? 1 : 3;
    // Samples of more than 8 bits take two bytes: 12 stored bits give 16 allocated and a high bit
    // of 11.
    meta.m_nBitsAllocated = stored > 8 ? 16 : 8;
    meta.m_nBitsStored = stored;
    meta.m_nHighBit = stored - 1;
    meta.m_bPerPlane = perPlane;
    return meta;
}

TEST(PixelData, ColourLayoutsNormaliseOrAreRefused) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    struct SCase {
        const char* name;
        CCodecMetaData meta;
        std::string data;
        bool normalised; // true: the expected RGB bytes follow
        std::string rgb;
    };
    // Chroma of 0x80 is neutral, so red, green and blue all equal the luminance. In 4:2:2 a group
    // of four bytes, Y Y Cb Cr, serves two pixels: three columns need two groups, 8 bytes a row,
    // and the second Y of the last group (0x40, then 0x00) is dropped. Strings that hold a zero
    // byte are given their length, as they would end there otherwise.
    const SCase cases[] = {
        {"grey YBR", Colour(PI_YBR_FULL, 1, 1, 8, false), "\x80\x80\x80", true, "\x80\x80\x80"},
        {"YBR by plane", Colour(PI_YBR_FULL, 2, 1, 8, true), std::string("\x80\x80\x80\x80\x80\x80", 6), true,
         std::string("\x80\x80\x80\x80\x80\x80", 6)},
        {"4:2:2 of three columns, two rows", Colour(PI_YBR_FULL_422, 3, 2, 8, false),
         std::string("\x10\x20\x80\x80\x30\x40\x80\x80\x50\x60\x80\x80\x70\x00\x80\x80", 16), true,
         std::string("\x10\x10\x10\x20\x20\x20\x30\x30\x30\x50\x50\x50\x60\x60\x60\x70\x70\x70", 18)},
        {"RGB by plane", Colour(PI_RGB, 2, 1, 8, true), "\x01\x02\x03\x04\x05\x06", true, "\x01\x03\x05\x02\x04\x06"},
        {"RGB of 16 bits by plane", Colour(PI_RGB, 1, 1, 16, true), std::string(6, '\0'), false, ""},
        {"YBR of 12 bits", Colour(PI_YBR_FULL, 1, 1, 12, false), std::string(6, '\0'), false, ""},
        {"YBR_PARTIAL_420", Colour(PI_YBR_PARTIAL_420, 2, 2, 8, false), std::string(6, '\0'), false, ""},
        {"palette of 12 bits in 16", Colour(PI_PALETTE_COLOR, 2, 1, 12, false), Words({0, 1}), false, ""},
        {"palette without colours", Colour(PI_PALETTE_COLOR, 2, 1, 8, false), std::string("\x00\x01", 2), false, ""},
    };
    int refused = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDPixelData pixels(c.meta, Store(c.data), CPixelPadding(), CDPixelData::CreateIdentityCodec());
        EXPECT_EQ(pixels.Normalize(), c.normalised);
        if (c.normalised) {
            EXPECT_TRUE(Bytes(pixels.GetFileStore()) == c.rgb);
            EXPECT_TRUE(pixels.IsNormalized());
            EXPECT_EQ(pixels.GetCodecMetaData().m_ePhotoInterp, PI_RGB);
        } else {
            // Counts the refusals, to be matched with the log after the loop: one message for
            // each, and none for a layout that normalises.
            ++refused;
            EXPECT_TRUE(Bytes(pixels.GetFileStore()) == c.data) << "left as decoded";
        }
    }
    EXPECT_EQ(static_cast<int>(log.Logged(10185).size()), refused);
    // RGB by pixel is the normal form whatever its bits.
    CDPixelData wide(Colour(PI_RGB, 1, 1, 16, false), Store(std::string(6, '\x7F')), CPixelPadding(),
                     CDPixelData::CreateIdentityCodec());
    // Holds before Normalize is called, which then succeeds and leaves the bytes as they are.
    EXPECT_TRUE(wide.IsNormalized());
    EXPECT_TRUE(wide.Normalize());
    EXPECT_EQ(Bytes(wide.GetFileStore()), std::string(6, '\x7F'));
}

TEST(PixelData, PaletteSamplesAreClampedAndSignedOnesShifted) {
    RG<RGB_VAL> colours;
    // Red is ten times the index, so the entries read 00, 0A, 14 and 1E, and the red byte of a
    // result tells which entry was used.
    for (int i = 0; i < 4; ++i) colours.Add(RGB_VAL{static_cast<BYTE>(10 * i), static_cast<BYTE>(i), 0});
    auto* palette = new CDPaletteColorLUT(CGUID(), L"test", true, colours);
    auto image = NTest::MakeImage(L"1.2.3.4.5", L"1.2.3.4");
    ASSERT_TRUE(palette->WriteTo(image.get()));
    ref_ptr<const CDPaletteColorLUT> keep(palette);
    struct SCase {
        int bits;
        bool sign;
        std::string samples;
        std::string reds;
    };
    // Indices past the last entry, 3, take that entry: 9 gives 1E. Signed samples are first raised
    // by half their range, 128 or 32768, so in 16 bits -32767 becomes 1 and gives 0A, while 0
    // becomes 32768 and is clamped.
    const SCase cases[] = {
        {8, false, std::string("\x00\x02\x03\x09", 4), std::string("\x00\x14\x1E\x1E", 4)},
        // -128 and -126 take the first entries once 128 is added.
        {8, true, std::string("\x80\x82\x7F\x00", 4), std::string("\x00\x14\x1E\x1E", 4)},
        {16, false, Words({1, 3, 4, 65535}), std::string("\x0A\x1E\x1E\x1E", 4)},
        {16, true, Words({-32768, -32767, 0, 32767}), std::string("\x00\x0A\x1E\x1E", 4)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + (c.sign ? " signed" : ""));
        CDMetaPixelData meta(Colour(PI_PALETTE_COLOR, 4, 1, c.bits, false));
        // Set before the description is written, as the sign decides whether the samples are
        // shifted. The image is shared by all cases, so each one writes its description and its
        // samples anew.
        meta.m_bSigned = c.sign;
        ASSERT_TRUE(meta.WriteTo(image.get()));
        image->SetEncodedPixelData(meta, Store(c.samples), NDcm::uidTSExplicitLittleEndian);
        CDPixelData pixels(image.get(), 0);
        ASSERT_TRUE(pixels.Decode(0));
        ASSERT_TRUE(pixels.Normalize());
        const std::string rgb = Bytes(pixels.GetFileStore());
        // Four pixels of three bytes; the loop below indexes up to byte 9 and relies on this.
        ASSERT_EQ(rgb.size(), 12u);
        std::string reds;
        for (int i = 0; i < 4; ++i) reds.push_back(rgb[3 * i]);
        EXPECT_EQ(reds, c.reds);
    }
}

TEST(PixelData, PaddingOfTheTwoMakersCTIsWorkedOutFromTheFirstPixels) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    const wchar_t* ct = L"1.2.840.10008.5.1.4.1.1.2";
    struct SCase {
        const wchar_t* sopClass;
        std::string samples;
        int padding; // as read afterwards
    };
    // The image declares -2000 in every case. Three leading samples of -1024 change it; if the
    // third differs, or the SOP class is another one, the declared value stays. In the third case
    // the samples agree with it already.
    const SCase cases[] = {
        {ct, Words({-1024, -1024, -1024, 7}), -1024},
        {ct, Words({-1024, -1024, -1000, 7}), -2000},
        {ct, Words({-2000, -2000, -2000, 7}), -2000},
        {L"1.2.840.10008.5.1.4.1.1.4", Words({-1024, -1024, -1024, 7}), -2000},
    };
    for (const SCase& c : cases) {
        CDImage image(NTest::MakeSet({{NDcm::tagSOPClassUID, c.sopClass},
                                      {NDcm::CTag(0x0008, 0x0070), L"TREVANE MEDICAL SYSTEMS"},
                                      {NDcm::CTag(0x0028, 0x0120), L"-2000"}}));
        image.SetEncodedPixelData(CDMetaPixelData(Grey(2, 2, 16, 16, 15, true)), Store(c.samples),
                                  NDcm::uidTSExplicitLittleEndian);
        CDPixelData pixels(&image, 0);
        const CPixelPadding padding = pixels.GetPixelPadding();
        EXPECT_TRUE(padding.m_bDefined);
        // The value is kept as an unsigned word, -1024 as 64512; the cast brings the sign back.
        EXPECT_EQ(static_cast<short>(padding.m_wValue), c.padding);
    }
    // One message for four images: the repair is logged, and a padding value that stays is not.
    ASSERT_EQ(log.Logged(13306).size(), 1u);
    EXPECT_NE(log.Logged(13306)[0].find("Original: -2000, Repaired: -1024"), std::string::npos);
}

TEST(PixelData, LossyPreparationReplacesPaddingByTheSmallestOtherSampleLessOne) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    struct SCase {
        bool sign;
        int padding;
        std::string samples;
        int replaced;
    };
    // The search for the minimum passes over padding samples: 12 and 70 give 11, -1024 and 300
    // give -1025. At the bottom of the range, 0 or -32768, nothing is subtracted, as the value
    // would wrap round. With no other sample the search ends where it began, at 32767 or 65535,
    // and one less is 32766 or 65534.
    const SCase cases[] = {
        {false, 5000, Words({5000, 0, 7, 5000}), 0},
        {false, 5000, Words({5000, 12, 70, 5000}), 11},
        {true, -2000, Words({-2000, -1024, 300, -2000}), -1025},
        {true, -2000, Words({-2000, -32768, 300, -2000}), -32768},
        // Only padding: the minimum stays at its start.
        {true, -2000, Words({-2000, -2000, -2000, -2000}), 32766},
        {false, 5000, Words({5000, 5000, 5000, 5000}), 65534},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.padding) + " to " + std::to_string(c.replaced));
        // The cast keeps the bit pattern, so -2000 is held as 63536 and matches the samples'
        // bytes.
        CPixelPadding padding{true, static_cast<WORD>(c.padding)};
        CDPixelData pixels(Grey(2, 2, 16, 16, 15, c.sign), Store(c.samples), padding,
                           CDPixelData::CreateIdentityCodec());
        pixels.ChangePixelPaddingForLossyCompression();
        EXPECT_EQ(pixels.GetPixelPadding().m_wValue, static_cast<WORD>(c.replaced));
        const std::string out = Bytes(pixels.GetFileStore());
        // The first and last samples are padding in every case, so bytes 0-1 and 6-7 must hold the
        // new value.
        EXPECT_EQ(out.substr(0, 2), Words({c.replaced}));
        EXPECT_EQ(out.substr(6, 2), Words({c.replaced}));
        // The two samples between are either both padding and replaced as well, or image data that
        // must come through unchanged.
        const bool allPadding = c.samples.substr(2, 4) == Words({c.padding, c.padding});
        EXPECT_EQ(out.substr(2, 4), allPadding ? Words({c.replaced, c.replaced}) : c.samples.substr(2, 4));
    }
    // One message per case. The same count is expected again at the end, where the two calls that
    // change nothing must add none.
    EXPECT_EQ(log.Logged(12508).size(), 6u);
    // Without a padding value, or with bytes, nothing changes.
    CDPixelData none(Grey(2, 2, 16, 16, 15, false), Store(Words({1, 2, 3, 4})), CPixelPadding(),
                     CDPixelData::CreateIdentityCodec());
    none.ChangePixelPaddingForLossyCompression();
    CDPixelData bytes(Grey(2, 2, 8, 8, 7, false), Store("\x01\x02\x03\x04"), CPixelPadding{true, 1},
                      CDPixelData::CreateIdentityCodec());
    // The padding value 1 does occur as the first byte, so a replacement would show in the
    // comparison.
    bytes.ChangePixelPaddingForLossyCompression();
    EXPECT_EQ(Bytes(bytes.GetFileStore()), "\x01\x02\x03\x04");
    EXPECT_EQ(log.Logged(12508).size(), 6u);
}

} // namespace
