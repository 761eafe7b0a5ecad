// The PACS server settings files: values, placeholders and defaults, the
// load failures with their messages, the values written back (and nothing
// else, by xmllint's canonical form), the URLs built and escaped.
#include "archlink/settings/pacsconfigmgr.h"
#include "basecraft/userinfo.h"
#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Makes and loads managers of its own, as Instance makes the process's one.
struct CPACSConfigMgrTestAccess {
    // Reads the files as they stand at the time of the call, so a test has to write them first and
    // load again after each change.
    static std::unique_ptr<CPACSConfigMgr> Load() {
        std::unique_ptr<CPACSConfigMgr> manager(new CPACSConfigMgr);
        manager->Init();
        return manager;
    }
};

namespace {

using NTest::CLogCapture;

// The value goes into the XML as given, so a caller has to write an ampersand as &amp; itself.
std::string Setting(const std::string& name, const std::string& value) {
    return "    <" + name + " value=\"" + value + "\"/>\n";
}

// The XML comment and the indentation give the file content besides its settings.
std::string ServerFile(const std::string& settings) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- site settings -->\n<settings>\n  <serversettings>\n" +
           settings + "  </serversettings>\n</settings>\n";
}

// Entries here are told apart by their infoname attribute, unlike the server settings, where the
// element name is the key.
const char kKelvFile[] = "<?xml version=\"1.0\"?>\n<properties>\n  <group>\n"
                         "    <kelvi infoname=\"DATABASE_IP\" value=\"10.9.9.9\"/>\n"
                         "    <kelvi infoname=\"DATABASE_PORT\" value=\"20001\"/>\n  </group>\n</properties>\n";

class PacsSettingsTest : public NTest::CRegistryTest {
protected:
    // The log capture starts before any manager is loaded, because the tests count the messages
    // written during loading.
    void SetUp() override {
        CRegistryTest::SetUp();
        m_log = std::make_unique<CLogCapture>(m_dir / "log.txt");
        m_data = m_dir / "appdata";
        NTest::Run("mkdir -p '" + m_data + "'");
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(m_data));
    }
    // The capture is released before the base class tears down, since its log file lies in the
    // base's folder.
    void TearDown() override {
        m_log.reset();
        CRegistryTest::TearDown();
    }
    // Replaces both files and has xmllint check them, so a slip in a test's own XML shows up here
    // and not as a puzzling load failure. The assertion leaves only this helper; the calling test
    // goes on.
    void Write(const std::string& server, const std::string& kelv = kKelvFile) {
        NTest::WriteFile(m_data + "/serversettings.xml", server);
        NTest::WriteFile(m_data + "/kelviproperties.xml", kelv);
        std::string out;
        ASSERT_EQ(0, NTest::Run("xmllint --noout '" + m_data + "/serversettings.xml' '" + m_data +
                                    "/kelviproperties.xml' 2>&1",
                                &out))
            << out;
    }
    // Brings a file into a form that can be compared as text: blank nodes between elements are
    // dropped, the canonical form evens out the way attributes are written, and sed starts a new
    // line between adjoining tags so that a mismatch is easy to spot.
    std::string C14n(const std::string& file) {
        std::string out;
        EXPECT_EQ(0,
                  NTest::Run("xmllint --noblanks '" + m_data + "/" + file + "' | xmllint --c14n - | sed 's/></>\\n</g'",
                             &out));
        return out;
    }

    std::unique_ptr<CLogCapture> m_log;
    std::string m_data;
};

TEST_F(PacsSettingsTest, ValuesPlaceholdersAndDefaults) {
    // Covers the kinds of value a setting can have: plain text, text with %defaulthost% in it, a
    // bracketed text such as "[set me]" that counts as not set, and an empty one.
    Write(
        ServerFile(Setting("defaulthost", "mid.example") + Setting("securitysvc", "https://%defaulthost%:8443/s") +
                   Setting("pacssecuritysvc", "[set me]") + Setting("securityfenwold", "https://%defaulthost%/pw") +
                   Setting("reportsprovider", "https://%defaulthost%/r?u=%username%&amp;password=%password%&amp;x=1") +
                   Setting("webservicestimeout", "1500") + Setting("webserverlogxmloutput", "true") +
                   Setting("dicomhostname", "") + Setting("dicomportnr", "[port]") + Setting("dicomaetitle", "ARCH") +
                   Setting("dicompdupacketsize", "16384")));
    auto config = CPACSConfigMgrTestAccess::Load();
    EXPECT_EQ(CString(L"mid.example"), config->GetMiddleTierHostName());
    // An empty argument fills the placeholder with the configured host; the next line passes a
    // host, which takes its place in the same template.
    EXPECT_EQ(CString(L"https://mid.example:8443/s"), config->GetURLMiddleTier(L""));
    EXPECT_EQ(CString(L"https://10.1.1.1:8443/s"), config->GetSecuritySvcUrl(L"10.1.1.1"));
    // The bracketed setting is ignored and the built-in path is used with the host passed in.
    EXPECT_EQ(CString(L"https://h/axis/services/PacsSecuritySvc"), config->GetPacsSecuritySvcUrl(L"h"));
    EXPECT_EQ(CString(L"https://mid.example/pw"), config->GetURLFenwold());
    // The user name is escaped, "a b&c" becoming "a%20b%26c". The password parameter is taken out
    // whole, name and value, while x=1 after it stays.
    EXPECT_EQ("https://mid.example/r?u=a%20b%26c&x=1", config->GetURLReportsProvider(L"a b&c", L"pw").ToUtf8());
    EXPECT_EQ(1500, config->GetWebserviceTimeout());
    // A setting that is present but empty stays empty. Only a missing one falls back to the
    // default host, as the second half of this test shows.
    EXPECT_EQ(CString(), config->GetDASHostName());
    // "[port]" counts as not set and gives the default port instead of a failed load.
    EXPECT_EQ(4100u, config->GetDASPort());
    EXPECT_EQ(CString(L"ARCH"), config->GetDASAETitle());
    EXPECT_EQ(16384, config->GetDASPDUSize());
    EXPECT_EQ(CString(L"10.9.9.9"), config->GetKelvHostName());
    EXPECT_EQ(20001u, config->GetKelvPort());

    // Only the host: every default, over https where a password travels.
    Write(ServerFile(Setting("defaulthost", "[not placeholder for the host]")), "<properties/>");
    config = CPACSConfigMgrTestAccess::Load();
    EXPECT_EQ(CString(L"[not placeholder for the host]"), config->GetMiddleTierHostName());
    EXPECT_EQ(CString(L"https://10.1.1.1/axis/services/SecuritySvc"), config->GetURLMiddleTier(L"10.1.1.1"));
    EXPECT_EQ(CString(L"https://h/axis/services/PacsSecuritySvc"), config->GetPacsSecuritySvcUrl(L"h"));
    // The default address carries the escaped user name, "x@y" becoming "x%40y", and no trace of
    // the password. The &amp; sequences and the braces are expected in the result exactly as
    // written here.
    EXPECT_EQ(
        CString(L"https://[not placeholder for the host]/fenwold/login?username=x%40y&amp;target=exportReport&amp;"
                L"lic=false&amp;examCKey={nex:noderef/@dx:eky}"),
        config->GetURLReportsProvider(L"x@y", L"secret"));
    // Position 0 means that the address begins with this text; what follows the question mark is
    // left open.
    EXPECT_EQ(0, config->GetURLFenwold().Find(L"https://[not placeholder for the host]/fenwold/change_password?"));
    EXPECT_EQ(30000, config->GetWebserviceTimeout());
    EXPECT_EQ(CString(L"[not placeholder for the host]"), config->GetDASHostName());
    EXPECT_EQ(CString(L"TrevanePACS"), config->GetDASAETitle());
    EXPECT_EQ(4096, config->GetDASPDUSize());
    EXPECT_EQ(CString(L"0.0.0.0"), config->GetKelvHostName());
    EXPECT_EQ(20000u, config->GetKelvPort());
    // Falling back to defaults is no error: neither load in this test may have logged a message
    // under these two numbers.
    EXPECT_TRUE(m_log->Logged(13500).empty());
    EXPECT_TRUE(m_log->Logged(13499).empty());

    EXPECT_EQ(CPACSConfigMgr::Instance(), CPACSConfigMgr::Instance());
}

TEST_F(PacsSettingsTest, LoadFailuresStopWhereTheyHappen) {
    // No file at all.
    auto config = CPACSConfigMgrTestAccess::Load();
    EXPECT_EQ(1u, m_log->Logged(13500).size());
    EXPECT_EQ(CString(), config->GetMiddleTierHostName());
    // After a failed load even the addresses are empty; the defaults are not put in place of a
    // missing file.
    EXPECT_EQ(CString(), config->GetURLMiddleTier(L""));
    EXPECT_EQ(CString(), config->GetKelvHostName());

    // A port that is no number ends the load: AE title and PDU size unread.
    Write(ServerFile(Setting("defaulthost", "m") + Setting("dicomhostname", "das") + Setting("dicomportnr", "abc") +
                     Setting("dicomaetitle", "NEVER")));
    config = CPACSConfigMgrTestAccess::Load();
    const auto errors = m_log->Logged(13500);
    // The capture spans the whole test, so the list holds the message from the missing file first
    // and the one from the bad port second.
    ASSERT_EQ(2u, errors.size());
    EXPECT_NE(std::string::npos, errors[1].find("Failed to read PACS server settings xml file: ")) << errors[1];
    // Settings are read in a fixed order and values read before the failure are kept: the host
    // comes before the port, the AE title after it, and the Kelv file last.
    EXPECT_EQ(CString(L"das"), config->GetDASHostName());
    EXPECT_EQ(CString(), config->GetDASAETitle());
    EXPECT_EQ(CString(), config->GetKelvHostName());

    // No defaulthost: 13499, and the Kelv file is not read.
    Write(ServerFile(Setting("dicomaetitle", "NEVER")));
    config = CPACSConfigMgrTestAccess::Load();
    const auto missing = m_log->Logged(13499);
    ASSERT_EQ(1u, missing.size());
    // The folder is joined to the file name with a backslash in the message, even though the
    // folder itself is written with slashes.
    EXPECT_EQ("Could not init server setting: web service host ip address missing in file: " + m_data +
                  "\\serversettings.xml",
              missing[0]);
    // The title is in the file, but the missing host ends the load before it is read.
    EXPECT_EQ(CString(), config->GetDASAETitle());
    EXPECT_EQ(CString(), config->GetKelvHostName());
}

TEST_F(PacsSettingsTest, SaveChangesOnlyTheValues) {
    // Holds two settings that the test does not change, a bracketed address and a timeout, to show
    // that saving leaves them alone.
    const std::string full =
        ServerFile(Setting("defaulthost", "m") + Setting("securitysvc", "[x]") + Setting("dicomhostname", "das") +
                   Setting("dicomportnr", "104") + Setting("dicomaetitle", "OLD") + Setting("webservicestimeout", "9"));
    Write(full);
    // Both files are recorded before saving; the expected results are built from these texts.
    const std::string serverBefore = C14n("serversettings.xml");
    const std::string kelvBefore = C14n("kelviproperties.xml");
    auto config = CPACSConfigMgrTestAccess::Load();
    // The ampersand must reach the file as &amp;, which the replacement below expects.
    config->SetMiddleTierHostName(L"new&host");
    config->SetDASHostName(L"das2");
    config->SetDASPort(11112);
    config->SetDASAETitle(L"NEW");
    config->SetKelvHostName(L"10.0.0.1");
    config->SetKelvPort(21000);
    ASSERT_TRUE(config->SaveSettings());

    // Swaps just the changed values in the recorded text. The quotes are part of each search text,
    // so "m" cannot match inside a longer value. A search text that is not found makes replace
    // throw, as the position is then out of range.
    std::string expected = serverBefore;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"value=\"m\"", "value=\"new&amp;host\""},
                                   {"value=\"das\"", "value=\"das2\""},
                                   {"value=\"104\"", "value=\"11112\""},
                                   {"value=\"OLD\"", "value=\"NEW\""}})
        expected.replace(expected.find(from), from.size(), to);
    // Comparing the whole file shows that the bracketed address was not replaced by its default
    // and that settings absent from the file, such as the packet size, were not added.
    EXPECT_EQ(expected, C14n("serversettings.xml"));
    expected = kelvBefore;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"value=\"10.9.9.9\"", "value=\"10.0.0.1\""},
                                   {"value=\"20001\"", "value=\"21000\""}})
        expected.replace(expected.find(from), from.size(), to);
    EXPECT_EQ(expected, C14n("kelviproperties.xml"));

    // A file without the AE title is not written, though host and port come first.
    Write(ServerFile(Setting("defaulthost", "m") + Setting("dicomhostname", "das") + Setting("dicomportnr", "104")));
    // Here the raw text is compared, so even a rewrite with equal content but other spacing would
    // be noticed.
    const std::string untouched = NTest::ReadFile(m_data + "/serversettings.xml");
    const std::string kelvUntouched = NTest::ReadFile(m_data + "/kelviproperties.xml");
    // The manager still holds the values set above and is not loaded again. One missing element
    // makes the save fail as a whole, and the Kelv file stays unwritten too.
    EXPECT_FALSE(config->SaveSettings());
    EXPECT_EQ(untouched, NTest::ReadFile(m_data + "/serversettings.xml"));
    EXPECT_EQ(kelvUntouched, NTest::ReadFile(m_data + "/kelviproperties.xml"));
}

TEST(PacsUrls, EscapeURL) {
    // Slash, colon, tilde and the marks in the fourth row pass unchanged. Other characters are
    // escaped per UTF-8 byte with lower-case hex digits, so one accented letter becomes two
    // escapes, "%c3%a9".
    const struct {
        CString text;
        const char* escaped;
    } cases[] = {
        {L"a b&c", "a%20b%26c"},
        {L"50%", "50%25"},
        {L"/x:y~z", "/x:y~z"},
        {L"!'()*-._", "!'()*-._"},
        {CString::FromUtf8("\xC3\xA9"), "%c3%a9"},
        {L"\n?=#+\"", "%0a%3f%3d%23%2b%22"},
        {L"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(c.escaped), CPACSConfigMgr::EscapeURL(c.text).ToUtf8());
    // The longest result is 2047 characters; anything longer gives an empty string, not a
    // shortened one.
    EXPECT_EQ(2047, CPACSConfigMgr::EscapeURL(CString(std::wstring(2047, L'a'))).GetLength());
    EXPECT_EQ(CString(), CPACSConfigMgr::EscapeURL(CString(std::wstring(2048, L'a'))));
    // The limit applies to the escaped text: 683 blanks become 683 * 3 = 2049 characters, which is
    // over it.
    EXPECT_EQ(CString(), CPACSConfigMgr::EscapeURL(CString(std::wstring(683, L' '))));
}

} // namespace
