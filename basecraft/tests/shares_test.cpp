// Network shares against a scripted backend (the Windows status codes and
// their texts), and the SMB backend where no server or facility exists.
#include "basecraft/shares.h"

#include "platform/lasterror.h"
#include "platform/smb.h"
#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <map>

// libsmbclient keeps the client configuration it loads (an installed
// smb.conf) in talloc memory for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libtalloc.so\n"; }

namespace {

using namespace NPlat;
using NTest::CLogCapture;

// Performs nothing and records each call in m_calls with its arguments, separated by bars and
// closed by a semicolon. What it returns is set by the test through m_status and m_forced; account
// lookups are scripted in the method itself.
class CFakeShares : public IShareBackend {
public:
    DWORD NetShareAdd(const CString& server, const SHARE_INFO_502& info) override {
        m_calls += "add " + server.ToUtf8() + "|" + info.netname.ToUtf8() + "|" + info.remark.ToUtf8() + "|" +
                   info.path.ToUtf8() + "|" + std::to_string(info.type) + "|" + std::to_string(info.maxUses) + ";";
        return m_status;
    }
    DWORD NetShareDel(const CString& server, const CString& share) override {
        m_calls += "del " + server.ToUtf8() + "|" + share.ToUtf8() + ";";
        return m_status;
    }
    bool LookupAccount(const CString& account, std::vector<unsigned char>* sid) override {
        // Only "alice" exists. For others the last error is set before false is returned, and
        // AddUserToShare is expected to carry that 1332 into its exception text.
        if (account != L"alice") return SetLastError(1332), false;
        // The content does not matter here, since SetShareAccess below ignores the sid.
        sid->assign({1, 2, 3});
        return true;
    }
    DWORD SetShareAccess(const CString& object, const std::vector<unsigned char>&, DWORD mask) override {
        char hex[16];
        // A 32-bit mask needs at most 8 hex digits and the terminator, so 16 characters are
        // enough.
        std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(mask));
        m_calls += "acl " + object.ToUtf8() + "|" + hex + ";";
        return m_status;
    }
    DWORD AddConnection(const CString& remote, const CString& user, const CString& password) override {
        m_calls += "connect " + remote.ToUtf8() + "|" + user.ToUtf8() + "|" + password.ToUtf8() + ";";
        return m_status;
    }
    DWORD CancelConnection(const CString& remote, bool force) override {
        m_calls += std::string(force ? "force " : "cancel ") + remote.ToUtf8() + ";";
        // The forced attempt has a status of its own, so a test can have the plain cancel refused
        // and the forced one succeed.
        return force ? m_forced : m_status;
    }

    DWORD m_status = 0;
    DWORD m_forced = 0;
    std::string m_calls;
};

class SharesTest : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        m_log = std::make_unique<CLogCapture>(m_dir / "log.txt");
        SetShareBackend(&m_fake);
    }
    void TearDown() override {
        // The backend points at a member of this fixture and must be taken out before the fixture
        // is destroyed.
        SetShareBackend(nullptr);
        m_log.reset();
        CRegistryTest::TearDown();
    }
    static std::string MountError(const CString& user = L"u", const CString& password = L"p") {
        try {
            NShare::Mount(L"\\\\nas\\images", user, password);
        } catch (const CShareException& e) {
            return e.GetMessage().ToUtf8();
        }
        return "<none>";
    }

    CFakeShares m_fake;
    std::unique_ptr<CLogCapture> m_log;
};

TEST_F(SharesTest, MountPassesCredentialsAsGivenAndNamesEachFailure) {
    // Empty credentials reach the backend as empty strings, with nothing put in their place.
    NShare::Mount(L"\\\\nas\\images", L"", L"");
    EXPECT_EQ("connect \\\\nas\\images||;", m_fake.m_calls);
    EXPECT_EQ(1, m_log->Count({"13521", "NAS mounted: \\\\nas\\images"}));

    // The first four statuses have a wording of their own. 53 stands for the rest, where the
    // number itself goes into the message.
    const struct {
        DWORD status;
        std::string text;
    } cases[] = {
        {5, "Access denied on mounting nas drive: \\\\nas\\images"},
        {86, "Invalid password on mounting nas drive: \\\\nas\\images"},
        {1219, "Multiple connections to a server or shared resource by the same user, using more than one user name, "
               "are not allowed. Disconnect all previous connections to the server or shared resource and try again: "
               "\\\\nas\\images"},
        {1326, "Logon failure: unknown user name or bad password: \\\\nas\\images"},
        {53, "Error 53 when mounting nas drive: \\\\nas\\images"},
    };
    for (const auto& c : cases) {
        m_fake.m_status = c.status;
        EXPECT_EQ(c.text, MountError()) << c.status;
    }
    EXPECT_EQ(1, m_log->Count({"NAS mounted"})); // failures are thrown, not logged
}

TEST_F(SharesTest, DismountForcesOpenConnectionsAndNeverThrows) {
    // 2401 refuses the plain cancel. m_forced is still 0, so the second, forced attempt succeeds
    // and the dismount is logged as successful.
    m_fake.m_status = 2401;
    NShare::Dismount(L"\\\\nas\\images");
    EXPECT_EQ("cancel \\\\nas\\images;force \\\\nas\\images;", m_fake.m_calls);
    EXPECT_EQ(1, m_log->Count({"13519", "Connection to \\\\nas\\images in use when shutting down, using force"}));
    EXPECT_EQ(1, m_log->Count({"<I> [", ":-0001] NAS dismounted successfully: \\\\nas\\images"})) << m_log->Text();

    // Another status is not answered with success or an exception, only with a log line carrying
    // the number.
    m_fake.m_status = 2250;
    EXPECT_NO_THROW(NShare::Dismount(L"\\\\nas\\other"));
    EXPECT_EQ(1, m_log->Count({"13520", "Error 2250 on dismounting nas drive: \\\\nas\\other"}));
}

TEST_F(SharesTest, ServingSideRecordsAndAccessLists) {
    EXPECT_EQ(0u, NShare::Add(L"", L"Export", L"D:\\export"));
    m_fake.m_status = 2118;
    // Add and Delete hand the backend's status back as a return value, unlike Mount and
    // AddUserToShare, which throw.
    EXPECT_EQ(2118u, NShare::Delete(L"srv", L"Export"));
    // The share name is also used as the remark, and 4294967295 is the largest 32-bit value for
    // the number of uses.
    EXPECT_EQ("add |Export|Export|D:\\export|0|4294967295;del srv|Export;", m_fake.m_calls);

    m_fake.m_calls.clear();
    m_fake.m_status = 0;
    EXPECT_EQ(0u, NShare::AddUserToShare(L"", L"Export", L"alice", true));
    EXPECT_EQ(0u, NShare::AddUserToShare(L"srv", L"Export", L"alice", false));
    // Without a server the object is the bare share name; with one it becomes \\srv\Export. The
    // last argument picks the mask: true gives 1F01FF, false 1200A9.
    EXPECT_EQ("acl Export|1F01FF;acl \\\\srv\\Export|1200A9;", m_fake.m_calls);

    m_fake.m_calls.clear();
    try {
        NShare::AddUserToShare(L"", L"Export", L"mallory", true);
        // Reached only when the call above did not throw, which would otherwise pass unnoticed.
        ADD_FAILURE();
    } catch (const CShareException& e) {
        EXPECT_EQ("Could not find account: mallory. Error code: 1332", e.GetMessage().ToUtf8());
    }
    // The account is looked up first, so an unknown one must leave the access list untouched.
    EXPECT_EQ("", m_fake.m_calls);
    // The account is now found and the failure comes from setting the access list, which has its
    // own message.
    m_fake.m_status = 5;
    try {
        NShare::AddUserToShare(L"", L"Export", L"alice", true);
        ADD_FAILURE();
    } catch (const CShareException& e) {
        EXPECT_EQ("SetNamedSecurityInfo failed. Error code: 5", e.GetMessage().ToUtf8());
    }
}

TEST_F(SharesTest, SmbBackendGivesClearErrorsWithoutServerOrFacility) {
    // Without the fake the SMB backend answers.
    SetShareBackend(nullptr);
    EXPECT_EQ(50u, NShare::Add(L"", L"Export", L"/srv/export"));
    EXPECT_THROW(NShare::AddUserToShare(L"", L"Export", L"no-such-user-h13", true), CShareException);
    // Nobody serves SMB on the loopback address.
    const std::string refused = [] {
        try {
            NShare::Mount(L"\\\\127.0.0.1\\nothing", L"u", L"p");
        } catch (const CShareException& e) {
            return e.GetMessage().ToUtf8();
        }
        return std::string("<none>");
    }();
    EXPECT_NE("<none>", refused);
    // The exact wording is left open; what counts is that the mount threw and that the message
    // names the share.
    EXPECT_NE(std::string::npos, refused.find("\\\\127.0.0.1\\nothing")) << refused;
    // A failed mount must not leave a session behind, and so the dismount that follows finds no
    // connection and logs 2250 rather than throwing.
    EXPECT_EQ(nullptr, SmbSession(L"\\\\127.0.0.1\\nothing"));
    NShare::Dismount(L"\\\\127.0.0.1\\nothing");
    EXPECT_EQ(1, m_log->Count({"13520", "Error 2250 on dismounting nas drive"}));
}

} // namespace
