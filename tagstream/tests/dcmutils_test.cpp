// The toolkit's utilities: person names in their normal form, the data
// files loaded up front, and JPEG files as data sets, compared with what
// DCMTK's img2dcm makes of the same cjpeg output and decoded by dcmdjpeg
// to djpeg's pixels; broken and foreign JPEG files give no set.
#include "basecraft/guidts.h"
#include "tagstream/dcmutils.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/dictionary.h"
#include "tagstream/pixeldata.h"
#include "tagstream/servicetable.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/validator.h"
#include "tagstream/tests/definitionfixture.h"
#include "tagstream/tests/part10files.h"
#include "testsupport/logcapture.h"
#include "testsupport/pnm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace NDcm;

namespace {

// m_dir has to come first: m_log opens its file inside that folder and is destroyed before it.
class DcmUtils : public ::testing::Test {
protected:
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(DcmUtils, NormalizePersonName) {
    // A value holds up to three groups divided by =, each of up to five components divided by ^.
    // Blanks and empty parts at the end of a component, group or value go; empty ones in front
    // stay, because position gives them their meaning. Backslashes divide whole values and are all
    // kept.
    const struct {
        std::wstring name, normal;
        // The warnings are counted per value for groups and per group for components. In the fifth
        // row both values have four groups, giving 2, and the two groups of six components in the
        // first value give the other 2. An empty fourth group counts too, as =Doe^John== shows.
        int groupWarnings, componentWarnings;
    } cases[] = {
        {L"Doe ^John ^^^", L"Doe^John", 0, 0},
        {L"A=B=C=D", L"A=B=C", 1, 0},
        {L"Doe^John\\Roe^Jane ", L"Doe^John\\Roe^Jane", 0, 0},
        {L"A^B^C^D^E^F", L"A^B^C^D^E", 0, 1},
        {L"A^B^C^D^E^F=G^H^I^J^K^L=M=N\\O=P=Q=R", L"A^B^C^D^E=G^H^I^J^K=M\\O=P=Q", 2, 2},
        {L"Yamada^Tarou=\u5C71\u7530^\u592A\u90CE=\u3084\u307E\u3060^\u305F\u308D\u3046",
         L"Yamada^Tarou=\u5C71\u7530^\u592A\u90CE=\u3084\u307E\u3060^\u305F\u308D\u3046", 0, 0},
        {L"=Doe^John==", L"=Doe^John", 1, 0},
        {L"^^^=^ =", L"", 0, 0},
        {L" Doe", L" Doe", 0, 0}, // leading blanks stay
        {L"", L"", 0, 0},
        {L"\\\\", L"\\\\", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        NTest::CTempDir dir;
        // A log for each case, so that the counts below belong to this name alone.
        NTest::CLogCapture log(dir / "log.txt");
        EXPECT_EQ(NDcmUtils::NormalizePersonName(CString(c.name)).Str(), c.normal);
        EXPECT_EQ(log.Logged(12876).size(), static_cast<std::size_t>(c.groupWarnings));
        EXPECT_EQ(log.Logged(12875).size(), static_cast<std::size_t>(c.componentWarnings));
        // The names never reach the log.
        for (const std::string& line : log.Logged(12876))
            EXPECT_EQ(line, "Too many component groups in /* withheld */, ignoring superfluous");
        for (const std::string& line : log.Logged(12875))
            EXPECT_EQ(line, "Too many components in /* withheld */, ignoring superfluous");
    }
}

// After loading, the record types, the IODs, the storage classes and the
// dictionary answer from the shipped files.
TEST_F(DcmUtils, LoadConfiguration) {
    // Has to come first and succeed: the lookups below read the tables it fills.
    ASSERT_TRUE(NDcmUtils::LoadConfiguration());
    // The id under which a failed load is reported, as the test without definition files shows.
    EXPECT_TRUE(m_log.Logged(10378).empty());
    const CDicomDirRecordType* image = CDicomDirRecordType::FindInstanceFromType(L"IMAGE");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetTypeParent(), CString(L"SERIES"));
    EXPECT_TRUE(CDicomDirRecordType::GetInstanceRoot().IsRoot());
    const CGUID ct(L"1.2.840.10008.5.1.4.1.1.2");
    // A tag belongs to a level of the hierarchy, not just to the class: the patient ID is found at
    // the patient level and not at the study level of the same class.
    EXPECT_TRUE(NDcmValidator::HasTag(ct, tagPatientID, NDcmValidator::levelPatient));
    EXPECT_FALSE(NDcmValidator::HasTag(ct, tagPatientID, NDcmValidator::levelStudy));
    const RG<CGUID>& storage = NDcm::GetStorageSopClassTable();
    EXPECT_NE(std::find(storage.begin(), storage.end(), ct), storage.end());
    EXPECT_EQ(NDcm::GetDescription(CTag(0x0008, 0x0052), CString()), CString(L"Query/Retrieve Level"));
}

// An application data folder without the definition files.
class DcmUtilsWithoutDefinitions : public NTest::CDefinitionFileTest {};

TEST_F(DcmUtilsWithoutDefinitions, LoadConfigurationReportsTheMissingFile) {
    // The failure comes back as false, not as an exception. The class of the exception appears
    // only in the log line checked below.
    EXPECT_FALSE(NDcmUtils::LoadConfiguration());
    const auto lines = m_log.Logged(10378);
    // One line only: the failure is reported once, however many files the folder lacks.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("internal error while loading class CGResourceNotFoundException: resource not found: "),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("dcmiod.xml"), std::string::npos) << lines[0];
}

// The stream is a temporary, closed at the end of the statement, so the file is complete when the
// function returns. Existing content is replaced, and an empty vector makes an empty file.
void Write(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Files that hold no baseline frame header, or one the set cannot describe.
TEST_F(DcmUtils, JpegFilesWithoutABaselineFrame) {
    // The length 0x000B is 11: it counts its own two bytes and the nine that follow, but not the
    // marker. Changing the number of components means changing the length as well.
    const std::vector<unsigned char> frame = {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10,
                                              0x00, 0x20, 0x01, 0x01, 0x11, 0x00};
    // Takes the head by value, so the caller's bytes stay as they are and calls can be nested, as
    // for small.jpg below.
    auto with = [](std::vector<unsigned char> head, const std::vector<unsigned char>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const struct {
        const char* name;
        // Since a segment length counts its own two bytes, 0 and 1 are impossible, and a reader
        // that followed them would stay inside the length field. 0x7FFF promises 32767 bytes where
        // one is left. Both have to end the search instead of moving the reader to a wrong place.
        std::vector<unsigned char> bytes;
        // The text logged is the same for every row, so only the id tells the cases apart: 12877
        // when the file does not begin with FF D8, 12878 when it does but no usable frame header
        // follows.
        int loggedId;
    } cases[] = {
        {"not a JPEG", {0x89, 'P', 'N', 'G'}, 12877},
        {"empty", {}, 12877},
        {"one byte", {0xFF}, 12877},
        {"end of image first", {0xFF, 0xD8, 0xFF, 0xD9}, 12878},
        {"a segment, then the end of the file", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00}, 12878},
        {"a segment longer than the file", {0xFF, 0xD8, 0xFF, 0xE0, 0x7F, 0xFF, 0x00}, 12878},
        {"a segment length of 1", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01}, 12878},
        {"a segment length of 0", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00}, 12878},
        {"a marker cut in half", {0xFF, 0xD8, 0xFF}, 12878},
        {"a frame header cut short", {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10}, 12878},
        {"four components", with({0xFF, 0xD8}, {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x20, 0x04}), 12878},
        {"precision 0", with({0xFF, 0xD8}, {0xFF, 0xC0, 0x00, 0x0B, 0x00, 0x00, 0x10, 0x00, 0x20, 0x01}), 12878},
        {"a progressive frame only",
         with({0xFF, 0xD8, 0xFF, 0xC2, 0x00, 0x0B, 8, 0, 16, 0, 32, 1, 1, 0x11, 0}, {0xFF, 0xD9}), 12878},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log.txt");
        Write(dir / "f.jpg", c.bytes);
        EXPECT_FALSE(NDcmUtils::ReadPixelDataFromJpegFile(CString::FromUtf8(dir / "f.jpg")));
        // Comparing the whole vector also checks that the fault is logged exactly once.
        EXPECT_EQ(log.Logged(c.loggedId), std::vector<std::string>{"Invalid JFIF header"});
    }
    // A minimal baseline file is taken.
    Write(m_dir / "small.jpg", with(with({0xFF, 0xD8}, frame), {0xFF, 0xD9}));
    // The file has a frame header but no tables and no picture data, and is still accepted: the
    // set is built from the headers without decoding anything.
    const auto set = NDcmUtils::ReadPixelDataFromJpegFile(CString::FromUtf8(m_dir / "small.jpg"));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->GetString(CTag(0x0028, 0x0004)), L"MONOCHROME2");
    // The planar configuration says how several samples of a pixel are laid out, so with one
    // component the tag has to be absent, not 0.
    EXPECT_FALSE(set->FindValue(CTag(0x0028, 0x0006)));

    NTest::CLogCapture log(m_dir / "missing.txt");
    EXPECT_FALSE(NDcmUtils::ReadPixelDataFromJpegFile(CString::FromUtf8(m_dir / "missing.jpg")));
    // A file that cannot be opened has its own id, and its message names the path, unlike those
    // for a bad header.
    EXPECT_EQ(log.Logged(12879), std::vector<std::string>{"Could not open pixel data file " + m_dir / "missing.jpg"});
}

// The interpretation of three components follows the markers that tell
// decoders whether the samples went through a colour transform, and the
// chrominance sampling.
TEST_F(DcmUtils, JpegFilesNameTheColoursTheyHold) {
    using Bytes = std::vector<unsigned char>;
    // The length 0x0010 is 16 and covers everything after the marker. The last row of the table
    // cuts the segment to a length of 7, and it then no longer counts as JFIF.
    const Bytes jfif = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    auto adobe = [](unsigned char transform) {
        // The transform is the last byte of the segment: 0 says that the samples were left as RGB,
        // 1 that they were turned into YCbCr.
        return Bytes{0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, transform};
    };
    // A three-component frame: the ids and the sampling of each component.
    auto frame = [](unsigned char a, unsigned char b, unsigned char c, unsigned char luma, unsigned char chroma) {
        // A sampling byte holds the horizontal factor in its high half and the vertical one in its
        // low half: 0x21 is two across and one down. The length 0x11 is 17, eight bytes up to the
        // component count and three for each component.
        return Bytes{0xFF, 0xC0, 0x00, 0x11, 8, 0, 16, 0, 32, 3, a, luma, 0, b, chroma, 1, c, chroma, 1};
    };
    const struct {
        const char* name;
        // Written to the file in this order. A JFIF segment outweighs an Adobe one that says no
        // transform, and the component ids are consulted only when neither marker is there: R, G,
        // B then means RGB, anything else YBR.
        std::vector<Bytes> segments;
        // What counts is chrominance against luminance, not the factors themselves: 0x22 with 0x22
        // is not subsampled and gives YBR_FULL, while 0x22 or 0x21 with 0x11 gives YBR_FULL_422.
        const char* photometric;
    } cases[] = {
        {"JFIF, 4:2:0", {jfif, frame(1, 2, 3, 0x22, 0x11)}, "YBR_FULL_422"},
        {"JFIF, 4:2:2", {jfif, frame(1, 2, 3, 0x21, 0x11)}, "YBR_FULL_422"},
        {"JFIF, 4:4:4", {jfif, frame(1, 2, 3, 0x11, 0x11)}, "YBR_FULL"},
        {"JFIF, 4:4:4 at factors of 2", {jfif, frame(1, 2, 3, 0x22, 0x22)}, "YBR_FULL"},
        {"Adobe, no transform", {adobe(0), frame(1, 2, 3, 0x11, 0x11)}, "RGB"},
        {"Adobe, YCbCr", {adobe(1), frame(1, 2, 3, 0x11, 0x11)}, "YBR_FULL"},
        {"Adobe, an unknown transform", {adobe(7), frame('R', 'G', 'B', 0x11, 0x11)}, "YBR_FULL"},
        {"JFIF before Adobe's no transform", {jfif, adobe(0), frame(1, 2, 3, 0x11, 0x11)}, "YBR_FULL"},
        {"no marker, ids R G B", {frame('R', 'G', 'B', 0x11, 0x11)}, "RGB"},
        {"no marker, ids 1 2 3", {frame(1, 2, 3, 0x21, 0x11)}, "YBR_FULL_422"},
        {"no marker, other ids", {frame(0, 1, 2, 0x11, 0x11)}, "YBR_FULL"},
        {"JFIF too short to count",
         {{0xFF, 0xE0, 0x00, 0x07, 'J', 'F', 'I', 'F', 0}, frame('R', 'G', 'B', 0x11, 0x11)},
         "RGB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = {0xFF, 0xD8};
        for (const Bytes& segment : c.segments) file.insert(file.end(), segment.begin(), segment.end());
        file.insert(file.end(), {0xFF, 0xD9});
        // The same name is used in every round. The set of the round before is gone by then, which
        // matters because a set refers to its file and does not copy it.
        Write(m_dir / "c.jpg", file);
        const auto set = NDcmUtils::ReadPixelDataFromJpegFile(CString::FromUtf8(m_dir / "c.jpg"));
        ASSERT_TRUE(set);
        EXPECT_EQ(set->GetString(CTag(0x0028, 0x0004)).ToUtf8(), c.photometric);
    }
    // A frame cut inside its component list is no frame.
    Write(m_dir / "cut.jpg", {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 8, 0, 16, 0, 32, 3, 1, 0x22, 0});
    // The header announces 17 bytes and three components, but the file ends after the first
    // component.
    EXPECT_FALSE(NDcmUtils::ReadPixelDataFromJpegFile(CString::FromUtf8(m_dir / "cut.jpg")));
}

// A portable anymap of the given samples per pixel, a smooth picture.
void WritePnm(const std::string& path, int samples, int width, int height) {
    std::ofstream out(path, std::ios::binary);
    out << (samples == 3 ? "P6\n" : "P5\n") << width << " " << height << "\n255\n";
    // Each channel has its own slope, so swapped channels would show: at x = 100, y = 50 the first
    // sample is (100 + 150) / 5 = 50 and the third (300 + 50) / 5 = 70. Neighbours differ by at
    // most 1 except where a value wraps from 255 to 0, which happens at 640 by 480 but not at 96
    // by 64.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int s = 0; s < samples; ++s) out.put(static_cast<char>((x * (s + 1) + y * (3 - s)) / 5 % 256));
}

using NTest::PnmSamples;

// Works for values that dcmdump prints in brackets, that is for texts. A binary number or an
// absent tag gives the word nothing, on which a caller's std::stod throws.
std::string DumpValue(const std::string& path, const std::string& tag) {
    std::string out;
    NTest::Run("dcmdump -q +P " + tag + " '" + path + "' 2>&1", &out);
    const auto open = out.find('['), close = out.find(']');
    return open == std::string::npos || close < open ? std::string("nothing") : out.substr(open + 1, close - open - 1);
}

// Callers compare the whole text, so a tag that only one of two files has shows up as a
// difference. The compression ratio, 0028,2112, is not among the tags, because it need not be
// equal in the files compared.
std::string ImagePixelModule(const std::string& path) {
    std::string out;
    NTest::Run("dcmdump -q +P 0028,0002 +P 0028,0004 +P 0028,0006 +P 0028,0010 +P 0028,0011 +P 0028,0100 "
               "+P 0028,0101 +P 0028,0102 +P 0028,0103 +P 0028,2110 +P 0028,2114 '" +
                   path + "' 2>&1",
               &out);
    return out;
}

// The set of a JPEG file written as a secondary capture Part 10 file.
bool WriteSecondaryCapture(CSet* set, const std::string& path) {
    // Changes the caller's set. The two identifiers are repeated in info below, since the data set
    // and the meta header of a file have to name the same object.
    set->InsertValue(tagSOPClassUID, CGUID(L"1.2.840.10008.5.1.4.1.1.7"));
    set->InsertValue(tagSOPInstanceUID, CGUID(L"1.2.3.4.5"));
    PART10INFO info;
    info.m_sopClassUID = CGUID(L"1.2.840.10008.5.1.4.1.1.7");
    info.m_sopInstanceUID = CGUID(L"1.2.3.4.5");
    // The syntax must be the one the pixel data is already coded in, as the stream is to be passed
    // on as it is.
    return NTest::WritePart10(*set, info, uidTSJPEG8BitDefault, path);
}

// The largest difference between the samples dcmdjpeg decodes from a Part
// 10 file and those djpeg decodes from its JPEG file; 256 when either fails
// or they differ in size.
int DcmdjpegAgainstDjpeg(const std::string& part10, const std::string& jpeg, const NTest::CTempDir& dir) {
    const std::string decoded = dir / "decoded.dcm", reference = dir / "djpeg.pnm";
    std::string out;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns int. After a failure the function goes on.
    EXPECT_EQ(NTest::Run("dcmdjpeg '" + part10 + "' '" + decoded + "' 2>&1", &out), 0) << out;
    EXPECT_EQ(NTest::Run("djpeg -outfile '" + reference + "' '" + jpeg + "' 2>&1", &out), 0) << out;
    CSet decodedSet;
    PART10INFO decodedInfo;
    // 256 is more than two 8-bit samples can differ by, so it fails whatever limit the caller
    // sets.
    if (!NTest::ReadPart10(decoded, &decodedSet, &decodedInfo) || !decodedSet.GetPixelData()) return 256;
    const CFileStore pixels = decodedSet.GetPixelData()->GetFrame(0).GetLittleEndianFileStore(true);
    const std::string expected = PnmSamples(reference);
    if (pixels.GetLength() != expected.size()) return 256;
    int worst = 0;
    // The cast to unsigned char comes first: where char is signed, a sample of 200 would otherwise
    // be read as -56.
    for (std::size_t i = 0; i < expected.size(); ++i)
        worst = std::max(worst, std::abs(int(pixels.GetData()[i]) - int(static_cast<unsigned char>(expected[i]))));
    return worst;
}

TEST_F(DcmUtils, JpegFilesAsPart10FilesMatchImg2dcmAndDjpeg) {
    for (const int samples : {1, 3}) {
        SCOPED_TRACE(samples);
        const std::string pnm = m_dir / "in.pnm", jpeg = m_dir / "in.jpg", ours = m_dir / "ours.dcm",
                          theirs = m_dir / "img2dcm.dcm";
        WritePnm(pnm, samples, 640, 480);
        std::string out;
        ASSERT_EQ(NTest::Run("cjpeg -quality 85 -outfile '" + jpeg + "' '" + pnm + "' 2>&1", &out), 0) << out;

        // The same picture coded progressively has no baseline frame.
        const std::string progressive = m_dir / "progressive.jpg";
        ASSERT_EQ(NTest::Run("cjpeg -progressive -outfile '" + progressive + "' '" + pnm + "' 2>&1", &out), 0) << out;
        {
            // The file name carries the sample count, so the second round does not read lines of
            // the first.
            NTest::CLogCapture log(m_dir / ("progressive" + std::to_string(samples) + ".txt"));
            EXPECT_FALSE(NDcmUtils::ReadPixelDataFromJpegFile(CString::FromUtf8(progressive)));
            EXPECT_EQ(log.Logged(12878), std::vector<std::string>{"Invalid JFIF header"});
        }

        const auto set = NDcmUtils::ReadPixelDataFromJpegFile(CString::FromUtf8(jpeg));
        ASSERT_TRUE(set);
        unsigned int value = 0;
        // The highest bit is the number of bits stored less one, 8 - 1 = 7, and a pixel
        // representation of 0 means unsigned samples.
        const struct {
            CTag tag;
            unsigned int expected;
        } numbers[] = {{CTag(0x0028, 0x0010), 480},
                       {CTag(0x0028, 0x0011), 640},
                       {CTag(0x0028, 0x0002), static_cast<unsigned>(samples)},
                       {tagBitsAllocated, 8},
                       {CTag(0x0028, 0x0101), 8},
                       {CTag(0x0028, 0x0102), 7},
                       {CTag(0x0028, 0x0103), 0}};
        for (const auto& n : numbers) {
            EXPECT_TRUE(set->GetValue(n.tag, &value)) << n.tag.ToString().ToUtf8();
            EXPECT_EQ(value, n.expected) << n.tag.ToString().ToUtf8();
        }
        // The file is referred to, not copied.
        const CPixelData* pixelData = set->GetPixelData();
        // The pointer is tested before it is used, and the assertion ends the test if it is null,
        // as the lines below follow it.
        ASSERT_TRUE(pixelData && pixelData->GetFrameCount() == 1);
        EXPECT_EQ(pixelData->GetTransferSyntax(), uidTSJPEG8BitDefault);
        EXPECT_FALSE(pixelData->GetFrame(0).GetFragment(0).IsInMemory());
        // The frame is the whole file, markers and headers included, not just the coded picture
        // data.
        EXPECT_EQ(pixelData->GetFrame(0).GetLength(), NTest::ReadFile(jpeg).size());

        // The set still points at in.jpg, so that file has to stay in place and unchanged until
        // this has been written.
        ASSERT_TRUE(WriteSecondaryCapture(set.get(), ours));
        ASSERT_EQ(NTest::Run("img2dcm -q '" + jpeg + "' '" + theirs + "' 2>&1", &out), 0) << out;
        EXPECT_EQ(ImagePixelModule(ours), ImagePixelModule(theirs));
        // img2dcm stores the stream without its JFIF segment: a ratio a little higher.
        double ratio = 0;
        ASSERT_TRUE(set->GetValue(CTag(0x0028, 0x2112), &ratio));
        // The margin is 3 percent of our own ratio: at 20 it allows a difference of 0.6.
        EXPECT_NEAR(ratio, std::stod(DumpValue(theirs, "0028,2112")), ratio * 0.03);
        // Two decoders may round differently by one step; a larger gap means that the file
        // describes its samples wrongly.
        EXPECT_LE(DcmdjpegAgainstDjpeg(ours, jpeg, m_dir), 1);
    }
}

// cjpeg's colour codings: img2dcm calls them all YBR_FULL_422, which makes
// DCMTK turn RGB samples into other colours; ours decode to djpeg's pixels.
TEST_F(DcmUtils, CjpegColourCodingsDecodeInDcmdjpegAsInDjpeg) {
    const struct {
        const char* options;
        const char* photometric;
        // RGB samples pass through no colour transform, so nothing is rounded there and they must
        // match exactly. The YBR rows allow one step.
        int maxDifference;
    } cases[] = {
        {"-rgb", "RGB", 0},
        {"-sample 1x1", "YBR_FULL", 1},
        {"-sample 2x1", "YBR_FULL_422", 1},
        {"", "YBR_FULL_422", 1},
    };
    // All three names are reused in each round; the set of a round ends with it, before cjpeg
    // writes the next file.
    const std::string pnm = m_dir / "in.pnm", jpeg = m_dir / "in.jpg", ours = m_dir / "ours.dcm";
    WritePnm(pnm, 3, 96, 64);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        std::string out;
        // The options stand unquoted so that the shell splits -sample 1x1 into two arguments. The
        // empty row takes cjpeg's defaults, which subsample the chrominance.
        ASSERT_EQ(NTest::Run(std::string("cjpeg ") + c.options + " -outfile '" + jpeg + "' '" + pnm + "' 2>&1", &out),
                  0)
            << out;
        const auto set = NDcmUtils::ReadPixelDataFromJpegFile(CString::FromUtf8(jpeg));
        ASSERT_TRUE(set);
        EXPECT_EQ(set->GetString(CTag(0x0028, 0x0004)).ToUtf8(), c.photometric);
        ASSERT_TRUE(WriteSecondaryCapture(set.get(), ours));
        // The check that gives the photometric name its meaning: dcmdjpeg picks its colour
        // transform by that name, and a wrong one would shift the samples far beyond the limit.
        EXPECT_LE(DcmdjpegAgainstDjpeg(ours, jpeg, m_dir), c.maxDifference);
    }
}

} // namespace
