// The start-up settings over a real registry store, the values the start
// writes read back with sqlite3: the authority chosen from "AuthorityType"
// and the refusal told when it logs nobody on,
// the study statuses handed to the tag translator, the process log made
// from its defaults, the character-set settings written back, the PACS
// accounts' clear passwords sealed (the store's bytes read back), the
// stores' modes, and the first-time-user marker.
#include "lumivue/startupsettings.h"

#include "authority/auditstore.h"
#include "authority/audittrail.h"
#include "authority/authority.h"
#include "authority/noauthority.h"
#include "basecraft/gkey.h"
#include "basecraft/logstream.h"
#include "gatekeep/pacsauthority.h"
#include "platform/sqlitedb.h"
#include "registry_fixture.h"
#include "tagstream/tag.h"
#include "tagwidgets/translator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class StartupSettings : public NTest::CRegistryTest {
protected:
    // One value as sqlite3 reads it from a store file: the key path below
    // the hive's root ("software/ostrel/lumivue/8.0/logging", any case) and
    // the value name; nothing when there is no such value.
    static std::optional<std::string> Stored(const std::string& file, const std::string& path,
                                             const std::string& name) {
        if (::access(file.c_str(), F_OK) != 0) return std::nullopt;
        std::string folded = path;
        for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string query =
            "WITH RECURSIVE p(id, path) AS (SELECT id, folded FROM keys WHERE parent IN"
            " (SELECT id FROM keys WHERE parent NOT IN (SELECT id FROM keys))"
            " UNION ALL SELECT k.id, p.path || '/' || k.folded FROM keys k JOIN p ON k.parent = p.id)"
            " SELECT 'v=' || v.data FROM vals v JOIN p ON v.key = p.id WHERE p.path = '" +
            folded + "' AND v.folded = lower('" + name + "')";
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + file + "' \"" + query + "\" 2>&1", &out), 0)
            << "sqlite3 (Debian package sqlite3) is needed: " << out;
        if (out.rfind("v=", 0) != 0) return std::nullopt;
        out = out.substr(2);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    // The user's hive without any of the program's keys.
    static void ForgetUser() {
        CGRegKey ostrel;
        if (ostrel.Open(HKEY_CURRENT_USER, L"SOFTWARE\\Ostrel", KEY_ALL_ACCESS, false))
            ostrel.DeleteKey(L"Lumivue", true);
    }

    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(StartupSettings, AuthorityTypeChoosesTheImplementation) {
    struct SCase {
        const wchar_t* value; // null: no value
        int type;
        const char* implementation;
    } cases[] = {
        {L"Pacs", 2, "pacs"},       {L"pACS", 2, "pacs"},    {L"PACS", 2, "pacs"},      {L"StandAlone", 0, "none"},
        {L"STANDALONE", 0, "none"}, {L"Archeon", 1, "none"}, {L"None", -1, "everyone"}, {L" Pacs", -1, "everyone"},
        {L"Pacs ", -1, "everyone"}, {L"", -1, "everyone"},   {nullptr, -1, "everyone"},
    };
    for (const SCase& c : cases) {
        CGKey app = MachineKey();
        if (c.value)
            ASSERT_TRUE(app.SetTagCString(L"AuthorityType", c.value));
        else
            app.DeleteTag(L"AuthorityType");
        const std::string what = c.value ? "\"" + CString(c.value).ToUtf8() + "\"" : "missing";
        const int type = NLVStartup::ReadAuthorityType();
        EXPECT_EQ(type, c.type) << what;
        const std::unique_ptr<IAuthorityImpl> impl = NLVStartup::CreateAuthorityImpl(type);
        const char* got = !impl                                       ? "none"
                          : dynamic_cast<CPacsAuthority*>(impl.get()) ? "pacs"
                          : dynamic_cast<CNoAuthority*>(impl.get())   ? "everyone"
                                                                      : "other";
        EXPECT_STREQ(got, c.implementation) << what;
    }
    EXPECT_EQ(m_log.Count({"Unknown AuthorityType key found in application registry (HKLM)"}), 2);
    EXPECT_EQ(m_log.Count({"No AuthorityType key found in application registry (HKLM)"}), 2);
    EXPECT_EQ(m_log.Count({"AuthorityType is Pacs"}), 3);
}

TEST_F(StartupSettings, WithoutAnAuthorityImplementationTheUserIsToldAccessIsDenied) {
    CAuditTrail::Instance()->Terminate(); // its store opens again in this test's data root
    const struct {
        const char* what;
        bool impl;
        bool authenticated;
        std::vector<std::string> audit;
    } cases[] = {
        {"StandAlone", false, false, {"1:Unknown user:Access denied: StudyViewer"}},
        {"None", true, true, {}},
    };
    for (const auto& c : cases) {
        CAuthority::Instance()->SetAuthorityImpl(c.impl ? new CNoAuthority : nullptr);
        const int before = m_log.Count({"Access denied."});
        EXPECT_EQ(NLVStartup::Authenticate(), c.authenticated) << c.what;
        EXPECT_EQ(m_log.Count({"Access denied."}) - before, c.authenticated ? 0 : 1) << c.what << ": the box";
        std::vector<std::string> stored;
        if (::access(CAuditStore::DefaultPath().ToUtf8().c_str(), F_OK) == 0) {
            NPlat::CSqliteDb db(CAuditStore::DefaultPath(), false);
            auto records = db.Prepare(L"SELECT type || ':' || user || ':' || reason FROM audit");
            while (records.Step()) stored.push_back(records.Text(0).ToUtf8());
        }
        EXPECT_EQ(stored, c.audit) << c.what;
        CAuthority::Instance()->LogOff();
        CAuthority::Instance()->SetAuthorityImpl(nullptr);
        CAuditTrail::Instance()->Terminate();
        ::unlink(CAuditStore::DefaultPath().ToUtf8().c_str());
    }
}

TEST_F(StartupSettings, WithoutTheApplicationKeyEveryoneIsLetIn) {
    EXPECT_EQ(NLVStartup::ReadAuthorityType(), -1);
    EXPECT_EQ(m_log.Count({"Error opening application registry key (HKLM)"}), 1);
}

TEST_F(StartupSettings, StudyStatusesSplitAtTheFirstBackslash) {
    CGKey statuses;
    ASSERT_TRUE(statuses.OpenVestral(L"StudyStatuses\\DICOM", true));
    statuses.SetTagCString(L"a", L"READ\\Gelesen");
    statuses.SetTagCString(L"b", L"PART\\half\\done");
    statuses.SetTagCString(L"c", L"NOSPLIT");
    EXPECT_TRUE(NLVStartup::LoadStudyStatuses());

    const NDcm::CTag studyStatus(0x0032, 0x000A);
    RG<CString> dicom, display;
    ASSERT_TRUE(NVevavAzo::GetDicomStrings(&dicom, studyStatus));
    ASSERT_TRUE(NVevavAzo::GetDisplayStrings(&display, studyStatus));
    std::map<std::string, std::string> pairs;
    for (int i = 0; i < dicom.GetSize() && i < display.GetSize(); ++i) pairs[dicom[i].ToUtf8()] = display[i].ToUtf8();
    EXPECT_EQ(pairs["READ"], "Gelesen");
    EXPECT_EQ(pairs["PART"], "half\\done");
    EXPECT_EQ(pairs.count("NOSPLIT"), 0u);
    EXPECT_EQ(m_log.Count({":31207]", "Added old Lumivue status: PART = half\\done"}), 1);

    // An empty key is an error; a missing one is silent.
    statuses.DeleteTag(L"a");
    statuses.DeleteTag(L"b");
    statuses.DeleteTag(L"c");
    EXPECT_FALSE(NLVStartup::LoadStudyStatuses());
    EXPECT_EQ(m_log.Count({":31206]", "No status defined in registry"}), 1);
    statuses.Close();
    CGKey layer;
    ASSERT_TRUE(layer.OpenVestral());
    ASSERT_TRUE(layer.DeleteSubKey(L"StudyStatuses", true));
    EXPECT_FALSE(NLVStartup::LoadStudyStatuses());
    EXPECT_EQ(m_log.Count({":31206]"}), 1);
}

TEST_F(StartupSettings, TheFirstStartMakesTheLogSettingsAndLogsThere) {
    MachineKey();
    ASSERT_TRUE(CGKey::AddExpand(L"DATADIR", CString::FromUtf8(m_dir / "data")));
    ::mkdir((m_dir / "data").c_str(), 0755);
    ::mkdir((m_dir / "data/log").c_str(), 0755);
    EXPECT_TRUE(NLVStartup::InitLogging());
    NGEventLog::Log(NGEventLog::Error, -1, L"into the workstation log");
    EXPECT_TRUE(NLVStartup::InitPerformanceLogging());
    const std::string logging = "software/ostrel/lumivue/8.0/logging";
    EXPECT_EQ(Stored(MachineFile(), logging, "LogType"), "FILE");
    EXPECT_EQ(Stored(MachineFile(), logging, "FileName"), "%DATADIR%\\log\\workstation.log");
    EXPECT_EQ(Stored(MachineFile(), logging, "Level"), "ALL");
    const std::string written = NTest::ReadFile(m_dir / "data/log/workstation.log");
    EXPECT_NE(written.find("Logging started"), std::string::npos) << written;
    EXPECT_NE(written.find("into the workstation log"), std::string::npos) << written;
    // No "Performance" key: no performance log.
    EXPECT_EQ(g_pperformancestrm, nullptr);
}

TEST_F(StartupSettings, CharacterSetSettingsAreWrittenBack) {
    CGKey dicom;
    ASSERT_TRUE(dicom.OpenVestral(L"DICOM", true));
    dicom.Close();
    NLVStartup::InitCharacterSets();
    const std::string path = "software/ostrel/vestral/8.0/dicom";
    EXPECT_EQ(Stored(MachineFile(), path, "CharsetScanOrder"), "6\\100\\126");
    EXPECT_EQ(Stored(MachineFile(), path, "DefaultCodePage"), "0");
    EXPECT_EQ(m_log.Count({":31221]", "Using character set scan order: 6\\100\\126"}), 1);
    EXPECT_EQ(m_log.Count({":31223]", "Using default code page: 0"}), 1);
    EXPECT_EQ(m_log.Count({":31222]"}) + m_log.Count({":31224]"}), 0);
}

TEST_F(StartupSettings, SystemSettingsAreLogged) {
    CGKey dicom;
    ASSERT_TRUE(dicom.OpenVestral(L"DICOM", true));
    dicom.SetTagCString(L"AETitle", L"READER_1");
    dicom.SetTagDWORD(L"Port", 11112);
    dicom.Close();
    NLVStartup::LogSystemSettings();
    EXPECT_EQ(m_log.Logged(31219), std::vector<std::string>{"AE Title: READER_1"});
    EXPECT_EQ(m_log.Logged(31220), std::vector<std::string>{"Port:     11112"});
    EXPECT_EQ(m_log.Logged(31218).size(), 1u);
}

TEST_F(StartupSettings, ClearPasswordsAreSealedAtTheStartAndTheStoresAreTheirOwnersAlone) {
    // A machine store of an older version, readable by everyone.
    ASSERT_EQ(::mkdir((m_root + "/registry").c_str(), 0755), 0);
    ASSERT_EQ(NTest::Run("umask 022 && sqlite3 '" + MachineFile() + "' 'CREATE TABLE t(x); DROP TABLE t;'"), 0);
    const char* const names[] = {"PACSServicesPassWord", "PACSDefaultPassWord", "PACSTrustedPassWord",
                                 "NasReadOnlyPassWord", "NasReadWritePassWord"};
    {
        CGKey located;
        ASSERT_TRUE(located.OpenVestral(L"PACS", true));
        CGRegKey pacs;
        ASSERT_TRUE(pacs.Open(HKEY_LOCAL_MACHINE, located.GetName() + L"\\", KEY_ALL_ACCESS, true));
        for (const char* name : names)
            ASSERT_TRUE(pacs.SetValue(CString::FromUtf8(std::string(name) + "Changed"),
                                      CString::FromUtf8(std::string("clear-") + name)));
    }
    CGRegKey user;
    ASSERT_TRUE(user.Open(HKEY_CURRENT_USER, L"SOFTWARE\\Ostrel\\Lumivue\\8.0\\Viewer", KEY_ALL_ACCESS, true));
    ASSERT_TRUE(user.SetValue(L"Zoom", DWORD{2}));

    NLVStartup::SealNewPasswords();

    std::string values;
    NTest::Run("sqlite3 '" + MachineFile() + "' \"SELECT name || ':' || typeof(data) FROM vals WHERE name LIKE "
               "'%PassWord%' ORDER BY name\"",
               &values);
    EXPECT_EQ(values, "NasReadOnlyPassWord:blob\nNasReadWritePassWord:blob\nPACSDefaultPassWord:blob\n"
                      "PACSServicesPassWord:blob\nPACSTrustedPassWord:blob\n");
    // Not even in free space or in the journal, once it is written back.
    ASSERT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' 'PRAGMA wal_checkpoint(TRUNCATE)' >/dev/null"), 0);
    for (const std::string& file : {MachineFile(), MachineFile() + "-wal"}) {
        const std::string bytes = NTest::ReadFile(file);
        for (const char* name : names) {
            const std::string clear = std::string("clear-") + name;
            std::string wide;
            for (char c : clear) wide += std::string{c, '\0'};
            EXPECT_EQ(bytes.find(clear), std::string::npos) << file << " holds " << clear;
            EXPECT_EQ(bytes.find(wide), std::string::npos) << file << " holds " << clear;
        }
    }

    // The older store and its journals are restricted to its owner and the
    // group; the user's, new, are the user's alone.
    const struct {
        std::string file;
        unsigned mode;
    } files[] = {
        {MachineFile(), 0640}, {MachineFile() + "-wal", 0640}, {MachineFile() + "-shm", 0640},
        {UserFile(), 0600},    {UserFile() + "-wal", 0600},    {UserFile() + "-shm", 0600},
    };
    for (const auto& f : files) {
        struct stat st {};
        ASSERT_EQ(::stat(f.file.c_str(), &st), 0) << f.file;
        EXPECT_EQ(st.st_mode & 0777, f.mode) << f.file;
    }
    // A new machine store is made readable by the data root's group, the
    // workstation's, and by nobody else.
    const std::string second = m_dir / "second";
    ASSERT_EQ(::mkdir(second.c_str(), 0755), 0);
    ASSERT_EQ(::chown(second.c_str(), 0, 100), 0);
    ::setenv("LUMIVUE_ROOT", second.c_str(), 1);
    MachineKey(L"Viewer");
    struct stat st {};
    ASSERT_EQ(::stat(MachineFile().c_str(), &st), 0);
    EXPECT_EQ(MachineFile(), second + "/registry/machine.db");
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_gid, 100u);
}

TEST_F(StartupSettings, OnlyEarlierVersionsOrModulesMakeAReturningUser) {
    const std::string version = "software/ostrel/lumivue/8.0";
    struct SCase {
        const wchar_t* key; // made in the user's hive; null: none
        bool returning;
    } cases[] = {{nullptr, false}, {L"8.0", false}, {L"8.0\\Other", false}, {L"8.0\\Modules", true},
                 {L"7.0", true},   {L"6.1", true},  {L"6.0", true}};
    for (const SCase& c : cases) {
        ForgetUser();
        if (c.key) {
            CGRegKey made;
            ASSERT_TRUE(
                made.Open(HKEY_CURRENT_USER, CString(L"SOFTWARE\\Ostrel\\Lumivue\\") + c.key, KEY_ALL_ACCESS, true));
        }
        const char* what = c.key ? "user key" : "no user key";
        EXPECT_EQ(NLVStartup::IsReturningUser(), c.returning) << what << " " << (c.key ? CString(c.key).ToUtf8() : "");
    }
    // A user with only "8.0": the machine's "Modules" says nothing about this user.
    MachineKey(L"Modules");
    ForgetUser();
    CGRegKey only;
    ASSERT_TRUE(only.Open(HKEY_CURRENT_USER, L"SOFTWARE\\Ostrel\\Lumivue\\8.0", KEY_ALL_ACCESS, true));
    only.Close();
    EXPECT_FALSE(NLVStartup::IsReturningUser());
    EXPECT_EQ(m_log.Logged(31225).size(), 4u);

    NLVStartup::MarkFirstTimeUser();
    EXPECT_EQ(Stored(UserFile(), version, "FirstTimeUser"), "1");
    NLVStartup::ClearFirstTimeUser();
    EXPECT_EQ(Stored(UserFile(), version, "FirstTimeUser"), std::nullopt);
}

} // namespace
