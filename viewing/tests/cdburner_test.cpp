// The CD/DVD burner over xorriso: a staged file burnt to a "stdio:" pseudo
// drive is read back from the image by xorriso itself, a burn onto a written
// image adds a session to it; each job stages in a
// private folder of its own, so another job's files survive; an unwritable
// drive makes Burn fail with a logged reason; paths on the recorder's mount
// point whatever their case.
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"
#include "viewing/core/cdburner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

class CDBurner : public ::testing::Test {
protected:
    void SetUp() override {
        // Job folders go below the temporary folder: this test's own.
        const char* tmp = std::getenv("TMPDIR");
        m_oldTmp = tmp ? tmp : "";
        m_hadTmp = tmp != nullptr;
        ASSERT_EQ(NTest::Run("mkdir '" + m_tmp + "'"), 0);
        ASSERT_EQ(::setenv("TMPDIR", m_tmp.c_str(), 1), 0);
    }
    void TearDown() override {
        if (m_hadTmp) ::setenv("TMPDIR", m_oldTmp.c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    // A file of the given bytes staged by the burner, as an export writes it.
    static std::string Stage(CCDBurner* burner, const std::string& chosen, const std::string& bytes) {
        CString path = CString::FromUtf8(chosen);
        burner->AddFile(path);
        NTest::WriteFile(path.ToUtf8(), bytes);
        return path.ToUtf8();
    }

    NTest::CTempDir m_dir;
    std::string m_tmp = m_dir / "tmp";
    std::string m_oldTmp;
    bool m_hadTmp = false;
};

TEST_F(CDBurner, TheStagedFileIsOnTheDiscAndAnotherJobsFilesSurvive) {
    const std::string iso = m_dir / "disc.iso";
    std::unique_ptr<CCDBurner> other = CCDBurner::Create(CString::FromUtf8("stdio:" + (m_dir / "other.iso")), L"");
    ASSERT_TRUE(other && other->IsAvailable());
    const std::string waiting = Stage(other.get(), "/media/cdrom/waiting.avi", "another job's file\n");

    std::unique_ptr<CCDBurner> burner = CCDBurner::Create(CString::FromUtf8("stdio:" + iso), L"/media/cdrom");
    ASSERT_TRUE(burner);
    ASSERT_TRUE(burner->IsAvailable());
    const std::string staged = Stage(burner.get(), "/media/cdrom/exports/cine.avi", "the exported cine\n");
    EXPECT_NE(staged, m_dir / "exports/cine.avi");
    EXPECT_EQ(staged.substr(staged.rfind('/')), "/cine.avi") << "only the file name is kept";
    EXPECT_NE(staged.substr(0, staged.rfind('/')), waiting.substr(0, waiting.rfind('/')));
    struct stat facts{};
    ASSERT_EQ(::stat((staged.substr(0, staged.rfind('/'))).c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0700u) << "nobody else may add to or read the staged files";

    ASSERT_TRUE(burner->Burn());
    std::string listing;
    ASSERT_EQ(NTest::Run("xorriso -indev 'stdio:" + iso + "' -find / -type f 2>/dev/null", &listing), 0);
    EXPECT_EQ(NTest::NonEmptyLines(listing), std::vector<std::string>{"'/cine.avi'"}) << listing;
    const std::string extracted = m_dir / "extracted.avi";
    ASSERT_EQ(NTest::Run("xorriso -osirrox on -indev 'stdio:" + iso + "' -extract /cine.avi '" + extracted +
                         "' >/dev/null 2>&1"),
              0);
    EXPECT_EQ(NTest::ReadFile(extracted), "the exported cine\n");

    EXPECT_EQ(NTest::ReadFile(waiting), "another job's file\n");
    burner.reset();
    EXPECT_FALSE(NTest::Exists(staged)) << "a job's folder goes with its burner";
    EXPECT_EQ(NTest::ReadFile(waiting), "another job's file\n");
}

// A disc image (or a disc) that holds an earlier burn gains a session: the
// files burnt before stay on it, a file of the same name shows its new bytes.
TEST_F(CDBurner, ABurnOntoAWrittenDiscAddsASessionAndKeepsWhatWasOnIt) {
    const std::string iso = m_dir / "disc.iso";
    const struct {
        const char* file;
        const char* bytes;
    } burns[] = {{"image.jpg", "first\n"}, {"cine.avi", "second\n"}, {"image.jpg", "third\n"}};
    for (const auto& burn : burns) {
        std::unique_ptr<CCDBurner> burner = CCDBurner::Create(CString::FromUtf8("stdio:" + iso), L"/media/cdrom");
        ASSERT_TRUE(burner && burner->IsAvailable());
        Stage(burner.get(), std::string("/media/cdrom/") + burn.file, burn.bytes);
        ASSERT_TRUE(burner->Burn()) << burn.file << " " << burn.bytes;
    }
    std::string listing;
    ASSERT_EQ(NTest::Run("xorriso -indev 'stdio:" + iso + "' -find / -type f 2>/dev/null | sort", &listing), 0);
    EXPECT_EQ(NTest::NonEmptyLines(listing), (std::vector<std::string>{"'/cine.avi'", "'/image.jpg'"})) << listing;
    const std::string extracted = m_dir / "extracted.jpg";
    ASSERT_EQ(NTest::Run("xorriso -osirrox on -indev 'stdio:" + iso + "' -extract /image.jpg '" + extracted +
                         "' >/dev/null 2>&1"),
              0);
    EXPECT_EQ(NTest::ReadFile(extracted), "third\n");
}

TEST_F(CDBurner, AnUnwritableDriveOrNoRecorderFailsWithAReason) {
    NTest::CLogCapture log(m_dir / "log.txt");
    std::unique_ptr<CCDBurner> burner =
        CCDBurner::Create(CString::FromUtf8("stdio:" + (m_dir / "missing/disc.iso")), L"");
    ASSERT_TRUE(burner && burner->IsAvailable());
    Stage(burner.get(), "cine.avi", "bytes\n");
    EXPECT_FALSE(burner->Burn());
    EXPECT_EQ(log.Count({"failed to burn files to CD/DVD (xorriso exit status"}), 1) << log.Text();
    EXPECT_FALSE(NTest::Exists(m_dir / "missing"));

    EXPECT_FALSE(CCDBurner::Create(CString(), L"/media/cdrom"));
    EXPECT_EQ(log.Logged(32483).size(), 1u) << log.Text();
}

TEST_F(CDBurner, APathIsOnTheRecorderBelowItsMountPointWhateverTheCase) {
    std::unique_ptr<CCDBurner> burner = CCDBurner::Create(L"/dev/sr0", L"/media/CDROM");
    ASSERT_TRUE(burner);
    struct SCase {
        const wchar_t* path;
        bool on;
    } const cases[] = {
        {L"/media/cdrom/cine.avi", true},   {L"/MEDIA/CDROM/a/b.avi", true},  {L"/media/cdrom", true},
        {L"/media/cdrom2/cine.avi", false}, {L"/home/u/media/cdrom/x", false}, {L"/media/cd", false},
    };
    for (const SCase& c : cases) EXPECT_EQ(burner->IsOnRecorderDrive(c.path), c.on) << CString(c.path).ToUtf8();
    EXPECT_FALSE(CCDBurner::Create(L"/dev/sr0", L"")->IsOnRecorderDrive(L"/media/cdrom/x"))
        << "without a mount point nothing is on the recorder";
}

} // namespace
