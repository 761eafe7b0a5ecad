// Saving an object as a Part 10 file, and moving and copying its file:
// across file systems, never over an existing file, never open to others.
#include "dcmtkstudy.h"
#include "filetest.h"
#include "modeltest.h"

#include "basecraft/gkey.h"
#include "basecraft/tests/registry_fixture.h"

#include "modelcore/loadiod.h"
#include "platform/fileops.h"
#include "tagstream/pixeldata.h"
#include "testsupport/logcapture.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Named: the unity build joins the tests' anonymous namespaces.
namespace iodfiles_test {

using namespace NTest;

std::unique_ptr<CDDicomIOD> FromFile(const std::string& path) {
    return CDDicomIOD::CreateInstance(std::make_unique<CDLoadIODFromFile>(CString::FromUtf8(path), nullptr));
}

void CopyFileForTest(const std::string& from, const std::string& to) { WriteFile(to, ReadFile(from)); }

// A UID of a file as dcmdump prints it, in numbers.
std::string DumpUID(const std::string& path, const std::string& tag) {
    std::string out;
    NTest::Run("dcmdump -q -Un +P " + tag + " '" + path + "' 2>&1", &out);
    const auto open = out.find('['), close = out.find(']');
    return open == std::string::npos || close < open ? std::string() : out.substr(open + 1, close - open - 1);
}

unsigned Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000;
}

// A folder on the memory file system, when there is one other than the disk's.
class CMemoryDir {
public:
    CMemoryDir() {
        std::string path = "/dev/shm/lvtest.XXXXXX";
        if (::mkdtemp(path.data())) m_path = path;
    }
    ~CMemoryDir() {
        std::error_code error;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
    }
    std::string operator/(const std::string& leaf) const { return m_path + "/" + leaf; }
    bool OtherDeviceThan(const std::string& path) const {
        struct stat a {
        }, b{};
        return !m_path.empty() && ::stat(m_path.c_str(), &a) == 0 && ::stat(path.c_str(), &b) == 0 &&
               a.st_dev != b.st_dev;
    }

private:
    std::string m_path;
};

TEST(ObjectFiles, SaveWritesParentOverridesAndRereadsFromTheNewFile) {
    CTempDir dir;
    CopyFileForTest(kPydicomFiles + "CT_small.dcm", dir / "ct.dcm");
    auto study = std::make_unique<CDStudy>();
    std::unique_ptr<CDDicomIOD> object = FromFile(dir / "ct.dcm");
    ASSERT_NE(object, nullptr);
    CDDicomIOD* image = object.get();
    ASSERT_TRUE(object.release()->AddToStudy(study.get()));
    study->InsertValue(NDcm::tagPatientName, CString(L"Overridden^Name"));
    ASSERT_TRUE(image->Save(CString::FromUtf8(dir / "saved.dcm"), NDcm::uidTSExplicitLittleEndian));
    EXPECT_EQ(image->GetURL().ToUtf8(), dir / "saved.dcm");
    EXPECT_EQ(Text(image->FindValueDown(NDcm::tagPatientName)), "Overridden^Name");
    EXPECT_EQ(DumpValue(dir / "saved.dcm", "0010,0010"), "Overridden^Name");
    EXPECT_EQ(DumpUID(dir / "saved.dcm", "0002,0010"), "1.2.840.10008.1.2.1");
    EXPECT_EQ(DumpUID(dir / "saved.dcm", "0002,0003"), DumpUID(dir / "saved.dcm", "0008,0018"));
    // dcmdump finds the same pixels as in the source.
    std::string a, b;
    NTest::Run("dcmdump -q +P 7fe0,0010 +L '" + kPydicomFiles + "CT_small.dcm' 2>&1", &a);
    NTest::Run("dcmdump -q +P 7fe0,0010 +L '" + dir / "saved.dcm" + "' 2>&1", &b);
    EXPECT_EQ(a, b);

    // A failed save keeps loader and the file the object rolls back to.
    EXPECT_FALSE(image->Save(CString::FromUtf8(dir / "no/such/folder/x.dcm"), NDcm::uidTSExplicitLittleEndian));
    EXPECT_EQ(image->GetURL().ToUtf8(), dir / "saved.dcm");
    image->RollBack();
    EXPECT_EQ(image->GetURL().ToUtf8(), dir / "ct.dcm");
}

TEST(ObjectFiles, MovesAndCopiesAcrossFileSystemsNeverOpenToOthers) {
    CTempDir dir;
    CMemoryDir memory;
    if (!memory.OtherDeviceThan(dir.Path())) GTEST_SKIP() << "no memory file system beside the disk";
    for (bool move : {true, false}) {
        SCOPED_TRACE(move ? "move" : "copy");
        const std::string source = memory / (move ? "m.dcm" : "c.dcm");
        CopyFileForTest(kPydicomFiles + "MR_small.dcm", source);
        ::chmod(source.c_str(), 0666);
        std::unique_ptr<CDDicomIOD> object = FromFile(source);
        ASSERT_NE(object, nullptr);
        // Values still in the file: the first part is read, the pixels wait.
        EXPECT_EQ(object->GetModality(), L"MR");
        const std::string target = dir / (move ? "moved.dcm" : "copied.dcm");
        const CString to = CString::FromUtf8(target);
        ASSERT_TRUE(move ? object->MoveFileW(to) : object->CopyFileW(to));
        EXPECT_EQ(object->GetURL(), to);
        EXPECT_EQ(Exists(source), !move);
        EXPECT_EQ(ReadFile(target), ReadFile(kPydicomFiles + "MR_small.dcm"));
        EXPECT_EQ(Mode(target) & 0007, 0u);
        EXPECT_EQ(Mode(target), 0660u);
        // No temporary file is left beside the target.
        EXPECT_EQ(ListDir(dir.Path()).size(), move ? 1u : 2u);
        auto* image = dynamic_cast<CDImage*>(object.get());
        ASSERT_NE(image, nullptr);
        CFileStore pixels;
        EXPECT_TRUE(image->GetDecodedPixelData(&pixels, 0));
        EXPECT_EQ(pixels.GetLength(), 64u * 64u * 2u);
        // Onto its own file: nothing to do.
        EXPECT_TRUE(object->MoveFileW(to));
        // Another file across onto the one now there: refused, both stay.
        const std::string other = memory / "other.dcm";
        CopyFileForTest(kPydicomFiles + "CT_small.dcm", other);
        std::unique_ptr<CDDicomIOD> second = FromFile(other);
        ASSERT_NE(second, nullptr);
        EXPECT_FALSE(move ? second->MoveFileW(to) : second->CopyFileW(to));
        EXPECT_EQ(ReadFile(target), ReadFile(kPydicomFiles + "MR_small.dcm"));
        EXPECT_TRUE(Exists(other));
        EXPECT_EQ(ListDir(dir.Path()).size(), move ? 1u : 2u);
    }
}

TEST(ObjectFiles, NeverReplacesAnExistingTarget) {
    CTempDir dir;
    CopyFileForTest(kPydicomFiles + "CT_small.dcm", dir / "ct.dcm");
    WriteFile(dir / "taken.dcm", "someone else's file");
    CLogCapture log(dir / "log.txt");
    for (bool move : {true, false}) {
        std::unique_ptr<CDDicomIOD> object = FromFile(dir / "ct.dcm");
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetModality(), L"CT");
        const CString target = CString::FromUtf8(dir / "taken.dcm");
        EXPECT_FALSE(move ? object->MoveFileW(target) : object->CopyFileW(target));
        EXPECT_EQ(ReadFile(dir / "taken.dcm"), "someone else's file");
        EXPECT_TRUE(Exists(dir / "ct.dcm"));
        EXPECT_EQ(object->GetURL().ToUtf8(), dir / "ct.dcm");
        // Detached on the way, the object reads its values again from its file.
        EXPECT_EQ(object->GetLoadState(), CDDicomIOD::loadNone);
        EXPECT_EQ(object->GetString(NDcm::tagPatientName).ToUtf8(), DumpValue(dir / "ct.dcm", "0010,0010"));
    }
    ASSERT_EQ(log.Logged(10163).size(), 2u);
    EXPECT_EQ(log.Logged(10163)[0], dir / "ct.dcm: failed to move to " + dir / "taken.dcm");
    EXPECT_EQ(log.Logged(10164).size(), 2u);
    EXPECT_EQ(ListDir(dir.Path()).size(), 3u);
}

TEST(ObjectFiles, AnOverriddenValueInTheFileKeepsTheObjectBound) {
    CTempDir dir;
    CopyFileForTest(kPydicomFiles + "CT_small.dcm", dir / "ct.dcm");
    WriteFile(dir / "taken.dcm", "x");
    std::unique_ptr<CDDicomIOD> object = FromFile(dir / "ct.dcm");
    ASSERT_TRUE(object->Load());
    // A pixel data value that still refers to the file, marked as changed.
    auto* image = dynamic_cast<CDImage*>(object.get());
    ASSERT_NE(image, nullptr);
    auto pixels = std::make_unique<NDcm::CPixelData>();
    pixels->Copy(*image->GetPixelData());
    image->SetPixelData(std::move(pixels));
    EXPECT_FALSE(object->CopyFileW(CString::FromUtf8(dir / "taken.dcm")));
    EXPECT_EQ(object->GetLoadState(), CDDicomIOD::loadFull);
}

// The file group named in the configuration does not exist: the move or copy
// stands and the object reads from its new file; the failed permission step is
// logged.
class ObjectFilesInAGroup : public NTest::CRegistryTest {};

TEST_F(ObjectFilesInAGroup, AFailedPermissionStepIsLoggedAndTheFileStays) {
    CGKey key;
    ASSERT_TRUE(key.OpenVestral(L"DICOM", true));
    key.SetString(L"FileGroup", L"lumivue-no-such-group", 0);
    CTempDir dir;
    CLogCapture log(dir / "log.txt");
    for (bool move : {true, false}) {
        SCOPED_TRACE(move ? "move" : "copy");
        const std::string source = dir / (move ? "m.dcm" : "c.dcm");
        CopyFileForTest(kPydicomFiles + "CT_small.dcm", source);
        std::unique_ptr<CDDicomIOD> object = FromFile(source);
        ASSERT_NE(object, nullptr);
        const std::string target = dir / (move ? "moved.dcm" : "copied.dcm");
        ASSERT_TRUE(move ? object->MoveFileW(CString::FromUtf8(target)) : object->CopyFileW(CString::FromUtf8(target)));
        EXPECT_EQ(object->GetURL().ToUtf8(), target);
        EXPECT_EQ(Exists(source), !move);
        EXPECT_EQ(ReadFile(target), ReadFile(kPydicomFiles + "CT_small.dcm"));
        EXPECT_EQ(object->GetModality(), L"CT");
    }
    const std::vector<std::string> logged = log.Logged(10165);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].rfind(dir / "moved.dcm: failed to set file security: ", 0), 0u) << logged[0];
    EXPECT_EQ(logged[1].rfind(dir / "copied.dcm: failed to set file security: ", 0), 0u) << logged[1];
}

} // namespace iodfiles_test
