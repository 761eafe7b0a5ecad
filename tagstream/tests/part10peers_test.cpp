// Single cases of Part 10 files that peers make, each read and written by
// our stream and judged by the peer: OB pixel data in big endian (8-bit and
// 1-bit), JPEG frames cut into fragments without a basic offset table (with
// and without an extended offset table), texts with CR LF in UTF-8 and
// GB18030, values too long for a 2-byte length, and writes that must be
// refused without leaving a file. The files are made at build time by
// pydicom and DCMTK (tests/gen_peer_fixtures.py) or are pydicom's samples.
#include "basecraft/guidts.h"
#include "platform/exception.h"
#include "tagstream/dicomexception.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "tagstream/tests/part10files.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace NDcm;

namespace {

const std::string kSamples = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";
const std::string kFixtures = std::string(LV_PEER_FIXTURES) + "/";
const CGUID kJpegLossless(L"1.2.840.10008.1.2.4.70");

using NTest::ReadPart10;
using NTest::WritePart10;

// Reads the file and writes it in the transfer syntax.
bool Rewrite(const std::string& original, const CGUID& transferSyntax, const std::string& copy) {
    CSet set;
    PART10INFO info;
    return ReadPart10(original, &set, &info) && WritePart10(set, info, transferSyntax, copy);
}

// dcmdump's listing of the elements named (+P), values whole, without the
// file's own header lines.
std::string Elements(const std::string& path, const std::string& tags) {
    std::string out;
    if (NTest::Run("dcmdump -q +L +U8 " + tags + " '" + path + "' 2>&1", &out) != 0) return "dcmdump failed: " + out;
    return out;
}

std::string Pixels(const std::string& path) { return Elements(path, "+P 7fe0,0010"); }

// The bytes of the first frame as the stream gives them to a codec.
std::string FrameBytes(const std::string& path) {
    CSet set;
    PART10INFO info;
    if (!ReadPart10(path, &set, &info) || !set.GetPixelData() || set.GetPixelData()->GetFrameCount() == 0)
        return "no frame";
    const CFileStore bytes = set.GetPixelData()->GetFrame(0).GetLittleEndianFileStore(true);
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetLength());
}

std::string Pydicom(const std::string& original, const std::string& copy) {
    return NTest::PydicomDifferences({{original, copy}});
}

class PeerCases : public ::testing::Test {
protected:
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

// OB is a stream of bytes in either byte order: 8-bit pixels written in
// Explicit VR Big Endian, and 1-bit pixels of a big-endian file written in
// little endian, keep their bytes, as DCMTK converts the same files.
TEST_F(PeerCases, OBPixelDataKeepsItsBytesInEveryByteOrder) {
    const struct {
        const char* file;
        const CGUID& syntax;
    } cases[] = {
        {"ExplVR_BigEnd.dcm", uidTSExplicitBigEndian},
        {"liver_expb_1frame.dcm", uidTSExplicitLittleEndian},
        {"liver_expb_1frame.dcm", uidTSExplicitBigEndian},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " in " + c.syntax.ToString().ToUtf8());
        const std::string ours = m_dir / "ours.dcm", theirs = m_dir / "theirs.dcm", oursLE = m_dir / "ours_le.dcm";
        ASSERT_TRUE(Rewrite(kSamples + c.file, c.syntax, ours));
        ASSERT_EQ(NTest::Run("dcmconv +te " + kSamples + c.file + " " + theirs), 0);
        ASSERT_EQ(NTest::Run("dcmconv +te " + ours + " " + oursLE), 0);
        const std::string pixels = Pixels(theirs);
        EXPECT_NE(pixels.find("(7fe0,0010) OB"), std::string::npos) << pixels.substr(0, 200);
        EXPECT_EQ(Pixels(oursLE), pixels);
        EXPECT_EQ(Pydicom(kSamples + c.file, ours), "");
        // The frame handed to a codec holds the bytes as DCMTK has them in little endian.
        EXPECT_EQ(FrameBytes(kSamples + c.file), FrameBytes(theirs));
    }
}

// JPEG frames cut into fragments of 1 KiB with an empty basic offset table
// (dcmcjpeg +fs 1 -ot), once more with an extended offset table beside it:
// the frames are found, what we write dcmdjpeg decodes to the original
// pixels, and the basic offset table stays empty beside the extended one.
TEST_F(PeerCases, FramesOfFragmentsWithoutABasicOffsetTable) {
    const std::string decoded = m_dir / "decoded.dcm";
    for (const char* file : {"mr3_jpeg_fragments.dcm", "mr3_jpeg_extended.dcm"}) {
        SCOPED_TRACE(file);
        CSet set;
        PART10INFO info;
        ASSERT_TRUE(ReadPart10(kFixtures + file, &set, &info));
        const CPixelData* pixels = set.GetPixelData();
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(pixels->GetFrameCount(), 3);
        for (int i = 0; i < 3; ++i) {
            const CFrame& frame = pixels->GetFrame(i);
            EXPECT_GT(frame.GetFragmentCount(), 1);
            const CFileStore bytes = frame.GetLittleEndianFileStore(true);
            ASSERT_GT(bytes.GetLength(), 4u);
            const BYTE* b = bytes.GetData();
            const UINT n = bytes.GetLength();
            // A whole JPEG codestream each: start of image to end of image.
            EXPECT_TRUE(b[0] == 0xFF && b[1] == 0xD8) << i;
            EXPECT_TRUE(b[n - 2] == 0xFF && b[n - 1] == 0xD9) << i;
        }
        const std::string copy = m_dir / "copy.dcm";
        ASSERT_TRUE(WritePart10(set, info, info.m_transferSyntaxUID, copy));
        std::string out;
        ASSERT_EQ(NTest::Run("dcmdjpeg " + copy + " " + decoded + " 2>&1", &out), 0) << out;
        EXPECT_EQ(Pixels(decoded), Pixels(kFixtures + "mr3.dcm"));
        EXPECT_EQ(Pydicom(kFixtures + file, copy), "");
        const std::string table = Elements(copy, "+P 7fe0,0001 +P 7fe0,0002 +P fffe,e000");
        const bool extended = set.FindValue(CTag(0x7FE0, 0x0001), &set) != nullptr;
        // The first item of the pixel data is the basic offset table.
        const std::string empty = "(fffe,e000) pi (no value available)";
        const std::size_t first = table.find("(fffe,e000) pi ");
        ASSERT_NE(first, std::string::npos) << table;
        EXPECT_EQ(table.compare(first, empty.size(), empty) == 0, extended) << table;
        EXPECT_EQ(Elements(copy, "+P 7fe0,0001 +P 7fe0,0002"), Elements(kFixtures + file, "+P 7fe0,0001 +P 7fe0,0002"));
    }
    EXPECT_TRUE(m_log.Logged(10347).empty());
}

// Lines of ST, LT and UT end in CR LF in UTF-8 and GB18030 data sets as in
// any other: dcmdump sees the same values, of the same lengths, in the copy.
TEST_F(PeerCases, TextsKeepCrLfInEveryCharacterSet) {
    const std::string texts = "+P 0008,0081 +P 0010,4000 +P 0040,a160 +P 0010,0010";
    for (const char* file : {"text_utf8.dcm", "text_gb18030.dcm"}) {
        SCOPED_TRACE(file);
        const std::string copy = m_dir / "copy.dcm";
        ASSERT_TRUE(Rewrite(kFixtures + file, uidTSExplicitLittleEndian, copy));
        const std::string theirs = Elements(kFixtures + file, texts);
        EXPECT_NE(theirs.find("five\r\nsix]"), std::string::npos) << theirs;
        EXPECT_EQ(Elements(copy, texts), theirs);
    }
}

// A value longer than a 2-byte length can carry (an LT and an FD list, in an
// implicit-VR file that pydicom wrote) goes out as UN in explicit VR, in
// both byte orders, as dcmconv writes it too; pydicom reads the same values.
TEST_F(PeerCases, ValuesTooLongForAShortLengthGoOutAsUN) {
    const std::string original = kFixtures + "long_values.dcm", theirs = m_dir / "theirs.dcm";
    ASSERT_EQ(NTest::Run("dcmconv +te " + original + " " + theirs + " 2>/dev/null"), 0);
    for (const CGUID* syntax : {&uidTSExplicitLittleEndian, &uidTSExplicitBigEndian}) {
        SCOPED_TRACE(syntax->ToString().ToUtf8());
        const std::string copy = m_dir / "copy.dcm";
        ASSERT_TRUE(Rewrite(original, *syntax, copy));
        const std::string dump = Elements(copy, "+P 0020,4000 +P 0040,9212");
        EXPECT_EQ(dump, Elements(theirs, "+P 0020,4000 +P 0040,9212"));
        EXPECT_NE(dump.find("(0020,4000) UN "), std::string::npos) << dump.substr(0, 100);
        EXPECT_EQ(Pydicom(original, copy), "");
    }
}

// Fragments under a native transfer syntax are refused with a clear error;
// no file is left, and a file the write would have replaced stays as it was,
// whether the write fails through the logging or the throwing operations or
// the writer's owner gives up by an exception of its own.
TEST_F(PeerCases, RefusedWritesLeaveNoFile) {
    CSet set;
    PART10INFO info;
    ASSERT_TRUE(ReadPart10(kFixtures + "mr3_jpeg_fragments.dcm", &set, &info));
    const std::string fresh = m_dir / "fresh.dcm", existing = m_dir / "existing.dcm";
    NTest::WriteFile(existing, "an older file");
    EXPECT_FALSE(WritePart10(set, info, uidTSExplicitLittleEndian, fresh));
    EXPECT_FALSE(WritePart10(set, info, uidTSImplicitLittleEndian, existing));
    EXPECT_EQ(m_log.Count({"cannot be written in 1.2.840.10008.1.2.1 unless its frames are decoded first"}), 1);
    {
        CStrm strm(CStrm::modeWrite);
        ASSERT_TRUE(strm.Open(CString::FromUtf8(existing)));
        info.m_transferSyntaxUID = uidTSExplicitBigEndian;
        strm.WritePart10HeaderX(info, CString());
        EXPECT_THROW(strm.WriteSetX(set), CDicomException);
    }
    try {
        CStrm strm(CStrm::modeWrite);
        ASSERT_TRUE(strm.Open(CString::FromUtf8(existing)));
        ASSERT_TRUE(strm.WritePart10Header(info, CString()));
        throw std::runtime_error("the caller's own failure");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(NTest::ListDir(m_dir.Path()), (std::vector<std::string>{"existing.dcm", "log.txt"}));
    EXPECT_EQ(NTest::ReadFile(existing), "an older file");

    // Written in its own syntax, the same set replaces the older file whole.
    ASSERT_TRUE(WritePart10(set, info, kJpegLossless, existing));
    EXPECT_EQ(Pydicom(kFixtures + "mr3_jpeg_fragments.dcm", existing), "");
    EXPECT_EQ(NTest::ListDir(m_dir.Path()), (std::vector<std::string>{"existing.dcm", "log.txt"}));
}

} // namespace
