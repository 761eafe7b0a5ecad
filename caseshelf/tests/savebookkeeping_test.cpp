// The bookkeeping of a save: the marks that decide which old files of a
// study folder go, the quota counted in allocation units, and the names
// of temporary study folders.
#include "caseshelf/filemarks.h"
#include "caseshelf/storequota.h"
#include "caseshelf/tempdatafilename.h"

#include "basecraft/guidgen.h"
#include "platform/lasterror.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Named: the unity build joins the tests' anonymous namespaces.
namespace savebookkeeping_test {

namespace fs = std::filesystem;
using NCaseShelf::CFileMarks;
using NTest::WriteFile;

CString W(const std::string& path) { return CString::FromUtf8(path); }

TEST(StoreQuota, CountsWholeUnitsAndRefusesAtTheLimit) {
    NTest::CTempDir dir;
    WriteFile(dir / "1000", std::string(1000, 'x'));
    WriteFile(dir / "1024", std::string(1024, 'x'));
    struct Case {
        int unit;
        const char* file;
        unsigned long long expected;
    } cases[] = {{512, "1000", 1024}, {512, "1024", 1024}, {1, "1000", 1000}, {0, "1000", 1000}, {4096, "1024", 4096}};
    for (const Case& c : cases) {
        NCaseShelf::CStoreQuota quota;
        quota.SetDiskQuota(1, c.unit);
        unsigned long long size = 0;
        ASSERT_TRUE(quota.GetFileSize(&size, W(dir / c.file)));
        EXPECT_EQ(size, c.expected) << c.unit << " " << c.file;
    }

    NCaseShelf::CStoreQuota quota;
    EXPECT_EQ(quota.GetDicomDirSize(), 0u);
    quota.SetDiskQuota(4096, 512);
    quota.SetDicomDirBytes(1);
    EXPECT_EQ(quota.GetDicomDirSize(), 512u);
    quota.AddBytesInUse(2048);
    EXPECT_EQ(quota.GetUsedDiskSpace(), 2560u);
    // 2048 + 1024 + 512 < 4096 fits; exactly at the quota does not.
    EXPECT_TRUE(quota.Check(W(dir / "1000")));
    quota.AddDicomDirBytes(512);
    NPlat::SetLastError(0);
    EXPECT_FALSE(quota.Check(W(dir / "1024")));
    EXPECT_EQ(NPlat::GetLastError(), NPlat::kErrorDiskFull);
    // A file whose size cannot be read does not fit.
    EXPECT_FALSE(quota.Check(W(dir / "missing")));

    // A new quota starts counting afresh.
    quota.SetDiskQuota(4096, 512);
    EXPECT_EQ(quota.GetUsedDiskSpace(), 0u);
    EXPECT_TRUE(quota.Check(W(dir / "1024")));
    // Without a quota nothing is looked at, not even a missing file.
    quota.SetDiskQuota(0, 512);
    EXPECT_TRUE(quota.Check(W(dir / "missing")));
}

TEST(FileMarks, OldFilesGoUnlessUsedAndMovesLeaveNoMark) {
    NTest::CTempDir dir;
    const std::string study = dir / "study";
    fs::create_directories(study + "/SDY00000/SRS00000");
    for (const char* f :
         {"DICOMDIR", "SDY00000/SRS00000/IMG00000.DCM", "SDY00000/SRS00000/IMG00001.DCM", "SDY00000/PR00000.DCM"})
        WriteFile(study + "/" + f, "x");

    CFileMarks marks;
    marks.MarkOldFiles(W(study));
    EXPECT_EQ(marks.Count(CFileMarks::actionDelete), 4);
    // Kept in place, renamed within the folder, copied from outside, written.
    marks.Mark(W(study + "/SDY00000/SRS00000/IMG00000.DCM"), CFileMarks::actionKept);
    fs::rename(study + "/SDY00000/PR00000.DCM", study + "/SDY00000/PR00001.DCM");
    marks.Mark(W(study + "/SDY00000/PR00001.DCM"), CFileMarks::actionMoved, W(study + "/SDY00000/PR00000.DCM"));
    WriteFile(study + "/SDY00000/SRS00000/IMG00002.DCM", "c");
    marks.Mark(W(study + "/SDY00000/SRS00000/IMG00002.DCM"), CFileMarks::actionCopied, W(dir / "elsewhere"));
    marks.Mark(W(study + "\\DICOMDIR"), CFileMarks::actionCreated);

    EXPECT_EQ(marks.Count(CFileMarks::actionDelete), 1);
    EXPECT_EQ(marks.Count(CFileMarks::actionKept), 1);
    EXPECT_EQ(marks.Count(CFileMarks::actionMoved), 1);
    EXPECT_EQ(marks.Count(CFileMarks::actionCopied), 1);
    EXPECT_EQ(marks.Count(CFileMarks::actionCreated), 1);
    ASSERT_TRUE(marks.DeleteMarked());
    EXPECT_FALSE(fs::exists(study + "/SDY00000/SRS00000/IMG00001.DCM"));
    for (const char* f :
         {"DICOMDIR", "SDY00000/SRS00000/IMG00000.DCM", "SDY00000/SRS00000/IMG00002.DCM", "SDY00000/PR00001.DCM"})
        EXPECT_TRUE(fs::exists(study + "/" + f)) << f;
    // A deleted file keeps its mark and is counted as deleted.
    EXPECT_EQ(marks.Count(CFileMarks::actionDelete), 1);

    // Nothing is ever left for later, and the list handed in is emptied.
    RG<CString> delayed{L"stale"};
    marks.GetDelayed(&delayed);
    EXPECT_EQ(delayed.GetSize(), 0);
    EXPECT_EQ(marks.Count(CFileMarks::actionDelayed), 0);
}

TEST(FileMarks, AFileThatCannotGoStopsTheDeletion) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    const std::string study = dir / "study";
    fs::create_directories(study);
    for (const char* f : {"A", "B", "C"}) WriteFile(study + "/" + f, "x");
    // As root, mode bits stop nothing: only the immutable flag does.
    if (NTest::Run("chattr +i '" + study + "/B' 2>/dev/null") != 0)
        GTEST_SKIP() << "the file system here has no immutable flag";

    CFileMarks marks;
    marks.MarkOldFiles(W(study));
    const bool deleted = marks.DeleteMarked();
    NTest::Run("chattr -i '" + study + "/B'");
    EXPECT_FALSE(deleted);
    EXPECT_FALSE(fs::exists(study + "/A"));
    EXPECT_TRUE(fs::exists(study + "/B"));
    EXPECT_TRUE(fs::exists(study + "/C"));
    ASSERT_EQ(log.Logged(11357).size(), 1u);
    EXPECT_NE(log.Logged(11357)[0].find("/B: "), std::string::npos);
}

TEST(TempDataFileName, EachNameIsFreshAndTheLastFolderGoes) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    NCaseShelf::CTempDataFileName name;
    // Before the process can make UIDs there is no name, and it says so.
    if (!name.Create(W(dir.Path()))) {
        EXPECT_TRUE(name.IsEmpty());
        EXPECT_EQ(log.Logged(11398).size(), 1u);
        ASSERT_TRUE(CGUidGenerator::Instance()->Init(L"100", L"31337"));
        ASSERT_TRUE(name.Create(W(dir.Path())));
    }
    const std::string first = name.ToUtf8();
    EXPECT_EQ(fs::path(first).parent_path(), fs::path(dir.Path()));
    fs::create_directories(first + "/SDY00000");
    WriteFile(first + "/DICOMDIR", "x");

    ASSERT_TRUE(name.Create(W(dir.Path())));
    EXPECT_NE(name.ToUtf8(), first);
    EXPECT_FALSE(fs::exists(first));
}

} // namespace savebookkeeping_test
