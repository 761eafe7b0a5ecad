// The "PACS" registry key as sqlite3 sees the store: the defaults written
// back and those that are not, new passwords taken from their clear
// values, sealed and removed in the same read (or left and named when the
// key may not be written), and sealed values that only the workstation's
// group can open.
#include "archlink/settings/pacsregkey.h"
#include "basecraft/security.h"
#include "basecraft/userinfo.h"
#include "platform/protect.h"
#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using NTest::CLogCapture;

constexpr gid_t kWorkstationGroup = 100; // "users"

class PacsRegKeyTest : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        m_log = std::make_unique<CLogCapture>(m_dir / "log.txt");
        // The data root's group becomes the machine key's: the workstation's.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(m_root.c_str(), 0, kWorkstationGroup), 0);
        }
    }
    void TearDown() override {
        m_log.reset();
        CRegistryTest::TearDown();
    }
    // "name|type|value" of every value of the key, by name, as sqlite3 reads
    // them; binary values as their length.
    std::string Stored() const {
        std::string out;
        NTest::Run("sqlite3 -separator '|' '" + MachineFile() +
                       "' \"SELECT v.name, v.type, CASE WHEN v.type = 3 THEN 'bytes' ELSE v.data END FROM vals v "
                       "JOIN keys k ON v.key = k.id WHERE k.name = 'PACS' ORDER BY v.name\"",
                   &out);
        return out;
    }
    static CGRegKey Raw() {
        CGKey located;
        EXPECT_TRUE(located.OpenVestral(L"PACS", true));
        CGRegKey key;
        EXPECT_TRUE(key.Open(HKEY_LOCAL_MACHINE, located.GetName() + L"\\", KEY_ALL_ACCESS, true));
        return key;
    }

    std::unique_ptr<CLogCapture> m_log;
};

TEST_F(PacsRegKeyTest, DefaultsAreWrittenBackButNoAccountIsBuiltIn) {
    NGUserInfo::SetApplicationDataURL(L"/srv/appdata");
    {
        CPacsRegKey key;
        ASSERT_TRUE(key.IsOpen());
        EXPECT_FALSE(key.UseDefaultUser());
        EXPECT_EQ(key.GetChangePwRegExp(), CString(L".*TEXT_error.*?>{.*?}<"));
        EXPECT_FALSE(key.DoSaveNewSRs());
        EXPECT_TRUE(key.DoSaveNewSCs());
        EXPECT_TRUE(key.DoSaveNewGSPSs());
        EXPECT_TRUE(key.DoSaveNewKOs());
        EXPECT_EQ(key.GetSendMaxRetries(), 2);
        EXPECT_EQ(key.GetSendWaitPeriod(), 250);
        EXPECT_EQ(key.GetGateKeepSettingsFileName(), CString(L"/srv/appdata\\GateKeepSettings.xml"));
        EXPECT_EQ(key.GetSpineSessionTimeout(), 7200000);
        EXPECT_EQ(key.GetSpineSessionTimeoutWarningPeriod(), 300000);
        EXPECT_EQ(key.GetSpineIdleTimeout(), 900000);
        EXPECT_EQ(key.GetSpineIdleTimeoutWarningPeriod(), 300000);
        EXPECT_EQ(key.GetSpineSmartcardPollingInterval(), 5000);
        EXPECT_EQ(key.GetSpineHeartbeatInterval(), 60000);
        EXPECT_FALSE(key.IsSpineFallbackAuthenticationEnabled());
        // No account, and no password for any, until an administrator sets one.
        for (const CString& text :
             {key.GetServicesUsername(), key.GetServicesPassword(), key.GetDefaultPacsUsername(),
              key.GetDefaultPacsPassword(), key.GetTrustedPacsUsername(), key.GetTrustedPacsPassword(),
              key.GetNasReadOnlyUsername(), key.GetNasReadOnlyPassword(), key.GetNasReadWriteUsername(),
              key.GetNasReadWritePassword()})
            EXPECT_TRUE(text.IsEmpty()) << text.ToUtf8();
    }
    EXPECT_EQ(Stored(), "GateKeepSettingsFileName|1|GateKeepSettings.xml\n"
                        "PACSChangePasswordRegExp|1|.*TEXT_error.*?>{.*?}<\n"
                        "PacsDoSaveNewGSPSs|4|1\nPacsDoSaveNewKOs|4|1\nPacsDoSaveNewSCs|4|1\nPacsDoSaveNewSRs|4|0\n"
                        "PacsSendMaxRetries|4|2\nPacsSendWaitPeriod|4|250\n"
                        "SpineHeartbeatInterval|4|60000\nSpineIdleTimeout|4|900000\n"
                        "SpineIdleTimeoutWarningPeriod|4|300000\nSpineSessionTimeout|4|7200000\n"
                        "SpineSessionTimeoutWarningPeriod|4|300000\nSpineSmartcardPollingInterval|4|5000\n"
                        "UseDefaultUser|4|0\n");
    EXPECT_EQ(m_log->Count({"12934", "PACSDefaultPassWordChanged"}), 1);
    EXPECT_EQ(m_log->Count({"Could not find pacs password for trusted user", "PACSTrustedPassWordChanged"}), 1);

    CPacsRegKey key;
    key.SetUseDefaultUser(true);
    EXPECT_TRUE(key.EnableSpineFallbackAuthentication(true));
    EXPECT_TRUE(key.UseDefaultUser());
    EXPECT_TRUE(key.IsSpineFallbackAuthenticationEnabled());
}

TEST_F(PacsRegKeyTest, NewPasswordsAreSealedAndRemovedInTheReadThatTakesThem) {
    using Getter = CString (CPacsRegKey::*)();
    struct SCase {
        const wchar_t* plain;
        const wchar_t* sealed;
        Getter get;
    };
    const SCase cases[] = {
        {L"PACSServicesPassWordChanged", L"PACSServicesPassWord", &CPacsRegKey::GetServicesPassword},
        {L"PACSDefaultPassWordChanged", L"PACSDefaultPassWord", &CPacsRegKey::GetDefaultPacsPassword},
        {L"PACSTrustedPassWordChanged", L"PACSTrustedPassWord", &CPacsRegKey::GetTrustedPacsPassword},
        {L"NasReadOnlyPassWordChanged", L"NasReadOnlyPassWord", &CPacsRegKey::GetNasReadOnlyPassword},
        {L"NasReadWritePassWordChanged", L"NasReadWritePassWord", &CPacsRegKey::GetNasReadWritePassword},
    };
    const CString secret = L"n3w <Pässword>";
    for (const SCase& c : cases) {
        Raw().SetValue(c.plain, secret);
        EXPECT_EQ((CPacsRegKey().*c.get)(), secret) << CString(c.sealed).ToUtf8();
        const std::string stored = Stored();
        EXPECT_EQ(stored.find(CString(c.plain).ToUtf8()), std::string::npos) << stored;
        EXPECT_NE(stored.find(CString(c.sealed).ToUtf8() + "|3|bytes"), std::string::npos) << stored;
        // Opened again from the sealed value.
        EXPECT_EQ((CPacsRegKey().*c.get)(), secret);
    }
    std::string raw;
    NTest::Run("sqlite3 '" + MachineFile() + "' \"SELECT hex(data) FROM vals\"", &raw);
    EXPECT_EQ(raw.find(CString(L"Pässword").ToUtf8()), std::string::npos);
    // A password stored as text is no sealed password.
    Raw().SetValue(L"PACSServicesPassWord", CString(L"in clear"));
    EXPECT_TRUE(CPacsRegKey().GetServicesPassword().IsEmpty());
    // The setters seal too, and leave the clear values alone.
    Raw().SetValue(L"PACSDefaultPassWordChanged", CString(L"later"));
    ASSERT_TRUE(CPacsRegKey().SetDefaultUser(L"reader", L"set-pw"));
    EXPECT_NE(Stored().find("PACSDefaultPassWordChanged|1|later"), std::string::npos);
    EXPECT_EQ(m_log->Count({"12935"}), 0);
}

TEST_F(PacsRegKeyTest, ReadOnlyKeyAndOnlyTheWorkstationGroupOpensSealedValues) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become other users";
    ASSERT_TRUE(CPacsRegKey().SetDefaultUser(L"reader", L"old-pw"));
    Raw().SetValue(L"PACSDefaultPassWordChanged", CString(L"new-pw"));
    struct stat st {};
    ASSERT_EQ(::stat(NPlat::MachineKeyFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, kWorkstationGroup);
    auto as = [](gid_t group) {
        return [group] { return ::setgroups(1, &group) == 0 && ::setgid(group) == 0 && ::setuid(NTest::kNobody) == 0; };
    };
    // A member of the group reads a store it may not write: the clear value
    // cannot be sealed and removed, so it is not used, and it is named.
    const std::string member = NTest::RunInChild([&] {
        if (!as(kWorkstationGroup)()) return std::string("setuid failed");
        CPacsRegKey key;
        if (!key.IsOpen()) return std::string("not open");
        std::string out = key.GetDefaultPacsPassword().ToUtf8();
        out += key.SetDefaultUser(L"x", L"y") ? " set" : " refused";
        return out;
    });
    EXPECT_EQ(member, "old-pw refused");
    EXPECT_EQ(m_log->Count({"12932", "falling back to read only"}), 1);
    EXPECT_EQ(m_log->Count({"12935", "PACSDefaultPassWordChanged"}), 1);
    const std::string outsider = NTest::RunInChild([&] {
        if (!as(NTest::kNobody)()) return std::string("setuid failed");
        return CPacsRegKey().GetDefaultPacsPassword().ToUtf8();
    });
    EXPECT_EQ(outsider, "");
    // Back with root: taken, sealed and gone.
    EXPECT_EQ(CPacsRegKey().GetDefaultPacsPassword(), CString(L"new-pw"));
    EXPECT_EQ(Stored().find("Changed"), std::string::npos);
}

} // namespace
