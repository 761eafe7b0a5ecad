// The stream over disk files: a data set goes out in a few system calls
// with the bytes a memory file gets, the offset table filled afterwards
// lands where it belongs, pixel data left in another file is copied (as it
// is or with its words swapped), a file that refuses the gathered bytes
// fails the write that made them, and a file that cannot tell its length
// is read without being asked for it.
#include "basecraft/guidts.h"
#include "basecraft/memfile.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace strmdisk_test {

using namespace NDcm;

// A disk file that counts the writes handed to it and, when told, refuses
// those that would take it past a size.
class CCountingFile : public CFile {
public:
    void Write(const void* data, UINT count) override {
        ++m_writes;
        if (GetPosition() + count > m_limit) throw new CFileException(CFileException::diskFull, ENOSPC, GetFilePath());
        CFile::Write(data, count);
    }
    int m_writes = 0;
    ULONGLONG m_limit = ~0ULL;
};

std::string Contents(const CMemFile2& file) {
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<std::size_t>(file.GetLength()));
}

// A CT image as a scanner writes it: some 40 texts, numbers, a sequence,
// and 512x512 16-bit pixels that differ from byte to byte.
void FillImage(CSet* set, const CFileStore& pixels) {
    for (unsigned e = 0x1000; e < 0x1028; ++e)
        set->InsertValue(CTag(0x0018, e), FormatString(L"value %u of an acquisition", e));
    set->InsertValue(tagSOPClassUID, L"1.2.840.10008.5.1.4.1.1.2");
    set->InsertValue(tagSOPInstanceUID, L"1.2.999.31.4107.77.1");
    set->InsertValue(tagPatientName, L"Doe^Jane");
    set->InsertValue(tagRows, 512u);
    set->InsertValue(tagColumns, 512u);
    set->InsertValue(tagBitsAllocated, 16u);
    auto sequence = std::make_unique<CSequence>();
    auto item = std::make_unique<CSet>();
    item->InsertValue(CTag(0x0008, 0x1150), L"1.2.840.10008.5.1.4.1.1.2");
    sequence->InsertSet(0, std::move(item));
    set->InsertValue(tagReferencedImageSequence, std::move(sequence));
    std::vector<std::unique_ptr<CFrame>> frames;
    frames.push_back(std::make_unique<CFrame>(pixels, true));
    auto pixelData = std::make_unique<CPixelData>();
    pixelData->SetFrames(&frames, uidTSExplicitLittleEndian);
    set->InsertPixelData(std::move(pixelData));
}

CFileStore Pixels(unsigned length) {
    CFileStore store = CFileStore::CreateMemory(length);
    for (unsigned i = 0; i < length; ++i) store.GetData()[i] = static_cast<BYTE>(i * 31 + i / 251);
    return store;
}

const PART10INFO kInfo{CGUID(L"1.2.840.10008.5.1.4.1.1.2"), CGUID(L"1.2.999.31.4107.77.1"), uidTSExplicitLittleEndian};

class DiskStream : public ::testing::Test {
protected:
    // The meta information and the set written into memory.
    static std::string InMemory(const CSet& set, const CGUID& syntax = uidTSExplicitLittleEndian) {
        auto memory = std::make_shared<CMemFile2>();
        CStrm strm(CStrm::modeWrite, memory);
        PART10INFO info = kInfo;
        info.m_transferSyntaxUID = syntax;
        EXPECT_TRUE(strm.WritePart10Header(info, CString()));
        EXPECT_TRUE(strm.WriteSet(set));
        return Contents(*memory);
    }
    std::shared_ptr<CCountingFile> Create(const std::string& name) {
        auto file = std::make_shared<CCountingFile>();
        EXPECT_TRUE(file->Open(CString::FromUtf8(m_dir / name), CFile::modeCreate | CFile::modeReadWrite));
        return file;
    }

    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(DiskStream, AFileGoesOutInAFewWritesWithTheBytesOfAMemoryFile) {
    CSet set;
    FillImage(&set, Pixels(512 * 512 * 2));
    const std::string expected = InMemory(set);

    const auto file = Create("image.dcm");
    {
        CStrm strm(CStrm::modeWrite, file);
        ASSERT_TRUE(strm.WritePart10Header(kInfo, CString()));
        // The caller that writes to the file itself finds all of it there.
        EXPECT_EQ(file->GetLength(), strm.GetPosition());
        EXPECT_EQ(file->m_writes, 1);
        ASSERT_TRUE(strm.WriteSet(set));
        EXPECT_EQ(strm.GetPosition(), expected.size());
    }
    EXPECT_LE(file->m_writes, 4);
    EXPECT_EQ(NTest::ReadFile(m_dir / "image.dcm"), expected);

    // A file written by path takes its name complete, as before.
    {
        CStrm strm(CStrm::modeWrite);
        ASSERT_TRUE(strm.Open(CString::FromUtf8(m_dir / "byname.dcm")));
        ASSERT_TRUE(strm.WritePart10Header(kInfo, CString()) && strm.WriteSet(set));
    }
    EXPECT_EQ(NTest::ReadFile(m_dir / "byname.dcm"), expected);
}

TEST_F(DiskStream, TheOffsetTableFilledAfterwardsLandsInPlace) {
    std::vector<std::unique_ptr<CFrame>> frames;
    for (BYTE fill : {BYTE(1), BYTE(2), BYTE(3)}) {
        frames.push_back(std::make_unique<CFrame>());
        frames.back()->AddFragment(CFragment(std::vector<BYTE>(1001 + fill, fill)));
    }
    CPixelData pixels;
    pixels.SetFrames(&frames, uidTSJPEG8BitDefault);
    auto writeFrames = [&](CStrm* strm) {
        strm->SetTransferSyntax(uidTSJPEG8BitDefault);
        strm->WritePixelDataCompressedHeadX();
        const ULONGLONG table = strm->GetPosition();
        strm->WriteEmptyBasicOffsetTableX(3);
        RG<ULONGLONG> starts;
        for (int i = 0; i < 3; ++i) {
            starts.Add(strm->GetPosition());
            pixels.GetFrame(i).WriteCompressedToX(strm, true, true);
        }
        strm->FillEmptyBasicOffsetTableX(table, starts);
        strm->WritePixelDataCompressedTailX();
    };
    auto memory = std::make_shared<CMemFile2>();
    {
        CStrm strm(CStrm::modeWrite, memory);
        writeFrames(&strm);
    }
    const auto file = Create("frames.raw");
    {
        CStrm strm(CStrm::modeWrite, file);
        writeFrames(&strm);
    }
    EXPECT_EQ(NTest::ReadFile(m_dir / "frames.raw"), Contents(*memory));
}

TEST_F(DiskStream, PixelDataLeftInItsFileIsCopiedAsItIsOrSwapped) {
    // The source holds the pixels as a file does, behind a few other bytes.
    const CFileStore pixels = Pixels(300001);
    const std::string prefix = "0123456789";
    NTest::WriteFile(m_dir / "source.raw",
                     prefix + std::string(reinterpret_cast<const char*>(pixels.GetData()), pixels.GetLength()));
    auto source = std::make_shared<CFile>();
    ASSERT_TRUE(source->Open(CString::FromUtf8(m_dir / "source.raw"), CFile::modeRead));
    const CFileStore inFile(source, prefix.size(), pixels.GetLength());

    struct SCase {
        const CGUID* syntax;
        bool toDisk;
    } const cases[] = {{&uidTSExplicitLittleEndian, true},
                       {&uidTSExplicitLittleEndian, false},
                       {&uidTSExplicitBigEndian, true},
                       {&uidTSImplicitLittleEndian, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.syntax->ToString().ToUtf8() + (c.toDisk ? " to disk" : " to memory"));
        CSet fromMemory, fromFile;
        FillImage(&fromMemory, pixels);
        FillImage(&fromFile, inFile);
        const std::string expected = InMemory(fromMemory, *c.syntax);
        PART10INFO info = kInfo;
        info.m_transferSyntaxUID = *c.syntax;
        std::string written;
        if (c.toDisk) {
            const auto file = Create("copy.dcm");
            {
                CStrm strm(CStrm::modeWrite, file);
                ASSERT_TRUE(strm.WritePart10Header(info, CString()) && strm.WriteSet(fromFile));
            }
            written = NTest::ReadFile(m_dir / "copy.dcm");
        } else {
            written = InMemory(fromFile, *c.syntax);
        }
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);
        // The source's own position is not the copy's business.
        EXPECT_EQ(source->GetPosition(), 0u);
    }

    // A source that ends before its pixel data does fails the write.
    const CFileStore cut(source, prefix.size() + 1000, pixels.GetLength());
    CSet broken;
    FillImage(&broken, cut);
    const auto file = Create("cut.dcm");
    CStrm strm(CStrm::modeWrite, file);
    EXPECT_FALSE(strm.WriteSet(broken));
}

TEST_F(DiskStream, AFileThatRefusesTheGatheredBytesFailsTheWrite) {
    CSet set;
    FillImage(&set, Pixels(4000));
    const std::string expected = InMemory(set);
    // Refused in the meta information, in the elements before the pixel
    // data, and in the pixel data itself.
    for (ULONGLONG limit : {ULONGLONG(100), ULONGLONG(1000), ULONGLONG(expected.size() - 10)}) {
        SCOPED_TRACE(limit);
        const auto file = Create("full.dcm");
        file->m_limit = limit;
        CStrm strm(CStrm::modeWrite, file);
        EXPECT_FALSE(strm.WritePart10Header(kInfo, CString()) && strm.WriteSet(set));
    }
    // By path, such a write leaves no file, and the one it would have replaced stays.
    NTest::WriteFile(m_dir / "kept.dcm", "previous");
    {
        CSet huge;
        FillImage(&huge, Pixels(64));
        CStrm strm(CStrm::modeWrite);
        ASSERT_TRUE(strm.Open(CString::FromUtf8(m_dir / "kept.dcm")));
        ASSERT_TRUE(strm.WritePart10Header(kInfo, CString()));
        // Pixel data that refers to bytes no file holds cannot be written.
        auto missing = std::make_shared<CFile>();
        ASSERT_TRUE(missing->Open(CString::FromUtf8(m_dir / "log.txt"), CFile::modeRead));
        std::vector<std::unique_ptr<CFrame>> frames;
        frames.push_back(std::make_unique<CFrame>(CFileStore(missing, 1u << 30, 4096), true));
        auto pixelData = std::make_unique<CPixelData>();
        pixelData->SetFrames(&frames, uidTSExplicitLittleEndian);
        huge.InsertPixelData(std::move(pixelData));
        EXPECT_FALSE(strm.WriteSet(huge));
    }
    EXPECT_EQ(NTest::ReadFile(m_dir / "kept.dcm"), "previous");
    EXPECT_EQ(NTest::ListDir(m_dir.Path()).size(), 3u); // kept.dcm, full.dcm, log.txt
}

// A network message: its length is unknown until it ends.
class CUnknownLength : public CMemFile2 {
public:
    ULONGLONG GetLength() const override {
        ADD_FAILURE() << "the length of a message was asked for";
        throw new CFileException(CFileException::genericException);
    }
    bool IsLengthKnown() const override { return false; }
};

TEST_F(DiskStream, AMessageOfUnknownLengthIsReadWithoutAskingForIt) {
    CSet set;
    FillImage(&set, Pixels(2000));
    set.InsertValue(CTag(0x0018, 0x0088), 2.5);
    set.InsertValue(CTag(0x0028, 0x0002), 1u);
    auto message = std::make_shared<CUnknownLength>();
    {
        CStrm writer(CStrm::modeWrite, message);
        writer.SetTransferSyntax(uidTSImplicitLittleEndian);
        ASSERT_TRUE(writer.WriteSet(set));
    }
    message->SeekToBegin();
    CStrm reader(CStrm::modeRead, message);
    reader.SetTransferSyntax(uidTSImplicitLittleEndian);
    EXPECT_EQ(reader.GetRemaining(), ~0ULL);
    CSet read;
    ASSERT_TRUE(reader.ReadSet(&read, 0xFFFFFFFF));
    EXPECT_EQ(read.GetSize(), set.GetSize());
    EXPECT_EQ(read.GetPixelData()->GetFrame(0).GetLittleEndianFileStore(true).GetLength(), 2000u);
}

} // namespace strmdisk_test
