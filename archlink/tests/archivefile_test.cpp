// The PACS archive image files against fixtures that a script lays out
// element by element (pydicom, dcmcjpeg): the reader's layouts and refusals,
// the writer's files read back by the reader and by dcmdump with the
// pixels pydicom reads from the sources, and the JPEG thumbnail that djpeg
// decodes.
#include "archlink/archivefile/pacsfileexceptions.h"
#include "archlink/archivefile/pacsfilereader.h"
#include "archlink/archivefile/pacsfilewriter.h"
#include "archlink/archivefile/pacsicon.h"
#include "archlink/archivefile/pacstags.h"
#include "archivetest.h"
#include "basecraft/filestore.h"
#include "basecraft/guidts.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "platform/file.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using NArchiveTest::kCases;
using NArchiveTest::OpenRead;
using NArchiveTest::RawBytes;

// A Part 10 file read whole into a set.
std::unique_ptr<NDcm::CSet> LoadSet(const std::string& path) {
    NDcm::CStrm strm(NDcm::CStrm::modeRead);
    EXPECT_TRUE(strm.Open(CString::FromUtf8(path))) << path;
    NDcm::PART10INFO info;
    strm.ReadPart10HeaderX(&info, nullptr);
    auto set = std::make_unique<NDcm::CSet>();
    EXPECT_TRUE(strm.ReadSet(set.get(), 0xFFFFFFFFu));
    return set;
}

// The bytes of a frame of byte data as the file holds them.
std::string FileBytes(const NDcm::CFrame& frame) { return RawBytes(frame.GetLittleEndianFileStore(true)); }

bool Has(const NDcm::CSet& set, NDcm::CTag tag) { return set.FindValue(tag, &set) != nullptr; }

int CompressionId(const NDcm::CSet& set) {
    int id = -1;
    const NDcm::CValue* value = set.FindValue(NPacs::tagNorvixCompressionId, &set);
    if (value) value->Get(&id);
    return id;
}

RG<unsigned> Offsets(const NDcm::CSet& set) {
    RG<unsigned> offsets;
    if (const NDcm::CValue* value = set.FindValue(NPacs::tagNorvixFrameOffsetTable, &set)) value->Get(&offsets);
    return offsets;
}

// The set written as an archive file at path; the caller's file stays open
// after the writer is gone.
void WriteArchive(NDcm::CSet* set, const std::string& path, NPacs::EPreferredCodec preferred) {
    CFile file;
    ASSERT_TRUE(file.Open(CString::FromUtf8(path), CFile::modeCreate | CFile::modeReadWrite));
    CPacsFileWriter(&file).WriteSet(set, preferred);
    EXPECT_TRUE(file.IsOpen());
}

std::string Dcmdump(const std::string& path, int* status) {
    std::string output;
    *status = NTest::Run("dcmdump -q '" + path + "' 2>&1", &output);
    return output;
}

struct SReadCase {
    const char* file;
    unsigned repair;
    const char* error; // the start of the expected message, or null
    bool invalidData; // CGInvalidDataException, else CPacsFileReaderException
    int frames;
    const char* syntax;
    bool byteData;
    const char* expected; // the frames' bytes: a file of the fixtures, or null
    int logs13367;
};

TEST(PacsFileReader, LayoutsAndRefusalsOfScriptFiles) {
    const std::string kLittle = "Failed to read the set, unsupported transfer syntax: 1.2.840.10008.1.2.1";
    const SReadCase cases[] = {
        {"r_id0_8bit_noid.dcm", 0, nullptr, false, 1, "1.2.840.10008.1.2.2", true, "r_id0_8bit_noid.raw", 1},
        {"r_id0_8bit_pressivo_header.dcm", 0, nullptr, false, 1, "1.2.840.10008.1.2.2", true, "r_id0_8bit_noid.raw", 0},
        {"r_id0_8bit_little_header.dcm", 0, kLittle.c_str(), true, 0, nullptr, false, nullptr, 0},
        {"r_id0_16bit_3f.dcm", 0, nullptr, false, 3, "1.2.840.10008.1.2.2", false, "r_id0_16bit_3f.raw", 0},
        {"r_id17_3f.dcm", 0, nullptr, false, 3, "1.2.840.10008.1.2.4.50", true, "jpeg", 0},
        {"r_id17_1f_table16.dcm", 0, nullptr, false, 1, "1.2.840.10008.1.2.4.50", true, "jpeg_0.jpgframe", 0},
        {"r_id51.dcm", 0, nullptr, false, 1, "1.2.840.10008.1.2.4.100", true, "mpeg.frame", 0},
        {"r_id17_1f_notable.dcm", 0, "Failed to read tag DCM_NORVIX_FRAME_OFFSET_TABLE", true, 0, nullptr, false,
         nullptr, 0},
        {"r_offsets_00.dcm", 0, "Detected invalid pixeldataframe offset, i = 0cbyte= 0", true, 0, nullptr, false,
         nullptr, 0},
        {"r_offsets_size_mismatch.dcm", 0,
         "DCM_NORVIX_FRAME_OFFSET_TABLE size (2) is different from DCM_IMGNUMBEROFFRAMES (3)", true, 0, nullptr,
         false, nullptr, 0},
        // Offsets 4 bytes apart leave a frame of -4 bytes behind the item head.
        {"r_id17_close_offsets.dcm", 0, "Detected invalid pixeldataframe offset, i = 0cbyte= -4", true, 0, nullptr,
         false, nullptr, 0},
        // Frames that the file does not hold are refused when opened, not when used.
        {"r_truncated.dcm", 0, "Pixel data frame 0 of 160 bytes", true, 0, nullptr, false, nullptr, 0},
        {"r_unknown_id.dcm", 0, "Unknown Norvix Compression type: 99", true, 0, nullptr, false, nullptr, 0},
        {"r_repair.dcm", 3, nullptr, false, 1, "1.2.840.10008.1.2.2", true, "r_id0_8bit_noid.raw", 0},
        {"r_repair.dcm", 0, nullptr, false, 1, "1.2.840.10008.1.2.2", true, "r_id0_8bit_noid.raw", 0},
    };
    NTest::CTempDir dir;
    int cases_run = 0;
    for (const SReadCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " repair " + std::to_string(c.repair));
        // A log file of the case's own: the capture appends.
        NTest::CLogCapture log(dir / (std::to_string(++cases_run) + ".log"));
        CPacsFileReader reader(OpenRead(kCases + c.file), 0xFFFFFFFFu,
                               static_cast<CPacsFileReader::ERepair>(c.repair), true);
        std::unique_ptr<NDcm::CSet> set;
        try {
            set = reader.Read();
            EXPECT_EQ(c.error, nullptr) << "read without the expected error";
        } catch (const CGInvalidDataException& e) {
            ASSERT_TRUE(c.error && c.invalidData) << e.GetMessage().ToUtf8();
            EXPECT_EQ(e.GetMessage().ToUtf8().rfind(c.error, 0), 0u) << e.GetMessage().ToUtf8();
            continue;
        } catch (const CPacsFileReaderException& e) {
            ASSERT_TRUE(c.error && !c.invalidData) << e.GetMessage().ToUtf8();
            EXPECT_EQ(e.GetMessage().ToUtf8().rfind(c.error, 0), 0u) << e.GetMessage().ToUtf8();
            continue;
        }
        if (!set) continue;
        EXPECT_EQ(static_cast<int>(log.Logged(13367).size()), c.logs13367);
        EXPECT_FALSE(Has(*set, NPacs::tagPixelDataGroupLength));
        const NDcm::CPixelData* pixels = set->GetPixelData();
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(pixels->GetFrameCount(), c.frames);
        EXPECT_EQ(pixels->GetTransferSyntax().ToString().ToUtf8(), c.syntax);
        std::string bytes, expected;
        for (int i = 0; i < c.frames; ++i) {
            EXPECT_EQ(pixels->GetFrame(i).GetFragment(0).IsLittleEndian(), c.byteData);
            EXPECT_FALSE(pixels->GetFrame(i).GetFragment(0).IsInMemory()) << "frames stay in the file";
            // The values of the file in the order of the host: what pydicom gives.
            bytes += RawBytes(pixels->GetFrame(i).GetLittleEndianFileStore(true));
            if (std::string(c.expected) == "jpeg")
                expected += NTest::ReadFile(kCases + "jpeg_" + std::to_string(i) + ".jpgframe");
        }
        if (expected.empty()) expected = NTest::ReadFile(kCases + c.expected);
        // A single native frame is the whole value: an odd frame keeps its pad byte.
        if (c.frames == 1 && expected.size() % 2 && bytes.size() == expected.size() + 1) bytes.pop_back();
        EXPECT_TRUE(bytes == expected) << bytes.size() << " bytes against " << expected.size();
        const bool repaired = c.repair == 3;
        if (std::string(c.file) == "r_repair.dcm") {
            EXPECT_EQ(Has(*set, NPacs::tagNorvixCompressionId), !repaired);
            // The toolkit's stream drops the thumbnail sequence of every set
            // it reads, repaired or not.
            EXPECT_FALSE(Has(*set, NPacs::tagNorvixThumbnailSequence));
            EXPECT_EQ(log.Logged(13653).size(), 1u);
        }
    }
}

TEST(PacsFileReader, PlainReadKeepsEveryElementAndAReaderServesSeveralReads) {
    CPacsFileReader reader(OpenRead(kCases + "r_id0_16bit_3f.dcm"), 0xFFFFFFFFu, CPacsFileReader::eRepairNone, false);
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<NDcm::CSet> set = reader.Read();
        EXPECT_EQ(Offsets(*set).GetSize(), 3);
        EXPECT_EQ(CompressionId(*set), 0);
        ASSERT_NE(set->FindValue(NDcm::tagPixelData), nullptr);
    }
}

struct SWriteCase {
    const char* source;
    NPacs::EPreferredCodec preferred;
    int id;
    const char* expected; // pydicom's pixels of the source, dcmcjpeg's frames ("jpeg"), or the MPEG-2 frame
    int log;
};

// The decoded frames of the set as pydicom lays out pixels (by pixel).
std::string DecodedPixels(std::unique_ptr<NDcm::CSet> set) {
    CDImage image(std::move(set));
    std::string bytes;
    const CDMetaPixelData meta = image.GetDecodedMetaPixelData();
    for (int i = 0; i < image.GetFrameCount(); ++i) {
        CFileStore frame;
        EXPECT_TRUE(image.GetDecodedPixelData(&frame, i));
        std::string plain = RawBytes(frame);
        if (meta.m_bPerPlane && meta.m_nSamplesPerPixel == 3) {
            const std::size_t plane = plain.size() / 3;
            std::string interleaved(plain.size(), '\0');
            for (std::size_t p = 0; p < plane; ++p)
                for (std::size_t s = 0; s < 3; ++s) interleaved[p * 3 + s] = plain[s * plane + p];
            plain = interleaved;
        }
        bytes += plain;
    }
    return bytes;
}

TEST(PacsFileWriter, EveryLayoutReadsBackAsTheSourcesPixelsAndDcmdumpReadsIt) {
    using namespace NPacs;
    const SWriteCase cases[] = {
        {"w_8bit_1f.dcm", eCodecNone, 0, "w_8bit_1f.raw", 0},
        {"w_8bit_3f.dcm", eCodecNone, 0, "w_8bit_3f.raw", 0},
        {"w_16bit_1f.dcm", eCodecNone, 0, "w_16bit_1f.raw", 0},
        {"w_16bit_3f.dcm", eCodecNone, 0, "w_16bit_3f.raw", 0},
        {"w_u16.dcm", eCodecPressivo, 20, "w_u16.raw", 0},
        {"w_u8.dcm", eCodecPressivo, 21, "w_u8.raw", 0},
        {"w_s16.dcm", eCodecPressivo, 22, "w_s16.raw", 0},
        {"w_s8.dcm", eCodecPressivo, 23, "w_s8.raw", 0},
        {"w_rgb_planar.dcm", eCodecPressivo, 29, "w_rgb_planar.raw", 0},
        {"w_square_128.dcm", eCodecClarivo, 27, "w_square_128.raw", 0},
        {"w_u16_2f.dcm", eCodecClarivo, 20, "w_u16_2f.raw", 13542},
        {"s_jpeg_3f_undefined.dcm", eCodecPressivo, 17, "jpeg", 0},
        {"w_mpeg2.dcm", eCodecNone, 51, "mpeg.frame", 0},
    };
    NTest::CTempDir dir;
    int cases_run = 0;
    for (const SWriteCase& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " preferred " + std::to_string(c.preferred));
        // A log file of the case's own: the capture appends.
        NTest::CLogCapture log(dir / (std::to_string(++cases_run) + ".log"));
        const std::string path = dir / "out.dcm";
        std::unique_ptr<NDcm::CSet> source = LoadSet(kCases + c.source);
        WriteArchive(source.get(), path, c.preferred);
        if (c.log) {
            EXPECT_EQ(log.Logged(c.log).size(), 1u);
        }
        EXPECT_EQ(CompressionId(*source), c.id);
        EXPECT_FALSE(Has(*source, NPacs::tagPixelDataGroupLength));

        int status = 0;
        const std::string dump = Dcmdump(path, &status);
        EXPECT_EQ(status, 0) << dump;
        EXPECT_NE(dump.find("(7fd1,1010) SL " + std::to_string(c.id)), std::string::npos) << dump;

        std::unique_ptr<NDcm::CSet> read = CPacsFileReader(OpenRead(path), 0xFFFFFFFFu, CPacsFileReader::eRepairNone,
                                                           true).Read();
        ASSERT_NE(read->GetPixelData(), nullptr);
        EXPECT_EQ(CompressionId(*read), c.id);
        const std::string expectedName = c.expected;
        if (expectedName == "jpeg" || expectedName == "mpeg.frame") {
            const NDcm::CPixelData* pixels = read->GetPixelData();
            for (int i = 0; i < pixels->GetFrameCount(); ++i) {
                const std::string want = expectedName == "jpeg"
                                             ? NTest::ReadFile(kCases + "jpeg_" + std::to_string(i) + ".jpgframe")
                                             : NTest::ReadFile(kCases + expectedName);
                EXPECT_TRUE(FileBytes(pixels->GetFrame(i)) == want) << "frame " << i;
            }
            EXPECT_EQ(pixels->GetFrameCount(), expectedName == "jpeg" ? 3 : 1);
            // The multi-frame and JPEG layouts give the caller's set a table
            // of zeros; MPEG-2 has none.
            EXPECT_EQ(Offsets(*source).GetSize(), expectedName == "jpeg" ? 3 : 0);
            continue;
        }
        const std::string decoded = DecodedPixels(std::move(read));
        const std::string expected = NTest::ReadFile(kCases + c.expected);
        EXPECT_TRUE(decoded == expected) << decoded.size() << " bytes against " << expected.size();
    }
}

// The value of Pixel Data in the written file: its bytes from the offset
// that the element head ends at.
std::string PixelDataValue(const std::string& path, unsigned* length) {
    const std::string bytes = NTest::ReadFile(path);
    const std::string head("\x7F\xE0\x00\x10OB\x00\x00", 8);
    const std::size_t at = bytes.rfind(head);
    if (at == std::string::npos || at + 12 > bytes.size()) return std::string();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at + 8);
    *length = static_cast<unsigned>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    return bytes.substr(at + 12);
}

TEST(PacsFileWriter, OffsetTablesAndLengthsOfTheLayouts) {
    NTest::CTempDir dir;
    // Three native 16-bit frames of 8 x 10: {0, s, 2s}, length 3s.
    {
        std::unique_ptr<NDcm::CSet> set = LoadSet(kCases + "w_16bit_3f.dcm");
        WriteArchive(set.get(), dir / "native.dcm", NPacs::eCodecNone);
        const RG<unsigned> zeros = Offsets(*set);
        ASSERT_EQ(zeros.GetSize(), 3);
        EXPECT_EQ(zeros[0] + zeros[1] + zeros[2], 0u);
        std::unique_ptr<NDcm::CSet> read = LoadSet(dir / "native.dcm");
        const RG<unsigned> offsets = Offsets(*read);
        ASSERT_EQ(offsets.GetSize(), 3);
        EXPECT_EQ(offsets[0], 0u);
        EXPECT_EQ(offsets[1], 160u);
        EXPECT_EQ(offsets[2], 320u);
        unsigned length = 0;
        EXPECT_EQ(PixelDataValue(dir / "native.dcm", &length).size(), 480u);
        EXPECT_EQ(length, 480u);
    }
    // Three JPEG frames: {16, 16 + 8 + a, ...}, closed by the item head (FFFE,E00D).
    {
        std::unique_ptr<NDcm::CSet> set = LoadSet(kCases + "s_jpeg_3f_undefined.dcm");
        WriteArchive(set.get(), dir / "jpeg.dcm", NPacs::eCodecPressivo);
        std::unique_ptr<NDcm::CSet> read = LoadSet(dir / "jpeg.dcm");
        const RG<unsigned> offsets = Offsets(*read);
        ASSERT_EQ(offsets.GetSize(), 3);
        const unsigned a = static_cast<unsigned>(NTest::ReadFile(kCases + "jpeg_0.jpgframe").size());
        const unsigned b = static_cast<unsigned>(NTest::ReadFile(kCases + "jpeg_1.jpgframe").size());
        EXPECT_EQ(offsets[0], 16u);
        EXPECT_EQ(offsets[1], 16u + 8 + a);
        EXPECT_EQ(offsets[2], 16u + 8 + a + 8 + b);
        unsigned length = 0;
        const std::string value = PixelDataValue(dir / "jpeg.dcm", &length);
        ASSERT_EQ(value.size(), length);
        EXPECT_EQ(value.substr(0, 8), std::string("\xFE\xFF\x00\xE0\x00\x00\x00\x00", 8));
        EXPECT_EQ(value.substr(value.size() - 8), std::string("\xFE\xFF\x0D\xE0\x00\x00\x00\x00", 8));
    }
    // An MPEG-2 image, also when uncompressed is preferred: one frame at 16, no table.
    {
        std::unique_ptr<NDcm::CSet> set = LoadSet(kCases + "w_mpeg2.dcm");
        WriteArchive(set.get(), dir / "mpeg.dcm", NPacs::eCodecNone);
        unsigned length = 0;
        const std::string value = PixelDataValue(dir / "mpeg.dcm", &length);
        EXPECT_EQ(value.substr(16, length - 24), NTest::ReadFile(kCases + "mpeg.frame"));
        EXPECT_FALSE(Has(*LoadSet(dir / "mpeg.dcm"), NPacs::tagNorvixFrameOffsetTable));
    }
}

TEST(PacsFileWriter, SetsWithoutPixelDataAndRefusals) {
    NTest::CTempDir dir;
    {
        std::unique_ptr<NDcm::CSet> set = LoadSet(kCases + "s_nopixel.dcm");
        WriteArchive(set.get(), dir / "plain.dcm", NPacs::eCodecPressivo);
        int status = 0;
        const std::string dump = Dcmdump(dir / "plain.dcm", &status);
        EXPECT_EQ(status, 0) << dump;
        EXPECT_NE(dump.find("=BigEndianExplicit"), std::string::npos) << dump;
        EXPECT_EQ(dump.find("7fd1"), std::string::npos) << dump;
    }
    {
        // Number of Frames that the pixel data does not hold.
        std::unique_ptr<NDcm::CSet> set = LoadSet(kCases + "w_8bit_1f.dcm");
        set->InsertValue(NPacs::tagNumberOfFrames, CString(L"4"));
        CFile file;
        ASSERT_TRUE(file.Open(CString::FromUtf8(dir / "bad.dcm"), CFile::modeCreate | CFile::modeReadWrite));
        EXPECT_THROW(CPacsFileWriter(&file).WriteSet(set.get(), NPacs::eCodecNone), CPacsFileWriterException);
    }
    EXPECT_THROW(CPacsFileWriter::CompressionIdToTransferSyntax(static_cast<cr_ex_type>(26)),
                 CPacsFileWriterException);
}

const NDcm::CSet& ThumbnailItem(const NDcm::CSet& set) {
    const NDcm::CValue* value = set.FindValue(NPacs::tagNorvixThumbnailSequence, &set);
    EXPECT_NE(value, nullptr);
    static const NDcm::CSet empty;
    if (!value || !value->GetSequence() || value->GetSequence()->GetSize() != 1) return empty;
    return value->GetSequence()->GetAt(0);
}

int ItemInteger(const NDcm::CSet& item, NDcm::CTag tag) {
    int number = -1;
    if (const NDcm::CValue* value = item.FindValue(tag, &item)) value->Get(&number);
    return number;
}

TEST(PacsThumbnail, JpegIconThatDjpegDecodesAndTheWriterStores) {
    NTest::CTempDir dir;
    std::unique_ptr<NDcm::CSet> set = LoadSet(kCases + "w_square_128.dcm");
    NPacs::CreateAndInsertNorvixThumbnailSequence(set.get());
    EXPECT_EQ(ThumbnailItem(*set).FindValue(NDcm::CTag(0x0028, 0x1050)), nullptr);
    // A second thumbnail replaces the first; window attributes are copied.
    set->InsertValue(NDcm::CTag(0x0028, 0x1050), CString(L"1500"));
    set->InsertValue(NDcm::CTag(0x0028, 0x1051), CString(L"3000"));
    NPacs::CreateAndInsertNorvixThumbnailSequence(set.get());
    const NDcm::CSet& item = ThumbnailItem(*set);
    EXPECT_NE(item.FindValue(NDcm::CTag(0x0028, 0x1050)), nullptr);
    EXPECT_EQ(ItemInteger(item, NPacs::tagNorvixCompressionId), 26);
    EXPECT_EQ(ItemInteger(item, NDcm::CTag(0x0029, 0x1010)), 0);
    EXPECT_EQ(ItemInteger(item, NDcm::CTag(0x0029, 0x1014)), 0);
    const NDcm::CValue* pixelValue = item.FindValue(NDcm::tagPixelData);
    ASSERT_NE(pixelValue, nullptr);
    EXPECT_EQ(pixelValue->GetVR(), NDcm::EVR_OB);
    const std::string jpeg = RawBytes(pixelValue->GetPixelData()->GetFrame(0).GetLittleEndianFileStore(true));
    ASSERT_GE(jpeg.size(), 2u);
    EXPECT_EQ(jpeg.substr(0, 2), std::string("\xFF\xD8"));
    NTest::WriteFile(dir / "icon.jpg", jpeg);
    std::string pnm;
    ASSERT_EQ(NTest::Run("djpeg -pnm '" + dir / "icon.jpg" + "'", &pnm), 0);
    EXPECT_EQ(pnm.rfind("P5\n128 128\n", 0), 0u) << pnm.substr(0, 20);

    // The archive file carries it; dcmdump reads the file.
    WriteArchive(set.get(), dir / "thumb.dcm", NPacs::eCodecNone);
    int status = 0;
    const std::string dump = Dcmdump(dir / "thumb.dcm", &status);
    EXPECT_EQ(status, 0) << dump;
    EXPECT_NE(dump.find("(0009,1010) SQ"), std::string::npos) << dump;
    EXPECT_NE(dump.find("(7fd1,1010) SL 26"), std::string::npos) << dump;

    CPacsFileReader::Repair(set.get(), CPacsFileReader::eRepairThumbnailSequence);
    EXPECT_FALSE(Has(*set, NPacs::tagNorvixThumbnailSequence));
    EXPECT_TRUE(Has(*set, NPacs::tagNorvixCompressionId));
}

TEST(PacsThumbnail, MultiFrameIconNamesTheRepresentativeFrame) {
    std::unique_ptr<NDcm::CSet> set = LoadSet(kCases + "w_16bit_3f.dcm");
    set->InsertValue(NDcm::CTag(0x0028, 0x6010), 3u); // Representative Frame Number, from 1
    NPacs::CreateAndInsertNorvixThumbnailSequence(set.get());
    EXPECT_EQ(ItemInteger(ThumbnailItem(*set), NDcm::CTag(0x0029, 0x1014)), 2);
}

} // namespace
