// The file utilities of the study store on real file systems: copies and
// moves that never leave something that looks like a study half-made, the
// move across file systems onto a small tmpfs in a user namespace, the
// dates of a data file against stat(1), and compression on a btrfs image
// against lsattr(1). What needs a namespace or a loop device runs in a
// child process of this test and is skipped where the machine refuses it.
#include "caseshelf/datafile.h"

#include "caseshelf/tests/inchild.h"

#include "platform/oledatetime.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using NTest::WriteFile;

CString W(const std::string& path) { return CString::FromUtf8(path); }

// A study folder: its DICOMDIR and two object files.
void MakeDataFile(const std::string& folder, std::size_t fileSize = 100) {
    fs::create_directories(folder + "/SDY00000/SRS00000");
    WriteFile(folder + "/SDY00000/SRS00000/IMG00000.DCM", std::string(fileSize, 'a'));
    WriteFile(folder + "/SDY00000/PR00000.DCM", "pr");
    WriteFile(folder + "/DICOMDIR", "dicomdir");
}

bool IsWholeDataFile(const std::string& folder) {
    return NTest::ReadFile(folder + "/DICOMDIR") == "dicomdir" &&
           NTest::ReadFile(folder + "/SDY00000/PR00000.DCM") == "pr" &&
           fs::file_size(folder + "/SDY00000/SRS00000/IMG00000.DCM") > 0;
}

using NTest::Inner;
using NTest::RunInChild;

TEST(DataFile, TestsAndListsDataFiles) {
    NTest::CTempDir dir;
    MakeDataFile(dir / "A");
    fs::create_directories(dir / "B");
    MakeDataFile(dir / "C");
    fs::rename(dir / "C/DICOMDIR", dir / "C/dicomdir");
    WriteFile(dir / "D", "a file");
    EXPECT_TRUE(NCaseShelf::IsNewFormat(W(dir / "B")));
    EXPECT_FALSE(NCaseShelf::IsFileExistent(W(dir / "B")));
    EXPECT_TRUE(NCaseShelf::IsFileExistent(W(dir / "A")));
    EXPECT_TRUE(NCaseShelf::IsFileExistent(W(dir / "C")));
    EXPECT_FALSE(NCaseShelf::IsNewFormat(W(dir / "D")));

    RG<CString> found{L"left over"};
    NCaseShelf::FindFiles(&found, W(dir.Path()));
    ASSERT_EQ(found.GetSize(), 2);
    EXPECT_EQ(found[0], W(dir / "A"));
    EXPECT_EQ(found[1], W(dir / "C"));
}

TEST(DataFile, CopyNeverLeavesAHalfStudy) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    MakeDataFile(dir / "src");
    ASSERT_TRUE(NCaseShelf::CopyFileW(W(dir / "copy"), W(dir / "src"), nullptr));
    EXPECT_TRUE(IsWholeDataFile(dir / "copy"));
    EXPECT_TRUE(IsWholeDataFile(dir / "src"));

    // Onto a data file: refused, nothing touched.
    WriteFile(dir / "copy/SDY00000/PR00000.DCM", "mine");
    EXPECT_FALSE(NCaseShelf::CopyFileW(W(dir / "copy"), W(dir / "src"), nullptr));
    EXPECT_EQ(log.Logged(11342).size(), 1u);
    EXPECT_EQ(NTest::ReadFile(dir / "copy/SDY00000/PR00000.DCM"), "mine");

    // A copy that fails on the way has no DICOMDIR.
    fs::create_directories(dir / "part/SDY00000");
    WriteFile(dir / "part/SDY00000/PR00000.DCM", "in the way");
    EXPECT_FALSE(NCaseShelf::CopyFileW(W(dir / "part"), W(dir / "src"), nullptr));
    EXPECT_EQ(log.Logged(11344).size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "part/DICOMDIR"));
    EXPECT_FALSE(NCaseShelf::IsFileExistent(W(dir / "part")));
}

TEST(DataFile, MoveOnOneFileSystemRenames) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    MakeDataFile(dir / "src");
    ASSERT_TRUE(NCaseShelf::MoveFileW(W(dir / "moved"), W(dir / "src"), nullptr));
    EXPECT_TRUE(IsWholeDataFile(dir / "moved"));
    EXPECT_FALSE(fs::exists(dir / "src"));

    // A taken name is a failure, not a reason to copy into it.
    MakeDataFile(dir / "other");
    EXPECT_FALSE(NCaseShelf::MoveFileW(W(dir / "moved"), W(dir / "other"), nullptr));
    EXPECT_EQ(log.Logged(11336).size(), 1u);
    EXPECT_TRUE(IsWholeDataFile(dir / "other"));
}

// Another file system: a tmpfs of 256 KiB in a user namespace of our own.
TEST(DataFile, MoveAcrossFileSystemsCopiesAndDeletes) {
    if (const std::string inner = Inner(); !inner.empty()) {
        NTest::CLogCapture log(inner + "/log.txt");
        MakeDataFile(inner + "/src");
        ASSERT_TRUE(NCaseShelf::MoveFileW(W(inner + "/small/moved"), W(inner + "/src"), nullptr));
        EXPECT_TRUE(IsWholeDataFile(inner + "/small/moved"));
        EXPECT_FALSE(fs::exists(inner + "/src"));

        // Too big for what is left: false, the source whole, no DICOMDIR there.
        MakeDataFile(inner + "/big", 512 * 1024);
        EXPECT_FALSE(NCaseShelf::MoveFileW(W(inner + "/small/big"), W(inner + "/big"), nullptr));
        EXPECT_EQ(log.Logged(11336).size(), 1u);
        EXPECT_TRUE(IsWholeDataFile(inner + "/big"));
        EXPECT_FALSE(NCaseShelf::IsFileExistent(W(inner + "/small/big")));
        return;
    }
    std::string output;
    if (NTest::Run("unshare -Urm true 2>&1", &output) != 0) GTEST_SKIP() << "no user namespace here: " << output;
    NTest::CTempDir dir;
    fs::create_directories(dir / "small");
    RunInChild("unshare -Urm sh -c 'mount -t tmpfs -o size=256k tmpfs " + dir / "small" + " && exec \"$@\"' sh",
               dir.Path());
}

// The fields of a local time that date(1) prints for seconds since 1970.
std::string LocalFields(const std::string& seconds) {
    std::string out;
    NTest::Run("date -d @" + seconds + " '+%Y %m %d %H %M %S'", &out);
    return NTest::NonEmptyLines(out).at(0);
}

std::string Fields(const COleDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d %02d %02d %02d %02d %02d", t.GetYear(), t.GetMonth(), t.GetDay(),
                  t.GetHour(), t.GetMinute(), t.GetSecond());
    return text;
}

std::string Stat(const std::string& format, const std::string& path) {
    std::string out;
    NTest::Run("stat -c " + format + " " + path, &out);
    return NTest::NonEmptyLines(out).at(0);
}

// The dates of a data file are those of its DICOMDIR, as stat(1) gives them.
void ExpectDatesOfStat(const std::string& folder, NTest::CLogCapture& log) {
    MakeDataFile(folder);
    NTest::Run("touch -m -d '2021-03-04 05:06:07' " + folder + "/DICOMDIR");
    COleDateTime when;
    ASSERT_TRUE(NCaseShelf::GetFileModificationDateTime(&when, W(folder)));
    EXPECT_EQ(Fields(when), LocalFields(Stat("%Y", folder + "/DICOMDIR")));
    ASSERT_TRUE(NCaseShelf::GetFileAccessDateTime(&when, W(folder)));
    EXPECT_EQ(Fields(when), LocalFields(Stat("%X", folder + "/DICOMDIR")));
    const std::string birth = Stat("%W", folder + "/DICOMDIR");
    const COleDateTime untouched(2000, 1, 1, 0, 0, 0);
    when = untouched;
    if (birth == "0") {
        // No creation time kept: a failure, not a made-up date.
        EXPECT_FALSE(NCaseShelf::GetFileCreationDateTime(&when, W(folder)));
        EXPECT_EQ(when, untouched);
        EXPECT_EQ(log.Logged(11345).size(), 1u);
    } else {
        ASSERT_TRUE(NCaseShelf::GetFileCreationDateTime(&when, W(folder)));
        EXPECT_EQ(Fields(when), LocalFields(birth));
    }
}

TEST(DataFile, DatesAreThoseOfTheDicomDir) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    ExpectDatesOfStat(dir / "study", log);
    COleDateTime when;
    EXPECT_FALSE(NCaseShelf::GetFileModificationDateTime(&when, W(dir / "none")));
    EXPECT_FALSE(log.Logged(11345).empty());
}

// Compression where the file system keeps it: a btrfs image on a loop device.
TEST(DataFile, CompressionOnBtrfsShowsInLsattr) {
    if (const std::string inner = Inner(); !inner.empty()) {
        const std::string mount = inner + "/mnt";
        NTest::CLogCapture log(inner + "/log.txt");
        MakeDataFile(mount + "/study");
        EXPECT_TRUE(NCaseShelf::CanCompressDirectoryNTFS(W(mount + "/study")));
        EXPECT_FALSE(NCaseShelf::IsCompressedNTFS(W(mount + "/study")));
        EXPECT_TRUE(NCaseShelf::CompressDirectoryNTFS(W(mount + "/study"), true));
        EXPECT_TRUE(NCaseShelf::CompressFileNTFS(W(mount + "/study/DICOMDIR"), true));
        EXPECT_TRUE(NCaseShelf::IsCompressedNTFS(W(mount + "/study")));
        std::string out;
        NTest::Run("lsattr -d " + mount + "/study " + mount + "/study/DICOMDIR " + mount + "/study/SDY00000", &out);
        const auto lines = NTest::NonEmptyLines(out);
        ASSERT_EQ(lines.size(), 3u) << out;
        EXPECT_NE(lines[0].substr(0, lines[0].find(' ')).find('c'), std::string::npos) << out;
        EXPECT_NE(lines[1].substr(0, lines[1].find(' ')).find('c'), std::string::npos) << out;
        EXPECT_EQ(lines[2].substr(0, lines[2].find(' ')).find('c'), std::string::npos) << out;
        EXPECT_TRUE(NCaseShelf::CompressFileNTFS(W(mount + "/study/DICOMDIR"), false));
        NTest::Run("lsattr " + mount + "/study/DICOMDIR", &out);
        EXPECT_EQ(out.substr(0, out.find(' ')).find('c'), std::string::npos) << out;

        // A study of the old format answers through its ".MET" file.
        WriteFile(mount + "/old.MET", "met");
        ASSERT_TRUE(NCaseShelf::CompressFileNTFS(W(mount + "/old.MET"), true));
        EXPECT_TRUE(NCaseShelf::IsCompressedNTFS(W(mount + "/old")));
        // btrfs keeps creation times.
        ExpectDatesOfStat(mount + "/dated", log);
        EXPECT_TRUE(log.Logged(11332).empty());
        return;
    }
    std::string output;
    if (NTest::Run("command -v mkfs.btrfs losetup >/dev/null && unshare -m true 2>&1", &output) != 0)
        GTEST_SKIP() << "no btrfs-progs or mount namespace here: " << output;
    NTest::CTempDir dir;
    fs::create_directories(dir / "mnt");
    if (NTest::Run("truncate -s 120M " + dir / "btrfs.img" + " && mkfs.btrfs -q " + dir / "btrfs.img" + " 2>&1",
                   &output) != 0)
        GTEST_SKIP() << "mkfs.btrfs failed: " << output;
    if (NTest::Run("unshare -m sh -c 'mount -o loop " + dir / "btrfs.img " + dir / "mnt" + "' 2>&1", &output) != 0)
        GTEST_SKIP() << "no loop device or btrfs mount here: " << output;
    RunInChild("unshare -m sh -c 'mount -o loop " + dir / "btrfs.img " + dir / "mnt" + " && exec \"$@\"' sh",
               dir.Path());
}

// Where the file system has no compression, compressing fails and
// decompressing what is not compressed is no work at all.
TEST(DataFile, CompressionWhereTheFileSystemHasNone) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    std::string type;
    NTest::Run("stat -f -c %T " + dir.Path(), &type);
    if (type.find("btrfs") != std::string::npos) GTEST_SKIP() << "the temporary folder is on btrfs";
    MakeDataFile(dir / "study");
    EXPECT_FALSE(NCaseShelf::CanCompressDirectoryNTFS(W(dir / "study")));
    EXPECT_FALSE(NCaseShelf::CompressDirectoryNTFS(W(dir / "study"), true));
    EXPECT_TRUE(NCaseShelf::CompressDirectoryNTFS(W(dir / "study"), false));
    EXPECT_FALSE(NCaseShelf::IsCompressedNTFS(W(dir / "study")));
    EXPECT_TRUE(log.Logged(11332).empty());
    // A missing path counts as not compressed.
    EXPECT_TRUE(NCaseShelf::CompressFileNTFS(W(dir / "none"), false));
    EXPECT_TRUE(log.Logged(11332).empty());
    EXPECT_FALSE(NCaseShelf::CompressFileNTFS(W(dir / "none"), true));
    EXPECT_EQ(log.Logged(11332).size(), 1u);
    EXPECT_FALSE(NCaseShelf::CanCompressDirectoryNTFS(W(dir / "none")));
    EXPECT_EQ(log.Logged(13246).size(), 1u);
}

TEST(DataFile, TouchStopsOnItsEvent) {
    NTest::CTempDir dir;
    WriteFile(dir / "f", std::string(3 * 4096 + 10, 'x'));
    WriteFile(dir / "empty", "");
    EXPECT_TRUE(NCaseShelf::TouchFile(W(dir / "f"), nullptr));
    EXPECT_TRUE(NCaseShelf::TouchFile(W(dir / "empty"), nullptr));
    EXPECT_FALSE(NCaseShelf::TouchFile(W(dir / "none"), nullptr));
    HANDLE stop = NPlat::CreateEvent(true, false);
    EXPECT_TRUE(NCaseShelf::TouchFile(W(dir / "f"), stop));
    NPlat::SetEvent(stop);
    EXPECT_FALSE(NCaseShelf::TouchFile(W(dir / "f"), stop));
    EXPECT_FALSE(NCaseShelf::TouchFile(W(dir / "empty"), stop));
    NPlat::CloseHandle(stop);
}

TEST(DataFile, DeletesAReadOnlyDataFile) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    MakeDataFile(dir / "study");
    fs::permissions(dir / "study", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(NCaseShelf::DeleteDirectory(W(dir / "study")));
    EXPECT_FALSE(fs::exists(dir / "study"));
    EXPECT_EQ(log.Logged(11341).size(), 1u);
    EXPECT_FALSE(NCaseShelf::DeleteDirectory(W(dir / "study")));
    EXPECT_EQ(log.Logged(11340).size(), 1u);
}

} // namespace
