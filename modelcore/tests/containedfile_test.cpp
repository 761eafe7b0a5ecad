// Objects inside container files: their paths, the limits of positions and
// reads, extraction, and pydicom's files joined by cat, each read back
// through its contained path and rewritten as dcmdump sees the original.
#include "filetest.h"

#include "modelcore/containedfile.h"
#include "modelcore/fileutil.h"
#include "modelcore/loadiod.h"
#include "platform/exception.h"
#include "tagstream/dump.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"
#include "tagstream/tests/part10files.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <functional>

// Named: the unity build joins the tests' anonymous namespaces.
namespace containedfile_test {

std::string Utf8(const CString& text) { return text.ToUtf8(); }

// The toolkit's readable dump of a set, which shows the first bytes of
// every pixel fragment.
std::string Dump(const NDcm::CSet& set, const std::string& path) {
    {
        auto* file = new CFile;
        EXPECT_TRUE(file->Open(CString::FromUtf8(path), CFile::modeCreate | CFile::modeWrite));
        NDcm::CDump dump(file, &set);
        set.Dump(&dump);
        if (const NDcm::CPixelData* pixels = set.GetPixelData()) pixels->Dump(&dump);
    }
    return NTest::ReadFile(path);
}

TEST(ContainedFile, PathsParseOnlyWithBothNumbersAfterTheLastQuestionMark) {
    const struct {
        const wchar_t* path;
        const char* container;
        ULONGLONG offset, size;
    } cases[] = {
        {L"D:\\a\\v.dat?offset=100&size=50", "D:\\a\\v.dat", 100, 50},
        {L"D:\\a\\v.dat?size=50&offset=100", "D:\\a\\v.dat", 100, 50},
        {L"/arc/v?1.dat?offset=7&size=9", "/arc/v?1.dat", 7, 9},
        {L"D:\\a\\v.dat?offset=0&size=0", "D:\\a\\v.dat", 0, 0},
        {L"D:\\a\\v.dat?offset=100", "D:\\a\\v.dat?offset=100", 0, 0},
        {L"D:\\a\\v.dat?offset=&size=5", "D:\\a\\v.dat?offset=&size=5", 0, 0},
        {L"D:\\a\\offset=100&size=50", "D:\\a\\offset=100&size=50", 0, 0},
        {L"/arc/v.dat?offset=5&size=1?x", "/arc/v.dat?offset=5&size=1?x", 0, 0},
        // At most 16 digits are read.
        {L"/v?offset=12345678901234567&size=1", "/v", 1234567890123456, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.path));
        CString container = L"unset";
        ULONGLONG offset = 99, size = 99;
        CContainedFile::ParseContainedFilepath(c.path, &container, &offset, &size);
        EXPECT_EQ(Utf8(container), c.container);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(CContainedFile::IsContained(c.path), c.offset != 0 || c.size != 0);
        CContainedFile::ParseContainedFilepath(c.path, nullptr, nullptr, nullptr);
    }
}

TEST(ContainedFile, BuiltPathsParseBackAndZerosLeaveTheContainer) {
    EXPECT_EQ(Utf8(CContainedFile::CreateContainedFilepath(L"D:\\arc\\vol1.dat", 1024, 52100)),
              "D:\\arc\\vol1.dat?offset=1024&size=52100");
    EXPECT_EQ(Utf8(CContainedFile::CreateContainedFilepath(L"/a/v.dat", 0, 0)), "/a/v.dat");
    EXPECT_EQ(Utf8(CContainedFile::CreateContainedFilepath(L"/a/v.dat", 0, 10)), "/a/v.dat?offset=0&size=10");
    const ULONGLONG big = 0x1234567890ULL;
    CString container;
    ULONGLONG offset = 0, size = 0;
    CContainedFile::ParseContainedFilepath(CContainedFile::CreateContainedFilepath(L"/a/v.dat", big, 7), &container,
                                           &offset, &size);
    EXPECT_EQ(offset, big);
    EXPECT_EQ(size, 7u);

    // Unopened instances: a contained one keeps its path and says its
    // offset; a query of zeros goes and leaves a plain file.
    CString path = L"/a/v.dat?offset=0&size=0";
    ULONGLONG at = 5;
    std::unique_ptr<CFile> plain = CContainedFile::CreateInstance(&path, &at);
    EXPECT_EQ(dynamic_cast<CContainedFile*>(plain.get()), nullptr);
    EXPECT_EQ(Utf8(path), "/a/v.dat");
    EXPECT_EQ(at, 5u);
    path = L"/a/v.dat?offset=3&size=4";
    std::unique_ptr<CFile> contained = CContainedFile::CreateInstance(&path, &at);
    EXPECT_NE(dynamic_cast<CContainedFile*>(contained.get()), nullptr);
    EXPECT_EQ(Utf8(path), "/a/v.dat?offset=3&size=4");
    EXPECT_EQ(at, 3u);
}

class ContainedFileRange : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 1000; ++i) m_bytes += static_cast<char>('A' + i % 26);
        NTest::WriteFile(m_container, m_bytes);
    }
    std::unique_ptr<CFile> OpenObject() {
        return CContainedFile::CreateInstance(
            CContainedFile::CreateContainedFilepath(CString::FromUtf8(m_container), 100, 600), true);
    }

    NTest::CTempDir m_dir;
    const std::string m_container = m_dir / "vol.dat";
    std::string m_bytes;
};

// Each step runs on one opened object of 600 bytes at offset 100; a seek
// either lands on the position given or throws bad seek, and reads give
// the container's bytes of the range only.
TEST_F(ContainedFileRange, PositionsAndReadsStayInsideTheObject) {
    std::unique_ptr<CFile> file = OpenObject();
    EXPECT_EQ(file->GetPosition(), 0u);
    EXPECT_EQ(file->GetLength(), 600u);
    EXPECT_EQ(Utf8(file->GetFilePath()), m_container);
    char buffer[1000];
    ASSERT_EQ(file->Read(buffer, 1000), 600u);
    EXPECT_EQ(std::string(buffer, 600), m_bytes.substr(100, 600));
    EXPECT_EQ(file->Read(buffer, 1000), 0u);

    const struct {
        LONGLONG distance;
        UINT from;
        long long landsAt; // -1: bad seek, the position stays
    } seeks[] = {
        {600, CFile::begin, 600},
        {601, CFile::begin, -1},
        {0, CFile::begin, 0},
        {-1, CFile::begin, -1},
        {-10, CFile::end, 600},
        {250, CFile::begin, 250},
        {-50, CFile::current, 200},
        {401, CFile::current, -1},
        {-201, CFile::current, -1},
        {400, CFile::current, 600},
        {0, 7, -1},
    };
    for (const auto& s : seeks) {
        SCOPED_TRACE(std::to_string(s.distance) + " from " + std::to_string(s.from));
        const ULONGLONG before = file->GetPosition();
        if (s.landsAt < 0) {
            try {
                file->Seek(s.distance, s.from);
                ADD_FAILURE() << "no exception";
            } catch (CFileException* e) {
                EXPECT_EQ(e->m_cause, CFileException::badSeek);
                e->Delete();
            }
            EXPECT_EQ(file->GetPosition(), before);
        } else {
            EXPECT_EQ(file->Seek(s.distance, s.from), static_cast<ULONGLONG>(s.landsAt));
        }
    }
    file->Seek(590, CFile::begin);
    EXPECT_EQ(file->Read(buffer, 100), 10u);
    EXPECT_EQ(std::string(buffer, 10), m_bytes.substr(690, 10));
    // Positional reads are the object's too, and end with it.
    EXPECT_EQ(file->ReadAt(595, buffer, 100), 5u);
    EXPECT_EQ(std::string(buffer, 5), m_bytes.substr(695, 5));
    EXPECT_EQ(file->ReadAt(600, buffer, 100), 0u);

    // Writes are ignored; opening for writing or creating is refused.
    file->Write("xyz", 3);
    EXPECT_EQ(NTest::ReadFile(m_container), m_bytes);
    for (UINT flags : {UINT(CFile::modeWrite), UINT(CFile::modeReadWrite), UINT(CFile::modeCreate)}) {
        try {
            file->Open(CContainedFile::CreateContainedFilepath(CString::FromUtf8(m_container), 1, 1), flags);
            ADD_FAILURE() << "opened with " << flags;
        } catch (CFileException* e) {
            EXPECT_EQ(e->m_cause, CFileException::accessDenied);
            e->Delete();
        }
    }
}

TEST_F(ContainedFileRange, CopyExtractsTheObjectOrReplacesWithAPlainFile) {
    NTest::CLogCapture log(m_dir / "log.txt");
    const std::string out = m_dir / "out.dat";
    NTest::WriteFile(out, "an older file");
    const CString container = CString::FromUtf8(m_container);
    ASSERT_TRUE(
        CContainedFile::Copy(CContainedFile::CreateContainedFilepath(container, 100, 600), CString::FromUtf8(out)));
    EXPECT_EQ(NTest::ReadFile(out), m_bytes.substr(100, 600));
    ASSERT_TRUE(CContainedFile::Copy(container, CString::FromUtf8(out)));
    EXPECT_EQ(NTest::ReadFile(out), m_bytes);

    // A container that is not there: logged, the destination as it was,
    // and no other file left beside it.
    const CString missing = CContainedFile::CreateContainedFilepath(CString::FromUtf8(m_dir / "none.dat"), 1, 2);
    EXPECT_FALSE(CContainedFile::Copy(missing, CString::FromUtf8(out)));
    EXPECT_EQ(NTest::ReadFile(out), m_bytes);
    EXPECT_EQ(log.Count({":03994]", "failed to extract contained file from " + m_dir.Path() +
                                        "/none.dat?offset=1&size=2 to " + out + ": "}),
              1);
    // Nor is a copy made into a folder that does not exist.
    EXPECT_FALSE(CContainedFile::Copy(container, CString::FromUtf8(m_dir / "no/out.dat")));
    EXPECT_EQ(NTest::ListDir(m_dir.Path()), (std::vector<std::string>{"log.txt", "out.dat", "vol.dat"}));
}

// pydicom's files joined into one container: each object, read through its
// contained path, rewrites into a file that dcmdump lists as the original
// read from its own file and rewritten (our writer chooses its own sequence
// lengths and basic offset table), and in which pydicom finds the
// original's values. The JPEG file's fragments stay in the container until
// they are written or dumped.
TEST(ContainedFilePeers, JoinedFilesLoadAndRewriteAsTheirOriginals) {
    NTest::CTempDir dir;
    const char* files[] = {"CT_small.dcm", "JPEG-lossy.dcm", "MR_small_bigendian.dcm"};
    std::string joined = "padding before the first object";
    std::vector<std::pair<ULONGLONG, ULONGLONG>> ranges;
    std::string command = "cat " + dir / "lead.txt";
    NTest::WriteFile(dir / "lead.txt", joined);
    for (const char* file : files) {
        const std::string bytes = NTest::ReadFile(NTest::kPydicomFiles + file);
        ranges.emplace_back(joined.size(), bytes.size());
        joined += bytes;
        command += " " + NTest::kPydicomFiles + file;
    }
    ASSERT_EQ(NTest::Run(command + " > " + dir / "archive.dat"), 0);
    ASSERT_EQ(NTest::ReadFile(dir / "archive.dat"), joined);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const CString path = CContainedFile::CreateContainedFilepath(CString::FromUtf8(dir / "archive.dat"),
                                                                     ranges[i].first, ranges[i].second);
        NDcm::PART10INFO info;
        std::unique_ptr<NDcm::CSet> set = CDLoadIODFromFile(path, nullptr).Load(&info);
        ASSERT_TRUE(set);
        const std::string copy = dir / (std::string("copy-") + files[i]);
        ASSERT_TRUE(NDFileUtil::SaveFile(CString::FromUtf8(copy), *set, info));
        const std::string original = NTest::kPydicomFiles + files[i], plain = dir / "plain.dcm";
        std::unique_ptr<NDcm::CSet> whole = CDLoadIODFromFile(CString::FromUtf8(original), nullptr).Load(&info);
        ASSERT_TRUE(whole);
        ASSERT_TRUE(NDFileUtil::SaveFile(CString::FromUtf8(plain), *whole, info));
        EXPECT_EQ(NTest::DataSetDump(copy), NTest::DataSetDump(plain));
        EXPECT_EQ(Dump(*set, dir / "contained.txt"), Dump(*whole, dir / "plain.txt"));
        EXPECT_EQ(NTest::PydicomDifferences({{original, copy}}), "");
    }
}

} // namespace containedfile_test
