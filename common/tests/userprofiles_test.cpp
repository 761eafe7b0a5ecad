// User profiles over a private registry and folders: a saved profile as
// xmllint reads it, which files are taken as profiles of this version, and
// the default profile of all users with its time-stamped backups (the clock
// the backups read is fixed, so that two saves fall into one second).
#include "common/desktop/lvuserprofiles.h"

#include "basecraft/gkey.h"
#include "platform/wintime.h"
#include "registry_fixture.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

// The program folder of this process: the default profile lives below it.
const NTest::CTempDir& UserProfilesProgramDir() {
    // The folder is made at the first call and lives until the process ends, so all tests here
    // share one path. SetUpTestSuite can therefore register it once, before any test runs.
    static NTest::CTempDir dir;
    return dir;
}

// Single-digit month, day, hour, minute and second show that the readers of the clock pad with
// zeros: the backup name carries 20260307_090504, the validity tag "2026/03/07 09:05:04".
void UserProfilesFixedClock(SYSTEMTIME* now) {
    *now = SYSTEMTIME{};
    now->wYear = 2026;
    now->wMonth = 3;
    now->wDay = 7;
    now->wHour = 9;
    now->wMinute = 5;
    now->wSecond = 4;
}

bool UserProfilesExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

class UserProfiles : public NTest::CRegistryTest {
protected:
    static void SetUpTestSuite() {
        CGKey::AddExpand(L"PROGRAMDIR", CString::FromUtf8(UserProfilesProgramDir().Path()));
    }
    void SetUp() override {
        // The base fixture goes first, because the steps below build on its m_dir and its registry
        // keys.
        CRegistryTest::SetUp();
        NLVUserProfiles::SetLocalClock(&UserProfilesFixedClock);
        m_registry = UserProfilesProgramDir() / "Registry";
        // This folder lies in the program folder that the tests share, so a default profile left
        // by one test would still be there in the next. Removing it lets each test start without a
        // default.
        NTest::Run("rm -rf '" + m_registry + "'");
        ::mkdir(m_registry.c_str(), 0755);
        m_profiles = m_dir / "profiles";
        // The installation names the folder with the program's placeholder.
        CGKey app = MachineKey();
        ASSERT_TRUE(app.SetTagCString(L"UserProfilesDir", CString::FromUtf8(m_profiles)));
        ::mkdir(m_profiles.c_str(), 0755);
        SetUserSetting(L"Colour", L"blue");
    }
    void TearDown() override {
        // The clock hook outlives the fixture object, so it is reset here, or later suites in this
        // process would keep reading the fixed time.
        NLVUserProfiles::SetLocalClock(nullptr);
        CRegistryTest::TearDown();
    }
    // A string tag of the user's "Viewer" key below the application key.
    static void SetUserSetting(const wchar_t* name, const wchar_t* value) {
        MachineKey(L"Viewer");
        CGKey viewer;
        // A failing ASSERT leaves only this helper; the calling test goes on after it.
        ASSERT_TRUE(viewer.OpenUser(L"Viewer"));
        ASSERT_TRUE(viewer.SetTagCString(name, value));
    }
    static std::string XPath(const std::string& file, const std::string& expression) {
        std::string out;
        // Error output is merged into the result, so an expression that finds no file fails its
        // comparison with xmllint's message in view. Both arguments stand in single quotes for the
        // shell: paths may hold blanks, and expressions must use double quotes inside.
        NTest::Run("xmllint --xpath '" + expression + "' '" + file + "' 2>&1", &out);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    std::string DefaultProfile() const { return m_registry + "/DefaultUserProfile.xml"; }
    // The time stamp is that of UserProfilesFixedClock; change the two together.
    std::string Backup() const { return m_profiles + "/Backup/HKCU_DEFAULT_20260307_090504.xml"; }
    static std::string AppString(const wchar_t* path, const wchar_t* name) {
        CGKey key;
        CString value;
        // A missing key or tag reads as "(none)", which keeps it apart from a tag that holds an
        // empty text.
        if (!key.OpenApp(path, false, false) || !key.GetTagCString(&value, name)) return "(none)";
        return value.ToUtf8();
    }

    std::string m_registry;
    std::string m_profiles;
};

TEST_F(UserProfiles, ASavedProfileIsWellFormedXmlWithTheUsersKeys) {
    const std::string file = m_profiles + "/Reading room.xml";
    ASSERT_TRUE(NLVUserProfiles::SaveUserProfile(CString::FromUtf8(file), L"Reading room"));
    std::string out;
    EXPECT_EQ(NTest::Run("xmllint --noout '" + file + "' 2>&1", &out), 0)
        << "xmllint (Debian package libxml2-utils) refuses the profile: " << out;
    EXPECT_EQ(XPath(file, "string(/Userprofile/@name)"), "Reading room");
    EXPECT_EQ(XPath(file, "string(/Userprofile/@version)"), "8.0");
    EXPECT_NE(XPath(file, "string(/Userprofile/@machine)"), "");
    // The key is searched at any depth below the registry element, so the test does not depend on
    // the levels above "Viewer".
    EXPECT_EQ(XPath(file, "string(/Userprofile/registry//key[@name=\"Viewer\"]/tag[@name=\"Colour\"])"), "blue");
    EXPECT_TRUE(NLVUserProfiles::IsValidUserProfile(CString::FromUtf8(file)));
}

// The version must match exactly and stand on the root element: "8.0 " with a trailing blank
// fails, and so does "8.0" on a child. The three logged ids separate a wrong version (32613), a
// missing one (32612) and a file that does not parse or exist (32611).
TEST_F(UserProfiles, OnlyAParsableFileWithThisVersionAtItsRootIsAProfile) {
    struct {
        const char* content; // null: no file
        bool valid;
        // Zero skips the check of the log; the case then tests the verdict alone.
        int loggedId;
        const char* logged;
    } const cases[] = {
        {"<Userprofile version=\"8.0\"><registry/></Userprofile>", true, 0, ""},
        {"<Userprofile version=\"7.0\"><registry/></Userprofile>", false, 32613,
         "The current version (8.0) does not match version (7.0)in the XML file"},
        {"<Userprofile version=\"8.0 \"/>", false, 32613, "(8.0 )"},
        {"<Userprofile><registry version=\"8.0\"/></Userprofile>", false, 32612, "Invalid user profile selected"},
        {"<Userprofile version=\"8.0\">", false, 32611, "Unable to open user profile"},
        {nullptr, false, 32611, "Unable to open user profile"},
        // No entity is fetched from outside, nor expanded into the version.
        {"<!DOCTYPE u [<!ENTITY v SYSTEM \"/etc/hostname\">]><Userprofile version=\"&v;\"/>", false, 0, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string file = m_dir / ("case" + std::to_string(n++) + ".xml");
        if (c.content) NTest::WriteFile(file, c.content);
        // Each case logs into a file of its own, so the count of one line below is not disturbed
        // by earlier cases. As n has already advanced, case0.xml goes with case1.log.
        NTest::CLogCapture log(m_dir / ("case" + std::to_string(n) + ".log"));
        EXPECT_EQ(NLVUserProfiles::IsValidUserProfile(CString::FromUtf8(file)), c.valid) << file;
        if (c.loggedId) {
            const auto lines = log.Logged(c.loggedId);
            // This must be an ASSERT: with no line logged, lines[0] below would read past the end
            // of an empty list.
            ASSERT_EQ(lines.size(), 1u) << file << "\n" << log.Text();
            EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
        }
    }
}

TEST_F(UserProfiles, SavingTheDefaultTwiceInOneSecondKeepsTheOldDefault) {
    // The old default has no registry content, so it cannot be confused with what the save writes.
    // Finding this exact text in the backup proves that it was kept before being replaced.
    NTest::WriteFile(DefaultProfile(), "<Userprofile name=\"DefaultUserProfile\" version=\"8.0\"/>");
    ASSERT_TRUE(NLVUserProfiles::SaveDefaultProfile());
    EXPECT_EQ(NTest::ReadFile(Backup()), "<Userprofile name=\"DefaultUserProfile\" version=\"8.0\"/>");
    EXPECT_EQ(XPath(DefaultProfile(), "string(//tag[@name=\"Colour\"])"), "blue");
    EXPECT_EQ(AppString(L"UserSettings", L"0"), DefaultProfile());
    // Taken while the colour is still blue: had the refused save below replaced the file, it would
    // hold green and differ from this copy.
    const std::string first = NTest::ReadFile(DefaultProfile());

    // The second backup would take the same name: it fails, and nothing is replaced.
    SetUserSetting(L"Colour", L"green");
    NTest::CLogCapture log(m_dir / "log.txt");
    EXPECT_FALSE(NLVUserProfiles::SaveDefaultProfile());
    EXPECT_EQ(log.Logged(32615).size(), 1u) << log.Text();
    EXPECT_EQ(NTest::ReadFile(DefaultProfile()), first);
    // The existing backup must survive as well, since it is the only copy of the first default.
    EXPECT_EQ(NTest::ReadFile(Backup()), "<Userprofile name=\"DefaultUserProfile\" version=\"8.0\"/>");

    // Installing another profile in that second is refused the same way.
    const std::string other = m_dir / "other.xml";
    NTest::WriteFile(other, "<Userprofile name=\"other\" version=\"8.0\"/>");
    EXPECT_FALSE(NLVUserProfiles::InstallDefaultProfile(CString::FromUtf8(other)));
    EXPECT_EQ(log.Logged(32649).size(), 1u) << log.Text();
    EXPECT_EQ(NTest::ReadFile(DefaultProfile()), first);
    // Neither the successful save above nor the refused installation has written this tag; the
    // next test shows it after an installation that succeeds.
    EXPECT_EQ(AppString(CString(), L"ProfileValidFrom"), "(none)");
}

// SetUp has removed the registry folder, so there is no default to keep, and the fixed clock
// cannot cause a name clash.
TEST_F(UserProfiles, WithoutADefaultInstallingOneNeedsNoBackup) {
    const std::string chosen = m_profiles + "/Night shift.xml";
    ASSERT_TRUE(NLVUserProfiles::SaveUserProfile(CString::FromUtf8(chosen), L"Night shift"));
    NTest::CLogCapture log(m_dir / "log.txt");
    ASSERT_TRUE(NLVUserProfiles::InstallDefaultProfile(CString::FromUtf8(chosen)));
    // Installing copies the chosen profile byte for byte, including its name "Night shift".
    EXPECT_EQ(NTest::ReadFile(DefaultProfile()), NTest::ReadFile(chosen));
    EXPECT_FALSE(UserProfilesExists(Backup()));
    EXPECT_EQ(AppString(CString(), L"ProfileValidFrom"), "2026/03/07 09:05:04");
    EXPECT_EQ(AppString(L"UserSettings", L"0"), DefaultProfile());
    EXPECT_EQ(log.Logged(32653).size(), 1u) << log.Text();

    // The profile a user chose for the next start.
    ASSERT_TRUE(NLVUserProfiles::SelectProfileForUser(CString::FromUtf8(chosen)));
    CGKey user;
    CString selected;
    ASSERT_TRUE(user.OpenUser());
    ASSERT_TRUE(user.GetTagCString(&selected, L"SelectNewProfile"));
    // The selection is stored as the full path of the file, under the user's key and not the
    // application's.
    EXPECT_EQ(selected.ToUtf8(), chosen);
}

} // namespace
