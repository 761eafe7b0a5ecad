// The uncompressed transfer syntaxes against pydicom: the pixel data of
// pydicom's test files (extracted at build time by gen_pixel_cases.py),
// decoded and encoded through the identity codecs, give the frames that
// pydicom decodes, and the descriptions give the sizes pydicom expects.
#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "codec_test_util.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kCases = LV_PIXEL_CASES;

struct SCase {
    std::string name;
    CGUID syntax;
    CCodecMetaData meta;
    int frames = 0;
    LONGLONG frameLength = 0; // pydicom's expected length of a frame
    bool swap = false; // words of a big-endian stream, swapped on reading
    bool hasPixels = false; // pydicom's pixels are in the stored order
};

std::vector<SCase> ReadCases() {
    std::vector<SCase> cases;
    for (const std::string& line : NTest::ReadLines(kCases + "/cases.txt")) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        if (f.size() != 15) continue;
        SCase c;
        c.name = f[0];
        c.syntax = CGUID(CString::FromUtf8(f[1]));
        c.meta.m_size = CSize(std::stoi(f[3]), std::stoi(f[2]));
        c.meta.m_nBitsAllocated = std::stoi(f[4]);
        c.meta.m_nBitsStored = std::stoi(f[5]);
        c.meta.m_nHighBit = std::stoi(f[6]);
        c.meta.m_bSigned = f[7] == "1";
        c.meta.m_nSamplesPerPixel = std::stoi(f[8]);
        c.meta.m_ePhotoInterp = PhotoInterpFromString(CString::FromUtf8(f[9]));
        c.meta.m_bPerPlane = f[10] == "1";
        c.frames = std::stoi(f[11]);
        c.frameLength = std::stoll(f[12]);
        c.swap = f[13] == "1";
        c.hasPixels = f[14] == "1";
        cases.push_back(c);
    }
    return cases;
}

// The bytes of Pixel Data in little-endian order, as the toolkit's reader
// hands them over.
std::string StoredPixelData(const SCase& c) {
    std::string bytes = NTest::ReadFile(kCases + "/" + c.name + ".raw");
    if (c.swap)
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

using NCodecTest::Bytes;
using NCodecTest::Store;

// Frames decoded from the stored bytes through the codec of the syntax.
std::string DecodeFrames(const SCase& c) {
    const std::unique_ptr<CCodec> codec = CCodec::CreateInstance(c.syntax);
    EXPECT_TRUE(codec->IsIdentity()) << c.name;
    const std::string stored = StoredPixelData(c);
    const CFileStore all = Store(stored);
    const DWORD frameBytes = static_cast<DWORD>(c.meta.GetByteSize());
    std::string frames;
    for (int i = 0; i < c.frames; ++i) {
        CFileStore encoded = all.Skip(frameBytes * static_cast<DWORD>(i));
        encoded.SetLength(frameBytes);
        CFileStore plain;
        codec->DecodeX(&plain, encoded, c.meta, nullptr);
        frames += Bytes(plain);
    }
    return frames;
}

TEST(IdentityPeer, CasesCoverTheUncompressedSyntaxes) {
    const auto cases = ReadCases();
    EXPECT_EQ(cases.size(), 7u);
    for (const CGUID& syntax :
         {NDcm::uidTSExplicitLittleEndian, NDcm::uidTSImplicitLittleEndian, NDcm::uidTSExplicitBigEndian})
        EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [&](const SCase& c) { return c.syntax == syntax; }))
            << syntax.ToString().ToUtf8();
}

TEST(IdentityPeer, DescriptionsAreValidAndSizedAsPydicomExpects) {
    for (const SCase& c : ReadCases()) {
        EXPECT_TRUE(c.meta.IsValid()) << c.name;
        EXPECT_EQ(c.meta.GetByteSize(), c.frameLength) << c.name;
    }
}

TEST(IdentityPeer, FramesDecodeAndEncodeUnchanged) {
    for (const SCase& c : ReadCases()) {
        const std::string frames = DecodeFrames(c);
        const std::string stored = StoredPixelData(c);
        // An odd length keeps its pad byte in the file, not in the frames.
        EXPECT_EQ(frames, stored.substr(0, frames.size())) << c.name;
        EXPECT_EQ(static_cast<LONGLONG>(frames.size()), c.frameLength * c.frames) << c.name;
        if (c.hasPixels) {
            EXPECT_EQ(frames, NTest::ReadFile(kCases + "/" + c.name + ".pixels")) << c.name;
        }

        const std::unique_ptr<CCodec> codec = CCodec::CreateInstance(c.syntax);
        const CFileStore plain = Store(frames);
        CCodecMetaData all = c.meta;
        all.m_size.cy *= c.frames;
        const CFileStore encoded = codec->EncodeX(plain, all, CPixelPadding(), L"");
        EXPECT_EQ(Bytes(encoded), frames) << c.name;
        EXPECT_TRUE(codec->GetEncodedMetaData(c.meta) == c.meta) << c.name;
    }
}

TEST(IdentityPeer, BigEndianFramesAreThePixelsOfTheLittleEndianFile) {
    for (const SCase& c : ReadCases()) {
        if (c.name != "MR_small_bigendian") continue;
        ASSERT_TRUE(c.syntax == NDcm::uidTSExplicitBigEndian);
        EXPECT_EQ(DecodeFrames(c), NTest::ReadFile(kCases + "/MR_small.pixels"));
        return;
    }
    FAIL() << "MR_small_bigendian was not extracted";
}

} // namespace
