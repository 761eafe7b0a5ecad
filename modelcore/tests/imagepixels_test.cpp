// Frames of images decoded and normalised, against pydicom's pixel_array
// and numpy's shift, mask and sign extension; frame counts, the frame list
// against the pixel data, and replacing pixel data.
#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "filetest.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/pixeldata.h"
#include "modeltest.h"
#include "tagstream/pixeldata.h"
#include "testsupport/filestorebytes.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using NTest::Bytes;
using NTest::Store;

// Prefix of a shell command, interpreter then script. Callers append a subcommand, norm or frames,
// and its file arguments, each preceded by a space.
const std::string kPeer = std::string(LV_PYDICOM_PYTHON) + " " + LV_PIXEL_PEER;

// numpy's normal form of grey samples of the description.
std::string NumpyNormalised(const NTest::CTempDir& dir, const std::string& raw, const CCodecMetaData& m) {
    // The input and output names are fixed within dir, so a later call overwrites the files of an
    // earlier one. The result is read back before returning, so a loop can share one directory.
    NTest::WriteFile(dir / "in.raw", raw);
    // The script takes its arguments by position: input, bits allocated, bits stored, high bit,
    // sign as 1 or 0, output. The path operator binds tighter than +, so each path is joined
    // before it is appended.
    const std::string command = kPeer + " norm " + dir / "in.raw" + " " + std::to_string(m.m_nBitsAllocated) + " " +
                                std::to_string(m.m_nBitsStored) + " " + std::to_string(m.m_nHighBit) + " " +
                                (m.m_bSigned ? "1" : "0") + " " + dir / "out.raw";
    // EXPECT and not ASSERT, because the fatal form returns void and cannot stand in a function
    // that returns a string.
    EXPECT_EQ(NTest::Run(command + " 2>&1"), 0) << command;
    return NTest::ReadFile(dir / "out.raw");
}

// One sample file and the frame count it must report. With prepare set, the test reads a converted
// copy and not the sample itself.
struct SFileCase {
    const char* name;
    const char* prepare; // a DCMTK tool run on the file first, or null
    int frames;
};

// Two references are used. The decoded bytes are held against pydicom's, and the normalised grey
// bytes against numpy working on our own decoded bytes, so a decoding fault and a normalising
// fault show up in different expectations.
TEST(ImagePixels, FramesDecodeToPydicomsPixelsAndNormaliseLikeNumpy) {
    const SFileCase cases[] = {
        {"CT_small.dcm", nullptr, 1},
        {"MR_small.dcm", nullptr, 1},
        {"MR_small_implicit.dcm", nullptr, 1},
        {"MR_small_bigendian.dcm", nullptr, 1},
        {"image_dfl.dcm", "dcmconv +te", 1},
        {"SC_rgb_small_odd.dcm", nullptr, 1},
        {"SC_rgb_rle_2frame.dcm", "dcmdrle", 2},
    };
    NTest::CTempDir dir;
    for (const SFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = NTest::kPydicomFiles + c.name;
        if (c.prepare) {
            // The converted copy goes to the temporary directory, which leaves the shared sample
            // as it was. Both pydicom and CDImage then read this copy.
            const std::string converted = dir / (std::string("prepared_") + c.name);
            ASSERT_EQ(NTest::Run(std::string(c.prepare) + " '" + path + "' '" + converted + "' 2>&1"), 0);
            path = converted;
        }
        // The redirection travels in the same string as the output path, and the shell parts them
        // at the space. The output file is overwritten for each case, so it is read back at once.
        ASSERT_EQ(NTest::Run(kPeer + " frames '" + path + "' " + dir / "pixels.raw 2>&1"), 0);
        const std::string expected = NTest::ReadFile(dir / "pixels.raw");

        CDImage image{CString::FromUtf8(path)};
        // The frame list is made against the pixel data, which loads the
        // file whole: Number of Frames of a class whose IOD has none is
        // read only then.
        image.GetFrame(0);
        // Fatal, because the loop below runs to this count and a wrong one would make the byte
        // comparison meaningless.
        ASSERT_EQ(image.GetFrameCount(), c.frames);
        std::string decoded, normalised;
        // Frames are appended in index order to match the single file that the peer wrote. With
        // the 2-frame RLE sample, frame 0 fills the first half of the string and frame 1 the
        // second.
        for (int i = 0; i < image.GetFrameCount(); ++i) {
            CFileStore frame;
            ASSERT_TRUE(image.GetDecodedPixelData(&frame, i));
            decoded += Bytes(frame);
            normalised += Bytes(image.GetFrame(i).GetNormalizedPixelData(0));
        }
        // Compared inside EXPECT_TRUE so that a failure prints the two lengths and not the raw
        // pixel bytes.
        EXPECT_TRUE(decoded == expected) << decoded.size() << " bytes against " << expected.size();
        const CDMetaPixelData& meta = image.GetEncodedMetaPixelData();
        if (!image.IsColor()) {
            EXPECT_TRUE(normalised == NumpyNormalised(dir, decoded, meta));
            // Normalising moves the stored bits to the bottom of the word, so the highest one
            // lands at stored - 1: 12 stored bits end at bit 11 wherever they began.
            EXPECT_EQ(image.GetNormalizedMetaPixelData().m_nHighBit, meta.m_nBitsStored - 1);
        } else {
            // RGB by pixel is the normal form already.
            EXPECT_TRUE(normalised == expected);
        }
    }
}

// Grey layouts with stored bits anywhere in their words and noise above
// and below them.
TEST(ImagePixels, GreyLayoutsNormaliseLikeNumpy) {
    // A layout to normalise and the word width expected afterwards. The high bit expected
    // afterwards is not listed, since it follows from stored.
    struct SLayout {
        int allocated, stored, high;
        bool sign;
        int normalisedAllocated;
    };
    // Samples of up to 8 stored bits come out in 8-bit words, wider ones stay at 16. For {16, 10,
    // 13} the sample lies in bits 4 to 13: shift right by 4, keep 10 bits. For {16, 6, 9, signed}
    // it lies in bits 4 to 9, and after the shift bit 5 is the sign that fills bits 6 and 7.
    const SLayout layouts[] = {
        {16, 12, 11, false, 16}, {16, 12, 11, true, 16}, {16, 12, 15, true, 16}, {16, 10, 13, false, 16},
        {16, 8, 15, false, 8},   {16, 8, 7, true, 8},    {16, 6, 9, true, 8},    {8, 6, 5, true, 8},
        {8, 7, 7, false, 8},     {16, 16, 15, true, 16},
    };
    NTest::CTempDir dir;
    // A fixed seed gives the same bytes on each run, so a failing layout can be reproduced.
    std::mt19937 random(34);
    for (const SLayout& l : layouts) {
        SCOPED_TRACE(std::to_string(l.allocated) + "/" + std::to_string(l.stored) + "/" + std::to_string(l.high) +
                     (l.sign ? " signed" : ""));
        CCodecMetaData meta;
        // 21 samples, an odd number, so the 8-bit results also have an odd length.
        meta.m_size = CSize(7, 3);
        meta.m_nSamplesPerPixel = 1;
        meta.m_nBitsAllocated = l.allocated;
        meta.m_nBitsStored = l.stored;
        meta.m_nHighBit = l.high;
        meta.m_bSigned = l.sign;
        std::string raw(static_cast<std::size_t>(meta.GetByteSize()), '\0');
        // Whole bytes are random, including bits outside the sample. A missing mask or a wrong
        // shift would therefore change the result, which zero-filled spare bits would hide.
        for (char& b : raw) b = static_cast<char>(random());
        // The identity codec marks the bytes as already decoded. Normalize refuses data that still
        // has a real codec, as DecodingFailuresAreRefused shows.
        CDPixelData pixels(meta, Store(raw), CPixelPadding(), CDPixelData::CreateIdentityCodec());
        ASSERT_TRUE(pixels.Normalize());
        EXPECT_TRUE(Bytes(pixels.GetFileStore()) == NumpyNormalised(dir, raw, meta));
        EXPECT_EQ(pixels.GetCodecMetaData().m_nBitsAllocated, l.normalisedAllocated);
        EXPECT_EQ(pixels.GetCodecMetaData().m_nHighBit, l.stored - 1);
        // Normalising again changes nothing.
        const std::string once = Bytes(pixels.GetFileStore());
        EXPECT_TRUE(pixels.Normalize());
        EXPECT_TRUE(Bytes(pixels.GetFileStore()) == once);
    }
}

// A case worked by hand, independent of numpy. The little-endian bytes FF 0F are 0x0FFF; bit 11 is
// the sign bit and is set, so bits 12 to 15 are filled with ones and the result is 0xFFFF, or -1.
TEST(ImagePixels, SignedTwelveBitSampleBecomesMinusOne) {
    CCodecMetaData meta;
    meta.m_size = CSize(1, 1);
    meta.m_nSamplesPerPixel = 1;
    meta.m_nBitsAllocated = 16;
    meta.m_nBitsStored = 12;
    meta.m_nHighBit = 11;
    meta.m_bSigned = true;
    CDPixelData pixels(meta, Store(std::string("\xFF\x0F", 2)), CPixelPadding(), CDPixelData::CreateIdentityCodec());
    ASSERT_TRUE(pixels.Normalize());
    EXPECT_EQ(Bytes(pixels.GetFileStore()), std::string("\xFF\xFF", 2));
}

// A native image of the given frames, each filled with its own number.
std::unique_ptr<CDImage> MakePixelImage(int frames, const wchar_t* numberOfFrames, int storedFrames = -1) {
    // storedFrames lets the pixel data hold a different number of frames than the element claims;
    // left negative, it follows frames. A null numberOfFrames leaves the image without the
    // element.
    auto image = NTest::MakeImage(L"1.2.3.4.5", L"1.2.3.4");
    CDMetaPixelData meta;
    meta.m_size = CSize(4, 2);
    meta.m_nSamplesPerPixel = 1;
    meta.m_nBitsAllocated = 8;
    meta.m_nBitsStored = 8;
    meta.m_nHighBit = 7;
    RG<CFileStore> stores;
    // 4 x 2 pixels of 8 bits need exactly 8 bytes. Frame 0 is eight times 'a', frame 2 eight times
    // 'c', so a test can tell from the bytes which frame it was given.
    for (int i = 0; i < (storedFrames < 0 ? frames : storedFrames); ++i)
        stores.Add(Store(std::string(8, static_cast<char>('a' + i))));
    // This must come before the element is edited: setting pixel data can itself write Number of
    // Frames, which would undo the value the caller asked for.
    image->SetEncodedPixelData(meta, stores, NDcm::uidTSExplicitLittleEndian);
    if (numberOfFrames)
        image->InsertValue(NDcm::CTag(0x0028, 0x0008), CString(numberOfFrames));
    else
        image->RemoveValue(NDcm::CTag(0x0028, 0x0008));
    // Drops what the image has cached, so that later getters see the element as edited here.
    image->InvalidateCache();
    return image;
}

TEST(ImagePixels, FrameCountAndFrameAccess) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    // Without Number of Frames the image counts as having one frame.
    auto single = MakePixelImage(1, nullptr);
    EXPECT_EQ(single->GetFrameCount(), 1);
    EXPECT_EQ(Bytes(single->GetFrame(0).ReadEncodedData()), "aaaaaaaa");

    // A count of zero is read as 1. The message is logged again on each call, so two calls leave
    // two entries.
    auto zero = MakePixelImage(1, L"0");
    EXPECT_EQ(zero->GetFrameCount(), 1);
    EXPECT_EQ(zero->GetFrameCount(), 1);
    EXPECT_EQ(NTest::LoggedIn(dir / "log.txt", 13344).size(), 2u);
    // The log is cumulative: the count adds the third entry, and the representative frame, which
    // needs the count too, adds the fourth.
    auto negative = MakePixelImage(1, L"-3");
    EXPECT_EQ(negative->GetFrameCount(), 1);
    EXPECT_EQ(negative->GetRepresentativeFrame(), 0);
    EXPECT_EQ(NTest::LoggedIn(dir / "log.txt", 13344).size(), 4u);

    auto three = MakePixelImage(3, L"3");
    EXPECT_TRUE(three->IsMultiFrame());
    EXPECT_EQ(Bytes(three->GetFrame(2).GetNormalizedPixelData(0)), "cccccccc");
    // An index out of range, below or above, yields a shared empty frame and not an error.
    // Comparing addresses shows that it is the same object, and the mismatched image further down
    // gets it as well.
    const CDFrame* fallback = &three->GetFrame(-1);
    EXPECT_EQ(&three->GetFrame(3), fallback);
    EXPECT_TRUE(Bytes(fallback->ReadEncodedData()).empty());
    EXPECT_NE(&three->GetFrame(0), fallback);

    // Number of Frames says 3, the pixel data hold 2: no frame is given.
    auto mismatch = MakePixelImage(3, L"3", 2);
    EXPECT_EQ(&mismatch->GetFrame(0), fallback);
    EXPECT_EQ(NTest::LoggedIn(dir / "log.txt", 10193).size(), 1u);
    CFileStore out;
    EXPECT_FALSE(mismatch->GetDecodedPixelData(&out, 0));
    // A count that no pixel data hold asks for no frame at all.
    auto huge = MakePixelImage(3, L"2147483647", 2);
    // The list starts with one entry, so finding it empty proves that the call cleared it and did
    // not just leave it alone.
    RG<CFileStore> frames{CFileStore()};
    huge->GetNormalizedPixelData(&frames);
    EXPECT_TRUE(frames.IsEmpty());
}

// The element counts from 1 and the result from 0, so "4" gives 3. Values outside the range are
// clamped: "0" gives 0, and "99" of 10 frames gives 9. Without the element the expected values
// equal a fifth of the count rounded down: 4 gives 0, 5 gives 1, 10 gives 2.
TEST(ImagePixels, RepresentativeFrame) {
    struct SCase {
        int frames;
        const wchar_t* representative;
        int expected;
    };
    const SCase cases[] = {{1, nullptr, 0}, {2, nullptr, 0}, {4, nullptr, 0}, {5, nullptr, 1}, {10, nullptr, 2},
                           {10, L"0", 0},   {10, L"99", 9},  {10, L"4", 3},   {10, L"10", 9}};
    for (const SCase& c : cases) {
        // The temporary wide string lives until the end of this full expression, so its pointer
        // stays valid throughout the call.
        auto image = MakePixelImage(c.frames, c.frames > 1 ? std::to_wstring(c.frames).c_str() : nullptr);
        if (c.representative) image->InsertValue(NDcm::CTag(0x0028, 0x6010), CString(c.representative));
        EXPECT_EQ(image->GetRepresentativeFrame(), c.expected) << c.frames << " " << (c.representative != nullptr);
    }
}

TEST(ImagePixels, ReplacingPixelDataWritesNumberOfFramesWhereNeeded) {
    CDMetaPixelData meta;
    meta.m_size = CSize(2, 2);
    meta.m_nSamplesPerPixel = 1;
    meta.m_nBitsAllocated = meta.m_nBitsStored = 8;
    meta.m_nHighBit = 7;
    const CFileStore frame = Store("wxyz");
    // 3 frames by 1: Number of Frames becomes 1 only where it was.
    for (bool had : {true, false}) {
        // In the second round three frames are stored while the element is absent, and the
        // replacement must not add it for a single frame.
        auto image = MakePixelImage(3, had ? L"3" : nullptr);
        image->SetEncodedPixelData(meta, frame, NDcm::uidTSExplicitLittleEndian);
        EXPECT_EQ(NTest::Text(image->FindValue(NDcm::CTag(0x0028, 0x0008))), had ? "1" : "<null>");
        EXPECT_EQ(image->GetFrameCount(), 1);
        EXPECT_EQ(image->GetSize(), CSize(2, 2));
        EXPECT_EQ(Bytes(image->GetFrame(0).GetNormalizedPixelData(0)), "wxyz");
    }
    // 1 frame by 4.
    auto image = MakePixelImage(1, nullptr);
    // Several frames cannot be described without the element, so here it must be created. The last
    // frame differs from the others, so that reading frame 3 cannot pass by returning another one.
    image->SetEncodedPixelData(meta, RG<CFileStore>{frame, frame, frame, Store("1234")},
                               NDcm::uidTSExplicitLittleEndian);
    EXPECT_EQ(NTest::Text(image->FindValue(NDcm::CTag(0x0028, 0x0008))), "4");
    EXPECT_EQ(image->GetFrameCount(), 4);
    EXPECT_EQ(Bytes(image->GetFrame(3).GetNormalizedPixelData(0)), "1234");

    // One frame replaced; out of range or without pixel data nothing changes.
    EXPECT_TRUE(image->SetEncodedPixelData(Store("abcd"), 1));
    EXPECT_EQ(Bytes(image->GetFrame(1).ReadEncodedData()), "abcd");
    // A neighbouring frame keeps its bytes when frame 1 is replaced.
    EXPECT_EQ(Bytes(image->GetFrame(3).ReadEncodedData()), "1234");
    // Index 4 is one past the last of the four frames.
    EXPECT_FALSE(image->SetEncodedPixelData(Store("abcd"), 4));
    auto bare = NTest::MakeImage(L"1.2.9", L"1.2.3.4");
    EXPECT_FALSE(bare->SetEncodedPixelData(Store("abcd"), 0));
    // The refused call must not leave an empty pixel data element behind.
    EXPECT_EQ(bare->GetPixelData(), nullptr);
}

TEST(ImagePixels, DecodingFailuresAreRefused) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    // Short native data.
    CCodecMetaData meta;
    meta.m_size = CSize(32, 32);
    meta.m_nSamplesPerPixel = 1;
    meta.m_nBitsAllocated = meta.m_nBitsStored = 8;
    meta.m_nHighBit = 7;
    // 32 x 32 pixels of 8 bits need 1024 bytes, and 1000 are given, 24 too few.
    CDPixelData shortData(meta, Store(std::string(1000, 'x')), CPixelPadding(), CDPixelData::CreateIdentityCodec());
    EXPECT_FALSE(shortData.Decode(0));
    EXPECT_EQ(log.Count({"Image file smaller than calculated image size"}), 1);
    // Still encoded data are not normalised.
    CDPixelData encoded(meta, Store(std::string(1024, 'x')), CPixelPadding(),
                        CCodec::CreateInstance(NDcm::uidTSRLELossless));
    // This data has the full 1024 bytes, so its length cannot be the reason for the refusal; the
    // RLE codec is.
    EXPECT_FALSE(encoded.Normalize());

    // A transfer syntax that no codec serves: the frame does not decode.
    auto image = MakePixelImage(1, nullptr);
    // The pixel data are built by hand, as frames under a UID that has no codec, and the same UID
    // is then set on the image so that the two agree.
    std::vector<std::unique_ptr<NDcm::CFrame>> frames;
    frames.push_back(std::make_unique<NDcm::CFrame>(Store("abcdefgh"), true));
    auto pixelData = std::make_unique<NDcm::CPixelData>();
    pixelData->SetFrames(&frames, CGUID(L"1.2.3.99.1"));
    image->SetPixelData(std::move(pixelData));
    image->SetTransferSyntax(CGUID(L"1.2.3.99.1"));
    // The failure reaches the caller as empty data, with one log entry to tell why.
    EXPECT_TRUE(Bytes(image->GetFrame(0).GetNormalizedPixelData(0)).empty());
    EXPECT_EQ(NTest::LoggedIn(dir / "log.txt", 12852).size(), 1u);
}

TEST(ImagePixels, DescriptionsAreReadAndRepaired) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    struct SCase {
        const wchar_t* photo;
        const wchar_t* samples;
        const wchar_t* planar;
        const wchar_t* high;
        int samplesRead;
        bool perPlane;
        int highRead;
        int logged;
    };
    // In order: three samples for a grey image become one; a high bit of 15 over 12 stored bits is
    // accepted; a high bit of 16 lies outside a 16-bit word and becomes 15; 4:2:2 data marked as
    // planar are read by pixel; one sample for RGB becomes three. A logged value of 0 means that
    // no message is looked for.
    const SCase cases[] = {
        {L"MONOCHROME2", L"3", nullptr, L"15", 1, false, 15, 10214},
        {L"MONOCHROME2", L"1", nullptr, L"15", 1, false, 15, 0},
        {L"MONOCHROME2", L"1", nullptr, L"16", 1, false, 15, 13570},
        {L"YBR_FULL_422", L"3", L"1", L"7", 3, false, 7, 13568},
        {L"RGB", L"1", L"0", L"7", 3, false, 7, 13569},
    };
    for (const SCase& c : cases) {
        auto image = NTest::MakeImage(L"1.2.3.4.5", L"1.2.3.4");
        image->InsertValue(NDcm::tagColumns, 4);
        image->InsertValue(NDcm::tagRows, 2);
        image->InsertValue(NDcm::CTag(0x0028, 0x0004), CString(c.photo));
        image->InsertValue(NDcm::tagSamplesPerPixel, CString(c.samples));
        if (c.planar) image->InsertValue(NDcm::CTag(0x0028, 0x0006), CString(c.planar));
        // The high bit text also selects the word: "7" goes with 8 bits allocated and stored, the
        // others with 16 allocated and 12 stored.
        const bool eight = c.high[0] == L'7';
        image->InsertValue(NDcm::tagBitsAllocated, eight ? 8 : 16);
        image->InsertValue(NDcm::tagBitsStored, eight ? 8 : 12);
        image->InsertValue(NDcm::CTag(0x0028, 0x0102), CString(c.high));
        image->InsertValue(NDcm::tagPixelRepresentation, 0);
        // The repairs happen while the description is read, so the messages are in the log after
        // this call.
        const CDMetaPixelData& meta = image->GetEncodedMetaPixelData();
        SCOPED_TRACE(meta.ToString().ToUtf8());
        EXPECT_TRUE(meta.IsValid());
        EXPECT_EQ(meta.m_nSamplesPerPixel, c.samplesRead);
        EXPECT_EQ(meta.m_bPerPlane, c.perPlane);
        EXPECT_EQ(meta.m_nHighBit, c.highRead);
        if (c.logged) {
            EXPECT_FALSE(NTest::LoggedIn(dir / "log.txt", c.logged).empty());
        }
    }
    // The 4:2:2 repair sets the samples as well.
    EXPECT_EQ(NTest::LoggedIn(dir / "log.txt", 13569).size(), 2u);
    EXPECT_EQ(NTest::LoggedIn(dir / "log.txt", 10216).size(), 3u);
    // Written back, the module reads the same.
    auto image = NTest::MakeImage(L"1.2.3.4.6", L"1.2.3.4");
    CDMetaPixelData meta;
    meta.m_size = CSize(5, 3);
    meta.m_ePhotoInterp = PI_RGB;
    meta.m_nSamplesPerPixel = 3;
    // Planar order is chosen because it differs from the by-pixel order read in the cases above,
    // so the round trip shows that it is really written.
    meta.m_bPerPlane = true;
    meta.m_nBitsAllocated = meta.m_nBitsStored = 8;
    meta.m_nHighBit = 7;
    ASSERT_TRUE(meta.WriteTo(image.get()));
    EXPECT_TRUE(image->GetEncodedMetaPixelData() == meta);
    EXPECT_TRUE(image->IsColor());
    // A default-constructed description is refused and not written.
    EXPECT_FALSE(CDMetaPixelData().WriteTo(image.get()));
}

} // namespace

namespace {

// The answer depends on the SOP class, the maker and the padding value together. The second
// maker's name ends in a space and must still match, and a CT image without a padding value needs
// no repair.
TEST(ImagePixels, PaddingRepairIsForCTOfTheTwoMakersOnly) {
    struct SCase {
        const wchar_t *sopClass, *maker, *padding;
        bool repair;
    };
    const wchar_t* ct = L"1.2.840.10008.5.1.4.1.1.2";
    const SCase cases[] = {
        {ct, L"TREVANE MEDICAL SYSTEMS", L"-2000", true},
        {ct, L"Morvalle Medical Systems ", L"-2000", true},
        {ct, L"TREVANE MEDICAL SYSTEMS", nullptr, false},
        {L"1.2.840.10008.5.1.4.1.1.4", L"TREVANE MEDICAL SYSTEMS", L"0", false},
        {ct, L"OTHER MEDICAL SYSTEMS", L"-2000", false},
    };
    for (const SCase& c : cases) {
        CDImage image(NTest::MakeSet({{NDcm::tagSOPClassUID, c.sopClass},
                                      {NDcm::CTag(0x0008, 0x0070), c.maker},
                                      {NDcm::CTag(0x0028, 0x0120), c.padding}}));
        EXPECT_EQ(CDPixelData::NeedToRepairPixelPadding(&image), c.repair) << CString(c.maker).ToUtf8();
    }
}

} // namespace

namespace {

// A multi-resolution frame: the frame's decoding state picks the level for
// a display scale, and each level decodes to its own size.
TEST(ImagePixels, FramesDecodeToReducedLevels) {
    CDImage source{CString::FromUtf8(NTest::kPydicomFiles + "CT_small.dcm")};
    CFileStore plain;
    ASSERT_TRUE(source.GetDecodedPixelData(&plain, 0));
    const CDMetaPixelData meta = source.GetEncodedMetaPixelData();
    const std::unique_ptr<CCodec> clarivo = CCodec::CreateInstance(NDcm::uidTSOstrelClarivo);
    // Makes sure that a real codec was found. With a pass-through codec there would be no reduced
    // levels to test.
    ASSERT_FALSE(clarivo->IsIdentity());
    const CFileStore encoded = clarivo->EncodeX(plain, meta, CPixelPadding(), CString());

    auto image = NTest::MakeImage(L"1.2.3.4.7", L"1.2.3.4");
    // The image gets the codec's description of its encoded output and not the source's, since the
    // two may differ.
    image->SetEncodedPixelData(CDMetaPixelData(clarivo->GetEncodedMetaData(meta)), encoded, NDcm::uidTSOstrelClarivo);
    const CDFrame& frame = image->GetFrame(0);
    CSize size;
    // 128 x 128 pixels make one reduced level.
    EXPECT_EQ(frame.GetSuggestedLevel(0.25, &size), 1);
    // A scale of 0.25 would need only 32 x 32 pixels, but level 1 is the smallest there is, so its
    // 64 x 64 is suggested.
    EXPECT_EQ(size, CSize(64, 64));
    CFileStore out;
    CDMetaPixelData description;
    ASSERT_TRUE(frame.DecodeToLevel(&out, &description, 1));
    EXPECT_EQ(description.m_size, CSize(64, 64));
    // Two bytes for each of the 64 x 64 pixels, 8192 in all.
    EXPECT_EQ(out.GetLength(), 64u * 64u * 2u);
    // The same store and description are used again, so this also shows that level 0 replaces what
    // level 1 left in them. Its bytes equal the source, so the encoding lost nothing.
    ASSERT_TRUE(frame.DecodeToLevel(&out, &description, 0));
    EXPECT_TRUE(Bytes(out) == Bytes(plain));
    EXPECT_TRUE(description == meta);
}

} // namespace
