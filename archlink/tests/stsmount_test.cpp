// The NAS share mounts against a real smbd on the loopback (accounts from
// nss_wrapper files, its own configuration and state in a private folder)
// and an HTTPS stand-in of the STS web service: the order of the accounts
// tried, the clear NAS password sealed in place, share names that are no
// query, profiles without credentials, sessions closed when the
// credentials change (smbstatus), and passwords kept out of the log.
#include "archlink/settings/pacsregkey.h"
#include "archlink/settings/stsmount.h"
#include "basecraft/userinfo.h"
#include "platform/smb.h"
#include "registry_fixture.h"
#include "smbd_fixture.h"
#include "web_standin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

// libsmbclient keeps its configuration in talloc memory for the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libtalloc.so\n"; }

struct CStsMountTestAccess {
    static std::unique_ptr<CStsMount> Make() { return std::unique_ptr<CStsMount>(new CStsMount); }
};

namespace {

using NTest::CLogCapture;
using NTest::Reply;

const wchar_t kShare[] = L"\\\\127.0.0.1\\images";
const std::string kStsPath = "/axis/services/StsUserProfileInfoSvc";

using NArchiveShare::CSmbd;

std::string Profile(const std::string& id, const std::string& device, const std::string& mode,
                    const std::string& user, const std::string& password) {
    std::string out = "<multiRef id=\"" + id + "\"><deviceId>" + device + "</deviceId><accessMode>" + mode +
                      "</accessMode>";
    if (!user.empty()) out += "<userId>" + user + "</userId>";
    if (!password.empty()) out += "<password>" + password + "</password>";
    return out + "</multiRef>";
}

std::string StsAnswer(const std::vector<std::string>& profiles) {
    std::string refs, values;
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        refs += "<STSUserProfileVO href=\"#id" + std::to_string(i) + "\"/>";
        values += profiles[i];
    }
    return "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
           "<ns1:getAllDeviceInfoForWebResponse xmlns:ns1=\"urn:sts\"><getAllDeviceInfoForWebReturn>" +
           refs + "</getAllDeviceInfoForWebReturn></ns1:getAllDeviceInfoForWebResponse>" + values +
           "</soapenv:Body></soapenv:Envelope>";
}

class StsMountTest : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "smbd needs root for its port";
        if (Smbd().IsBusy()) GTEST_SKIP() << "port 445 is held by another SMB server (stop the system's smbd)";
        ASSERT_TRUE(Smbd().IsUp());
        ASSERT_TRUE(m_web.IsUp());
        m_log = std::make_unique<CLogCapture>(m_dir / "log.txt");
        m_data = m_dir / "appdata";
        NTest::Run("mkdir -p '" + m_data + "' && cp '" LV_SOAP_XSL "' '" + m_data + "/'");
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(m_data));
        CGKey lib;
        ASSERT_TRUE(lib.OpenVestral(CString(), true));
        lib.SetTagCString(L"SoapCAFile", CString::FromUtf8(NTest::WebCerts().ca));
        m_mount = CStsMountTestAccess::Make();
        m_mount->Init(CString::FromUtf8(m_web.Base()), L"services", L"svc-pw", 10000);
    }
    void TearDown() override {
        m_mount.reset();
        if (m_log) {
            // No password of any account reaches the log.
            const std::string text = m_log->Text();
            for (const char* secret : {"reg-pw", "sts-pw", "ro-pw", "rw-pw", "svc-pw", "bad-pw"})
                EXPECT_EQ(text.find(secret), std::string::npos) << secret << "\n" << text;
        }
        m_log.reset();
        CRegistryTest::TearDown();
    }
    // One server for the program, stopped when it ends.
    static CSmbd& Smbd() {
        static CSmbd smbd;
        return smbd;
    }
    void Sts(const std::vector<std::string>& profiles) {
        m_web.Script("{\"" + kStsPath + "\": [" + Reply(200, StsAnswer(profiles)) + "]}");
    }
    static void Registry(const wchar_t* user, const wchar_t* password) {
        CGKey app = MachineKey();
        app.SetTagCString(L"NasUn", user);
        app.SetTagCString(L"NasPw", password);
    }
    // An account of the "PACS" key, its password to be sealed on first read.
    static void Fallback(const wchar_t* name, const wchar_t* user, const wchar_t* password) {
        CGKey located;
        ASSERT_TRUE(located.OpenVestral(L"PACS", true));
        CGRegKey pacs;
        ASSERT_TRUE(pacs.Open(HKEY_LOCAL_MACHINE, located.GetName() + L"\\", KEY_ALL_ACCESS, true));
        pacs.SetValue(CString(CString(name) + L"UserName"), CString(user));
        pacs.SetValue(CString(CString(name) + L"PassWordChanged"), CString(password));
    }
    std::string Mount(const CString& path = kShare) {
        try {
            m_mount->CheckMount(path, false);
            return "mounted";
        } catch (const CStsMountException& e) {
            return e.GetMessage().ToUtf8();
        }
    }

    NTest::CWebStandin m_web;
    std::unique_ptr<CLogCapture> m_log;
    std::string m_data;
    std::unique_ptr<CStsMount> m_mount;
};

TEST_F(StsMountTest, RegistryAccountFirstItsClearPasswordSealedInPlace) {
    Registry(L"reguser", L"reg-pw");
    EXPECT_EQ(Mount(), "mounted");
    EXPECT_EQ(Smbd().Sessions("reguser "), "reguser ");
    EXPECT_TRUE(m_web.Requests().empty());
    std::string stored;
    NTest::Run("sqlite3 '" + MachineFile() + "' \"SELECT type, hex(data) FROM vals WHERE name = 'NasPw'\"", &stored);
    EXPECT_EQ(stored.substr(0, 2), "3|") << stored;
    // Mounted once: the next call does nothing, the sealed password still opens.
    EXPECT_EQ(Mount(), "mounted");
    EXPECT_TRUE(m_web.Requests().empty());
    // New credentials close every session.
    m_mount->Init(CString::FromUtf8(m_web.Base()), L"services", L"svc-pw2", 10000);
    EXPECT_EQ(Smbd().Sessions(""), "");
    EXPECT_EQ(Mount(), "mounted");
    EXPECT_EQ(Smbd().Sessions("reguser "), "reguser ");
    // The same credentials again leave them open.
    m_mount->Init(CString::FromUtf8(m_web.Base()), L"services", L"svc-pw2", 10000);
    EXPECT_EQ(Smbd().Sessions("reguser "), "reguser ");
    // So does the application's exit.
    m_mount->Terminate();
    EXPECT_EQ(Smbd().Sessions(""), "");
}

TEST_F(StsMountTest, StsThenFallbackAccountsThenExhausted) {
    Registry(L"reguser", L"bad-pw");
    Sts({Profile("id0", "other", "W", "nasrw", "rw-pw"), Profile("id1", "images", "R", "stsuser", "sts-pw")});
    EXPECT_EQ(Mount(), "mounted");
    EXPECT_EQ(Smbd().Sessions("stsuser "), "stsuser ");
    EXPECT_EQ(m_log->Count({"Error mounting NAS using registry keys", "falling back to PACS sts"}), 1);
    const auto requests = m_web.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("getAllDeviceInfoForWeb"), std::string::npos);
    EXPECT_NE(requests[0].find("Basic "), std::string::npos);
    // TestWebService shows the table, its passwords masked.
    m_mount->TestWebService();
    EXPECT_EQ(m_log->Count({"12928", "stsuser", "********"}), 1);

    // A wrong STS password: the fall-back accounts of the "PACS" key follow.
    m_mount = CStsMountTestAccess::Make();
    m_mount->Init(CString::FromUtf8(m_web.Base()), L"services", L"svc-pw", 10000);
    Sts({Profile("id0", "images", "R", "stsuser", "bad-pw")});
    Fallback(L"NasReadOnly", L"nasro", L"ro-pw");
    EXPECT_EQ(Mount(), "mounted");
    EXPECT_EQ(Smbd().Sessions("nasro "), "nasro ");
    EXPECT_EQ(m_log->Count({"13360", "falling back to default sts authentication"}), 1);

    // Every account wrong: exhausted, nothing recorded, tried again next time.
    m_mount = CStsMountTestAccess::Make();
    m_mount->Init(CString::FromUtf8(m_web.Base()), L"services", L"svc-pw", 10000);
    Fallback(L"NasReadOnly", L"nasro", L"bad-pw");
    Fallback(L"NasReadWrite", L"nasrw", L"bad-pw");
    EXPECT_NE(Mount().find("Logon failure"), std::string::npos);
    EXPECT_EQ(m_log->Count({"'ro' sts authentication", "falling back to 'rw'"}), 1);
    EXPECT_EQ(m_log->Count({"'rw' sts authentication"}), 2);
    EXPECT_EQ(m_log->Count({"Error accessing path: \\\\127.0.0.1\\images"}), 1);
    EXPECT_EQ(m_log->Count({"all sts authentication possibilities exhausted"}), 1);
    Fallback(L"NasReadWrite", L"nasrw", L"rw-pw");
    EXPECT_EQ(Mount(), "mounted");
    EXPECT_EQ(Smbd().Sessions("nasrw "), "nasrw ");
}

TEST_F(StsMountTest, ShareNamesAreNoQueryAndProfilesNeedCredentials) {
    // Without any other account only the STS step can work.
    Sts({Profile("id0", "images", "R", "stsuser", ""), Profile("id1", "imagesx", "R", "stsuser", "sts-pw")});
    EXPECT_EQ(Mount(L"\\\\127.0.0.1\\x' or '1'='1"),
              "Device username and password not found in sts authentication table: 127.0.0.1\\x' or '1'='1");
    EXPECT_EQ(Mount(), "Device profile without user or password in sts authentication table: 127.0.0.1\\images");
    // Write access asks for a "W" profile.
    try {
        m_mount->CheckMount(L"//127.0.0.1/imagesx", true);
        ADD_FAILURE();
    } catch (const CStsMountException& e) {
        EXPECT_EQ(e.GetMessage(), CString(L"Device username and password not found in sts authentication table: "
                                          L"127.0.0.1\\imagesx for write access."));
    }
    // Paths the split refuses.
    for (const wchar_t* path : {L"\\\\127.0.0.1\\images\\", L"images", L"\\\\\\images"})
        EXPECT_EQ(Mount(path).find("NAS path not in expected form"), 0u) << CString(path).ToUtf8();
    // An STS fault: logged, nothing kept, asked again.
    m_web.Script("{\"" + kStsPath + "\": [" +
                 Reply(500,
                       "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
                       "<soapenv:Fault><faultcode>soapenv:Server</faultcode><faultstring>down</faultstring>"
                       "</soapenv:Fault></soapenv:Body></soapenv:Envelope>") +
                 "]}");
    auto fresh = CStsMountTestAccess::Make();
    fresh->Init(CString::FromUtf8(m_web.Base()), L"services", L"svc-pw", 10000);
    EXPECT_FALSE(fresh->GetAuthentication());
    EXPECT_FALSE(fresh->GetAuthentication());
    EXPECT_EQ(m_log->Count({"13361", "down"}), 2);
}

} // namespace
