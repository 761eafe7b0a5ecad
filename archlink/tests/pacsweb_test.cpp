// The PACS web platform through an HTTPS stand-in: the security web
// service before the log-on and its faults, certificates of another CA,
// the password-change page and the report page, with every credential
// looked for in the URLs sent and in our log.
#include "archlink/session/kelvisecurity.h"
#include "archlink/session/kelvisession.h"
#include "archlink/session/pacsexception.h"
#include "archlink/settings/pacsregkey.h"
#include "archlink/settings/pacsreport.h"
#include "standin_fixture.h"
#include "web_standin.h"

#include <gtest/gtest.h>

#include <functional>

struct CKelviTestAccess {
    static bool ChangeByPage(const CString& user, const CString& oldPw, const CString& newPw, CString* error) {
        return CKelvi::ChangePasswordFenwoldStyleX(user, oldPw, newPw, error);
    }
};

namespace {

using NTest::CWebStandin;
using NTest::Reply;

const char kOk[] = "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
                   "<ns1:r xmlns:ns1=\"urn:x\">ok</ns1:r></soapenv:Body></soapenv:Envelope>";
const std::string kSecurityPath = "/axis/services/SecuritySvc";
const std::string kPasswordPath = "/fenwold/change_password";
const std::string kReportPath = "/fenwold/login";
// Every character that XML, a URL or a form body treat specially.
const wchar_t kPassword[] = L"<&\"' p=ä%+;";

std::string Fault(const std::string& faultString) {
    return "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
           "<soapenv:Fault><faultcode>soapenv:Server.userException</faultcode><faultstring>" +
           faultString + "</faultstring></soapenv:Fault></soapenv:Body></soapenv:Envelope>";
}

// One stand-in for the program: the settings singleton reads its URLs once.
CWebStandin& Web() {
    static CWebStandin* web = [] {
        auto* w = new CWebStandin;
        const std::string host = "127.0.0.1:" + w->Base().substr(w->Base().rfind(':') + 1);
        NTest::WriteFile(NTest::StandinAppData() + "/serversettings.xml",
                         "<?xml version=\"1.0\"?><settings><serversettings>"
                         "<defaulthost value=\"" + host + "\"/>"
                         "<webservicestimeout value=\"10000\"/>"
                         "</serversettings></settings>");
        return w;
    }();
    return *web;
}

// The requests' values by a python peer: each request's method, path and
// its body's parameters (form fields, or the SOAP parameters in0..in3) as
// "name=value" lines, "--" between requests.
std::string Parsed(const CWebStandin& web) {
    const std::string log = web.RequestLog();
    NTest::CTempDir dir;
    NTest::WriteFile(dir / "r.jsonl", log);
    NTest::WriteFile(dir / "p.py",
                     "import json, sys, urllib.parse, xml.etree.ElementTree as ET\n"
                     "for line in open(sys.argv[1], encoding='utf-8'):\n"
                     "    r = json.loads(line)\n"
                     "    print('--', r['method'], r['path'])\n"
                     "    if r['body'].lstrip().startswith('<'):\n"
                     "        root = ET.fromstring(r['body'].encode('utf-8'))\n"
                     "        op = root[0][0]\n"
                     "        print('op=' + op.tag.split('}')[-1])\n"
                     "        for p in op: print(p.tag + '=' + (p.text or ''))\n"
                     "    else:\n"
                     "        for k, v in urllib.parse.parse_qsl(r['body'], keep_blank_values=True): print(k + '=' + v)\n");
    std::string out;
    NTest::Run("/usr/bin/python3 '" + (dir / "p.py") + "' '" + (dir / "r.jsonl") + "'", &out);
    return out;
}

class PacsWebTest : public NTest::CStandinTest {
protected:
    void SetUp() override {
        CStandinTest::SetUp();
        ASSERT_TRUE(Web().IsUp());
        Web().ClearRequests();
        Web().Script("{}");
        CGKey lib;
        ASSERT_TRUE(lib.OpenVestral(CString(), true));
        lib.SetTagCString(L"SoapCAFile", CString::FromUtf8(NTest::WebCerts().ca));
        AnswerResponse("logon", "<logonresponse><pacs-db-version><major-version>3</major-version><minor-version>0"
                                "</minor-version></pacs-db-version></logonresponse>");
        AnswerResponse("logoff", "");
    }
    static CString Url(const std::string& path) { return CString::FromUtf8(Web().Base() + path); }
    // No credential in a URL sent, in our log or in an exception's text.
    void ExpectNoCredentialShown(const std::string& secret) {
        for (const std::string& request : Web().Requests()) {
            const std::string path = request.substr(request.find("\"path\""), request.find("\"headers\"") -
                                                                                   request.find("\"path\""));
            EXPECT_EQ(path.find('?'), std::string::npos) << path;
        }
        EXPECT_EQ(m_log->Text().find(secret), std::string::npos) << m_log->Text();
    }
};

TEST_F(PacsWebTest, LogonAuthenticatesWithHostVariantThenPlainThenLogsOn) {
    const std::string secret = CString(kPassword).ToUtf8();
    Web().Script("{\"" + kSecurityPath + "\": [" + Reply(200, kOk) + "]}");
    ref_ptr<CKelvi> client = CKelvi::CreateInstance();
    auto session = client->Logon(Url(kSecurityPath), L"anna", kPassword);
    ASSERT_TRUE(session);
    const std::string parsed = Parsed(Web());
    EXPECT_EQ("-- POST " + kSecurityPath + "\nop=authenticateAndGetInfoIP\nin0=anna\nin1=" + secret + "\nin2=" +
                  CKelvi::GetHostName().ToUtf8() + "\nin3=" + CKelvi::GetIPAddress().ToUtf8() + "\n-- POST " +
                  kSecurityPath + "\nop=authenticateAndGetInfo\nin0=anna\nin1=" + secret + "\n",
              parsed);
    // Then the image management server, without LDAP.
    const auto logons = Calls("doRequest");
    ASSERT_FALSE(logons.empty());
    EXPECT_NE(logons.front().find("ldap=\"0\""), std::string::npos) << logons.front();
    ExpectNoCredentialShown(secret);

    // An unknown fault of the host variant is passed over; an LDAP fault is not.
    Web().ClearRequests();
    Web().Script("{\"" + kSecurityPath + "\": [" + Reply(500, Fault("x.y.NoSuchOperation: old server")) + ", " +
                 Reply(200, kOk) + "]}");
    EXPECT_TRUE(CKelvi::CreateInstance()->Logon(Url(kSecurityPath), L"anna", L"pw"));
    EXPECT_EQ(Web().Requests().size(), 2u);
    Web().ClearRequests();
    Web().Script("{\"" + kSecurityPath + "\": [" + Reply(500, Fault("a.LdapBindException: no directory")) + "]}");
    EXPECT_THROW(CKelvi::CreateInstance()->Logon(Url(kSecurityPath), L"anna", L"pw"), CPACSLDAPLogonException);
    EXPECT_EQ(Web().Requests().size(), 1u);
}

TEST_F(PacsWebTest, FaultsBecomeTheirPacsExceptions) {
    using Check = std::function<bool(const CPACSException&)>;
    auto is = [](auto* tag) {
        return Check([](const CPACSException& e) {
            return dynamic_cast<std::remove_pointer_t<decltype(tag)> const*>(&e) != nullptr;
        });
    };
    struct SCase {
        std::string fault;
        Check check;
        std::string text; // the end of ToString
    };
    const std::vector<SCase> cases = {
        {"com.pacs.InvalidLoginException: wrong password", is((CPACSInvalidLoginException*)nullptr),
         "InvalidLoginException:  wrong password"},
        {"a.b.LdapBindException:x", is((CPACSLDAPLogonException*)nullptr), "LdapBindException: x"},
        {"LDAPERROR", is((CPACSLDAPLogonException*)nullptr), "LDAPERROR"},
        {"a.invalidloginexception: x", is((CPACSUnknownException*)nullptr), "invalidloginexception:  x"},
        {"p.PasswordExpiredException:", is((CPACSPasswordExpiredException*)nullptr), "PasswordExpiredException"},
        {"p.InactiveUserException:m", is((CPACSInactiveUserException*)nullptr), "InactiveUserException: m"},
        {"p.AccountTemporarilyDisabledException:m", is((CPACSAccountTemporarilyDisabledException*)nullptr), ": m"},
        {"p.EmergencyAccountExpiredException:m", is((CPACSAccountExpiredException*)nullptr), ": m"},
        {"p.PasswordValidationException:m", is((CPACSInvalidPasswordException*)nullptr), ": m"},
        {"p.ShortLengthPasswordValidationException:m", is((CPACSInvalidPasswordException*)nullptr), ": m"},
        {"p.DefaultPasswordDictionaryException:m", is((CPACSInvalidPasswordException*)nullptr), ": m"},
        {"p.PasswordHistoryException:m", is((CPACSInvalidPasswordException*)nullptr), ": m"},
        {"p.q.Other: a: b", is((CPACSUnknownException*)nullptr), "Other:  a: b"},
    };
    for (const SCase& c : cases) {
        Web().Script("{\"" + kSecurityPath + "\": [" + Reply(500, Fault(c.fault)) + "]}");
        CKelviSecurity security;
        security.Init(Url(kSecurityPath), L"anna", L"secret-pw");
        try {
            security.AuthenticateAndGetInfo(false);
            ADD_FAILURE() << c.fault;
        } catch (const CPACSException& e) {
            EXPECT_TRUE(c.check(e)) << c.fault << " -> " << e.ToString().ToUtf8();
            const std::string text = e.ToString().ToUtf8();
            EXPECT_EQ(text.substr(text.size() - std::min(text.size(), c.text.size())), c.text) << c.fault;
            // The request the exception carries hides the password.
            EXPECT_EQ(e.GetContext().Find(L"secret-pw"), -1);
            EXPECT_NE(e.GetContext().Find(L"authenticateAndGetInfo"), -1);
        }
    }
    // The password change sends the new password too, and logs its success.
    Web().ClearRequests();
    Web().Script("{\"" + kSecurityPath + "\": [" + Reply(200, kOk) + "]}");
    EXPECT_TRUE(CKelvi::CreateInstance()->ChangePassword(Url(kSecurityPath), L"anna", L"old-pw1", kPassword));
    EXPECT_EQ("-- POST " + kSecurityPath + "\nop=changePassword\nin0=anna\nin1=old-pw1\nin2=" +
                  CString(kPassword).ToUtf8() + "\n",
              Parsed(Web()));
    EXPECT_EQ(m_log->Count({"13497", "Pacs password succesfully changed for user: anna"}), 1);
    ExpectNoCredentialShown("old-pw1");
}

TEST_F(PacsWebTest, CertificatesOfAnotherCaAndPlainHttpSendNothing) {
    CGKey lib;
    ASSERT_TRUE(lib.OpenVestral(CString(), true));
    lib.SetTagCString(L"SoapCAFile", CString::FromUtf8(NTest::WebCerts().other));
    // The exemption of a test host does not reach PACS calls.
    lib.SetTagCString(L"SoapInsecureHost", L"127.0.0.1");
    Web().Script("{\"" + kSecurityPath + "\": [" + Reply(200, kOk) + "], \"" + kPasswordPath + "\": [" +
                 Reply(302, "", "{\"Location\": \"/fenwold/login.jsp\"}") + "]}");
    ref_ptr<CKelvi> client = CKelvi::CreateInstance();
    EXPECT_THROW(client->Logon(Url(kSecurityPath), L"anna", L"pw-one"), CPACSConnectionFailure);
    CString error;
    EXPECT_FALSE(CKelviTestAccess::ChangeByPage(L"anna", L"pw-one", L"pw-two", &error));
    EXPECT_EQ(m_log->Count({"13494"}), 1);
    EXPECT_FALSE(CPacsReport::GetReportFromUrl(Url(kReportPath + "?username=anna&amp;password=pw-one")).GetLength());
    EXPECT_EQ(m_log->Count({"31972"}), 1);
    // Over plain http nothing is even tried.
    EXPECT_THROW(client->Logon(L"http://127.0.0.1:9/axis/services/SecuritySvc", L"anna", L"pw-one"),
                 CPACSConnectionFailure);
    EXPECT_FALSE(CPacsReport::GetReportFromUrl(L"http://127.0.0.1:9/x?password=pw-one").GetLength());
    EXPECT_TRUE(Web().Requests().empty());
    EXPECT_TRUE(Calls("doRequest").empty());
    ExpectNoCredentialShown("pw-one");
}

TEST_F(PacsWebTest, PasswordChangePage) {
    const std::string secret = CString(kPassword).ToUtf8();
    auto change = [](const std::string& replies, CString* error) {
        Web().ClearRequests();
        Web().Script("{\"" + kPasswordPath + "\": [" + replies + "]}");
        return CKelviTestAccess::ChangeByPage(L"an na&", L"old-pw1", kPassword, error);
    };
    CString error = L"untouched";
    // A redirect to the log-in page, or the log-in page itself, is success
    // whatever the page says.
    EXPECT_TRUE(change(Reply(302, "", "{\"Location\": \"https://x/fenwold/login.jsp?x\"}"), &error));
    EXPECT_TRUE(change(Reply(200, "<td class='TEXT_error'>ignored</td>",
                             "{\"Content-Location\": \"https://x/fenwold/login.jsp?msg=1\"}"),
                       &error));
    EXPECT_EQ(error, CString(L"untouched"));
    // Every parameter arrives in the form body; the new password twice.
    EXPECT_EQ("-- POST " + kPasswordPath + "\ntarget=login\nmessage=null\nerrorFlag=''\nreadyUrl=''\nusername=an na&\n"
              "old_password=old-pw1\nnew_password=" + secret + "\nconfirm_password=" + secret + "\n",
              Parsed(Web()));
    // The page's error message, with only "nbsp;" turned into a blank.
    EXPECT_FALSE(change(Reply(200, "<html><body><table><tr><td class=\"TEXT_error\">\r\n  Password&nbsp;too short\n"
                                   "</td></tr></table></body></html>",
                              "{\"Content-Location\": \"https://x/fenwold/change_password\"}"),
                        &error));
    EXPECT_EQ(error, CString(L"Password& too short"));
    // A long page: the expression's ".*" runs over all of it.
    std::string longPage = "<html><body>";
    for (int i = 0; i < 3000; ++i) longPage += "<p>line " + std::to_string(i) + " of a long page</p>\n";
    error.Empty();
    EXPECT_FALSE(change(Reply(200, longPage + "<b class=TEXT_error>Too&nbsp;old</b></body></html>"), &error));
    EXPECT_EQ(error, CString(L"Too& old"));
    // A page the expression does not fit, and an expression that does not parse.
    EXPECT_FALSE(change(Reply(200, "<html>all fine?</html>"), &error));
    EXPECT_EQ(m_log->Count({"13495", "Error: 0"}), 1);
    {
        CGRegKey key;
        CGKey located;
        ASSERT_TRUE(located.OpenVestral(L"PACS", true));
        ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, located.GetName() + L"\\", KEY_ALL_ACCESS, false));
        key.SetValue(L"PACSChangePasswordRegExp", CString(L"TEXT_error{[a-"));
    }
    EXPECT_FALSE(change(Reply(200, "<td class=TEXT_error>x</td>"), &error));
    EXPECT_EQ(m_log->Count({"13495"}), 2);
    EXPECT_EQ(m_log->Count({"13495", "Error: 0"}), 1);
    // No answer at all.
    EXPECT_FALSE(change(Reply(200, ""), &error));
    EXPECT_EQ(m_log->Count({"13494"}), 1);
    ExpectNoCredentialShown("old-pw1");
}

TEST_F(PacsWebTest, ReportPages) {
    const std::string page =
        "<!DOCTYPE html><html><head><title>Report</title><style>p{color:red}</style></head><body>\n"
        "<h1>CT Thorax &amp; Abdomen</h1><script>var x = '<b>';</script>\n<p>Findings: no&nbsp;lesion "
        "&lt;5&nbsp;mm&gt;.<br>Zoë Müller</p>\n<table><tr><td>Impression</td><td>normal</td></tr></table>\n"
        "</body></html>";
    NTest::CTempDir dir;
    NTest::WriteFile(dir / "page.html", page);
    std::string expected;
    ASSERT_EQ(NTest::Run("/usr/bin/python3 '" LV_WEB_STANDIN_DIR "/html_text.py' '" + (dir / "page.html") + "'", &expected), 0);
    auto fetch = [](const std::string& reply) {
        Web().Script("{\"" + kReportPath + "\": [" + reply + "]}");
        return CPacsReport::GetReportFromUrl(Url(kReportPath + "?username=u&amp;password=report-pw&amp;examCKey=5"));
    };
    EXPECT_EQ(fetch(Reply(200, page, "{\"Content-Type\": \"text/html; charset=utf-8\"}")).ToUtf8(), expected);
    EXPECT_EQ(m_log->Count({"31972"}), 0);
    // Only a 200 that is not the log-in page is a report.
    EXPECT_TRUE(fetch(Reply(401, "<html><body>Unauthorized</body></html>")).IsEmpty());
    EXPECT_TRUE(fetch(Reply(500, "<html><body>Internal error</body></html>")).IsEmpty());
    EXPECT_TRUE(fetch(Reply(200, "<html><body>Please log in</body></html>",
                            "{\"Content-Location\": \"https://x/fenwold/login.jsp\"}"))
                    .IsEmpty());
    EXPECT_TRUE(fetch(Reply(302, "", "{\"Location\": \"/fenwold/login.jsp\"}")).IsEmpty());
    EXPECT_EQ(m_log->Count({"31972", "Failed to retrieve PACS report"}), 4);
    ExpectNoCredentialShown("report-pw");
}

TEST_F(PacsWebTest, ReportOfAStudyThroughTheDefaultUser) {
    ASSERT_TRUE(CPacsRegKey().SetDefaultUser(L"reader 1", L"report&pw"));
    const std::string settings = NTest::ReadFile(NTest::StandinAppData() + "/serversettings.xml");
    // A report instance reads the settings file itself, on every creation.
    const std::string withReport =
        settings.substr(0, settings.find("</serversettings>")) +
        "<securitysvc value=\"https://%defaulthost%" + kSecurityPath + "\"/>"
        "<reportsprovider value=\"https://%defaulthost%" + kReportPath +
        "?username=%username%&amp;password=%password%&amp;target=exportReport&amp;lic=false&amp;"
        "examCKey={nex:noderef/@dx:eky}\"/></serversettings></settings>";
    NTest::WriteFile(NTest::StandinAppData() + "/serversettings.xml", withReport);
    std::unique_ptr<CPacsReport> report = CPacsReport::CreateInstance();
    NTest::WriteFile(NTest::StandinAppData() + "/serversettings.xml", settings);
    ASSERT_TRUE(report);
    AnswerResponse("getexamkeyforstudy",
                   "<getexamkeyforstudyresponse><rp><exam_ckey>77</exam_ckey></rp></getexamkeyforstudyresponse>");
    Web().Script("{\"" + kSecurityPath + "\": [" + Reply(200, kOk) + "], \"" + kReportPath + "\": [" +
                 Reply(200, "<html><body>Report of exam 77</body></html>") + ", " +
                 Reply(200, "<html><body>\n No Reports Found.\n</body></html>") + "]}");
    EXPECT_EQ(report->GetReportContents(CGUID(L"1.2.3")), CString(L"Report of exam 77"));
    EXPECT_TRUE(report->GetReportContents(CGUID(L"1.2.3")).IsEmpty());
    EXPECT_EQ(m_log->Count({"31987", "No PACS report found for study with UID 1.2.3"}), 1);
    const std::string parsed = Parsed(Web());
    EXPECT_NE(parsed.find("-- POST " + kReportPath + "\nusername=reader 1\npassword=report&pw\ntarget=exportReport\n"
                          "lic=false\nexamCKey=77\n"),
              std::string::npos)
        << parsed;
    ExpectNoCredentialShown("report&pw");
}

} // namespace
