// Part 10 files read with their meta information checked against the data
// set (files written by pydicom), read up to a stop tag, saved so that
// dcmdump and dcmftest accept them and a failed save loses nothing, and
// the bytes below a folder.
#include "filetest.h"

#include "modelcore/fileutil.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kCT = NTest::kPydicomFiles + "CT_small.dcm";
const std::string kJpeg = NTest::kPydicomFiles + "JPEG-lossy.dcm";

// Each test gets a folder and a log capture of its own, so that it can compare the folder's whole
// listing and look up messages by number.
class FileUtil : public testing::Test {
protected:
    NTest::CTempDir m_dir;
    // Must stay declared after m_dir, whose path its initialiser uses. The log lies in that
    // folder, so the listings compared below include log.txt.
    NTest::CLogCapture m_log{m_dir / "log.txt"};

    // Copies CT_small with pydicom, the meta information's UIDs set by the
    // Python statements.
    std::string PydicomCopy(const std::string& name, const std::string& meta) {
        const std::string path = m_dir / name;
        // The shell sees the script in double quotes, so the statements in meta may quote with
        // single quotes only. write_like_original=True keeps the UIDs as the statements left them;
        // otherwise pydicom would set them from the data set and the mismatch under test would be
        // gone.
        const std::string script = "import pydicom; d = pydicom.dcmread('" + kCT + "'); " + meta + "; d.save_as('" +
                                   path + "', write_like_original=True)";
        // EXPECT, as gtest's ASSERT cannot be used in a function that returns a value; a failed
        // copy then stops the caller at its load.
        EXPECT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " -c \"" + script + "\" 2>&1"), 0) << script;
        return path;
    }
    int Logged(int id, const std::string& text) {
        // Room for any int: colon, at most eleven characters, bracket, blank and the terminator
        // make 15.
        char mark[16];
        std::snprintf(mark, sizeof mark, ":%05d] ", id);
        return m_log.Count({mark, text});
    }
};

// The data set's UIDs win over the meta information's; what was wrong is
// logged with the path.
TEST_F(FileUtil, HeaderUIDsAreRepairedFromTheDataSet) {
    const struct {
        const char* name;
        const char* meta;
        // 0 where no message is looked for: the foreign class UID must still be replaced, but its
        // case checks no log line.
        int id;
        const char* message;
    } cases[] = {
        {"other-instance.dcm", "d.file_meta.MediaStorageSOPInstanceUID = '1.2.3.4.5'", 10171,
         "DICOM violation: part 10 header instance UID inconsistent with data set"},
        {"empty-instance.dcm", "d.file_meta.MediaStorageSOPInstanceUID = ''", 10170,
         "DICOM violation: part 10 header instance UID is empty"},
        {"empty-class.dcm", "d.file_meta.MediaStorageSOPClassUID = ''", 10170,
         "DICOM violation: part 10 header class UID is empty"},
        {"other-class.dcm", "d.file_meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.7'", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PydicomCopy(c.name, c.meta);
        // New for each case, so that UIDs from an earlier load cannot satisfy the checks.
        NDcm::PART10INFO info;
        NDcm::CSet set;
        ASSERT_TRUE(NDFileUtil::LoadFile(&info, &set, CString::FromUtf8(path), NDcm::CTag()));
        EXPECT_EQ(info.m_sopClassUID.ToString().ToUtf8(), "1.2.840.10008.5.1.4.1.1.2");
        EXPECT_EQ(info.m_sopInstanceUID.ToString().ToUtf8(), "1.3.6.1.4.1.5962.1.1.1.1.1.20040119072730.12322");
        if (c.id) {
            EXPECT_EQ(Logged(c.id, path + ": " + c.message), 1);
        }
    }
    // Totals over all four cases: 10171 from other-instance alone, 10170 from the two with an
    // empty UID. A message logged twice, or one from other-class, would show here.
    EXPECT_EQ(Logged(10171, ""), 1);
    EXPECT_EQ(Logged(10170, ""), 2);
}

TEST_F(FileUtil, ReadsStopAfterTheStopTagOrAfterTheHeader) {
    NDcm::PART10INFO info;
    NDcm::CSet set;
    ASSERT_TRUE(NDFileUtil::LoadFile(&info, &set, CString::FromUtf8(kCT), NDcm::tagPatientName));
    EXPECT_FALSE(set.GetString(NDcm::tagPatientName).IsEmpty());
    EXPECT_EQ(set.FindValue(NDcm::tagPatientID), nullptr);
    // The stop tag is itself read and is the last element; Patient ID, which follows it in tag
    // order, is not.
    EXPECT_EQ((--set.end())->GetTag(), NDcm::tagPatientName);

    // A header followed by an element cut short: the header alone reads.
    const std::string broken = m_dir / "broken.dcm";
    const std::string bytes = NTest::ReadFile(kCT);
    // Tag (0008,0005) in little endian, taken as the start of the data set. The length 4 is given
    // because a string made from the bare literal would end at its first zero byte.
    const std::size_t metaEnd = bytes.find(std::string("\x08\x00\x05\x00", 4));
    ASSERT_NE(metaEnd, std::string::npos);
    // Twelve bytes: tag (0008,0020), VR DA, a length of 0xFFF0 (65520) and only four bytes of
    // value. The literal is split so that "DA" and "2004" are not read as further digits of the
    // hex escapes before them.
    NTest::WriteFile(broken, bytes.substr(0, metaEnd) + std::string("\x08\x00\x20\x00"
                                                                    "DA\xf0\xff"
                                                                    "2004",
                                                                    12));
    NDcm::PART10INFO headerOnly;
    ASSERT_TRUE(NDFileUtil::LoadFile(&headerOnly, nullptr, CString::FromUtf8(broken), NDcm::CTag()));
    EXPECT_EQ(headerOnly.m_sopInstanceUID, info.m_sopInstanceUID);
    NDcm::CSet rest;
    EXPECT_FALSE(NDFileUtil::LoadFile(nullptr, &rest, CString::FromUtf8(broken), NDcm::CTag()));

    // No file, or no Part 10 file.
    EXPECT_FALSE(NDFileUtil::LoadFile(&info, &set, CString::FromUtf8(m_dir / "none.dcm"), NDcm::CTag()));
    EXPECT_EQ(Logged(13342, m_dir / "none.dcm: cannot open file 2"), 1);
    // Fifteen bytes, less than the 128-byte preamble that a Part 10 file starts with.
    NTest::WriteFile(m_dir / "text.dcm", "no DICOM at all");
    EXPECT_FALSE(NDFileUtil::LoadFile(&info, nullptr, CString::FromUtf8(m_dir / "text.dcm"), NDcm::CTag()));
    EXPECT_EQ(Logged(10169, m_dir / "text.dcm: failed to read Part10 info"), 1);
}

// A saved file is one that DCMTK accepts; it replaces the file that the
// saved values were read from, whose fragments are still referred to.
TEST_F(FileUtil, SavedFilesPassDcmtkAndMayReplaceTheirSource) {
    const std::string path = m_dir / "jpeg.dcm", reference = m_dir / "reference.dcm";
    fs::copy_file(kJpeg, path);
    NDcm::PART10INFO info;
    NDcm::CSet set;
    ASSERT_TRUE(NDFileUtil::LoadFile(&info, &set, CString::FromUtf8(path), NDcm::CTag()));
    // Saved before the description is inserted and the source replaced, so it holds the values as
    // loaded, to compare with later.
    ASSERT_TRUE(NDFileUtil::SaveFile(CString::FromUtf8(reference), set, info));
    set.InsertValue(NDcm::tagStudyDescription, L"saved over its source");
    ASSERT_TRUE(NDFileUtil::SaveFile(CString::FromUtf8(path), set, info));
    std::string out;
    for (const std::string& file : {path, reference}) {
        // The redirection creates err.txt in the test's folder, hence its place in the listing
        // below.
        EXPECT_EQ(NTest::Run("dcmdump -E -q '" + file + "' > /dev/null 2>" + m_dir / "err.txt"), 0)
            << NTest::ReadFile(m_dir / "err.txt");
        EXPECT_EQ(NTest::Run("dcmftest '" + file + "'", &out), 0) << out;
    }
    std::string saved = NTest::DataSetDump(path), expected = NTest::DataSetDump(reference);
    EXPECT_NE(saved.find("[saved over its source]"), std::string::npos);
    // The dumps differ at Study Description (0008,1030), so only what follows from group 0054 on
    // is compared, pixel data included. Without that group substr throws and the test fails.
    EXPECT_EQ(saved.substr(saved.find("(0054,")), expected.substr(expected.find("(0054,")));
    // Nobody else may write it, and nothing else is left in the folder.
    const fs::perms perms = fs::status(path).permissions();
    EXPECT_EQ(perms & fs::perms::others_write, fs::perms::none);
    EXPECT_EQ(NTest::ListDir(m_dir.Path()),
              (std::vector<std::string>{"err.txt", "jpeg.dcm", "log.txt", "reference.dcm"}));

    // The folder "no" does not exist, and a save does not create it.
    EXPECT_FALSE(NDFileUtil::SaveFile(CString::FromUtf8(m_dir / "no/such.dcm"), set, info));
    EXPECT_EQ(Logged(10173, m_dir / "no/such.dcm: failed to create file"), 1);
}

// A save that the file-size limit stops half-way fails, and the file it
// would have replaced keeps every byte; no other file is left.
TEST_F(FileUtil, ASaveStoppedHalfWayLeavesTheEarlierFile) {
    const std::string path = m_dir / "ct.dcm";
    fs::copy_file(kCT, path);
    const std::string before = NTest::ReadFile(path);
    NDcm::PART10INFO info;
    NDcm::CSet set;
    ASSERT_TRUE(NDFileUtil::LoadFile(&info, &set, CString::FromUtf8(path), NDcm::CTag()));
    set.InsertValue(NDcm::tagStudyDescription, L"never written");
    // The limit is set in a child process, since a lowered hard limit cannot be raised again
    // without privilege and would bind the rest of the test run. The child leaves by _exit, so it
    // neither removes the shared temporary folder nor goes on with other tests.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills the process; ignored, it lets the write fail with an error that
        // SaveFile can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{before.size() / 2, before.size() / 2};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(NDFileUtil::SaveFile(CString::FromUtf8(path), set, info) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The child's exit code is inverted: 0 says that SaveFile returned false, 1 that it succeeded.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save should have failed";
    // Compared inside EXPECT_TRUE so that a failure does not print both files' bytes.
    EXPECT_TRUE(NTest::ReadFile(path) == before);
    EXPECT_EQ(NTest::ListDir(m_dir.Path()), (std::vector<std::string>{"ct.dcm", "log.txt"}));
    EXPECT_GE(Logged(10176, ""), 1);
}

TEST_F(FileUtil, FolderSizesCountFilesBelowButNoLinks) {
    const std::string root = m_dir / "tree";
    fs::create_directories(root + "/a/b/c");
    fs::create_directories(root + "/empty");
    EXPECT_EQ(NDFileUtil::GetFileSize(CString::FromUtf8(root + "/empty")), 0);
    NTest::WriteFile(root + "/one", std::string(10, 'x'));
    NTest::WriteFile(root + "/a/two", std::string(200, 'x'));
    NTest::WriteFile(root + "/a/b/c/three", std::string(3000, 'x'));
    NTest::WriteFile(m_dir / "outside", std::string(40000, 'x'));
    fs::create_symlink(m_dir / "outside", root + "/a/link");
    fs::create_directory_symlink(m_dir.Path(), root + "/a/b/up");
    // 10 + 200 + 3000. Each size fills a digit of its own, so a wrong sum tells which file was
    // missed; following the file link would add 40000, and the folder link leads back above the
    // tree.
    EXPECT_EQ(NDFileUtil::GetFileSize(CString::FromUtf8(root)), 3210);
    // A path that names a file, or nothing at all, gives 0: only folders are summed.
    EXPECT_EQ(NDFileUtil::GetFileSize(CString::FromUtf8(root + "/one")), 0);
    EXPECT_EQ(NDFileUtil::GetFileSize(CString::FromUtf8(m_dir / "nowhere")), 0);
}

} // namespace
