// The clients of the PACS security web services against the PACS web
// stand-in (python over HTTPS, its certificate from a CA that openssl makes
// at test time): every request as python's XML parser reads it, answers
// written from the services' tables as one table of results, faults and
// transport failures with their log lines, certificates of another CA or
// for another name (nothing sent), multiRef answers against xmllint's
// canonical form of their inline form, and no password in any log line.
#include "basecraft/gkey.h"
#include "basecraft/registry.h"
#include "basecraft/soap.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"
#include "gatekeep/authrequest.h"
#include "gatekeep/services/pacsconfigurationsvc.h"
#include "gatekeep/services/pacssecuritysvc.h"
#include "gatekeep/services/securitysvc.h"
#include "gatekeep/services/soapcall.h"
#include "registry_fixture.h"
#include "security_standin.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace NGateKeepTest;
using NTest::Reply;

// Every character that XML treats specially.
const wchar_t kPassword[] = L"<&\"' pw>";

// An empty list gives an empty string, so a field without entries shows as nothing between two
// bars in the profile summary below. Two activity codes come out as "B0082,B0264".
std::string Join(const RG<CString>& list) {
    std::string out;
    for (const CString& s : list) out += (out.empty() ? "" : ",") + s.ToUtf8();
    return out;
}

// The three flags keep fixed places, with a dash where one is off: "AD-" is an applicable default
// profile, "A-F" an applicable one that was forced, "---" none of these. The list fields follow
// with each code list before its text list, and the expected strings of the tables depend on that
// order.
std::string Summary(const CUrp& u) {
    return u.GetId().ToUtf8() + "|" + u.GetOrganization().ToUtf8() + "|" + u.GetRoleCode().ToUtf8() + "|" +
           u.GetRole().ToUtf8() + "|" + (u.IsApplicable() ? "A" : "-") + (u.IsDefault() ? "D" : "-") +
           (u.IsForced() ? "F" : "-") + "|" + Join(u.GetAowCodes()) + "|" + Join(u.GetAows()) + "|" +
           Join(u.GetActivityCodes()) + "|" + Join(u.GetActivities()) + "|" + Join(u.GetWorkgroupCodes()) + "|" +
           Join(u.GetWorkgroups());
}

// Profiles are joined by semicolons in the order the record holds them, so a comparison also
// catches profiles that arrive in the wrong order.
std::string Summary(const UserInfo& user) {
    std::string urps;
    for (const auto& u : user.userRoleProfiles.Items()) urps += (urps.empty() ? "" : ";") + Summary(*u);
    return "user=" + user.userId.ToUtf8() + "/" + user.kelvUsername.ToUtf8() + "/" + user.password.ToUtf8() +
           " priv=" + Join(user.privileges) + " urps=" + urps;
}

// Records whose every field shows whether an operation wrote it.
struct SRecords {
    // The constructor puts a recognisable old value in the fields that Text shows, except the
    // profile list, which starts empty. A call that fails halfway and has already written
    // something is therefore visible.
    UserInfo user;
    SessionInfo session;
    SRecords() {
        user.userId = L"old";
        user.kelvUsername = L"oldk";
        user.password = L"oldpw";
        user.privileges.Add(L"P0");
        session.sessionTimeout = 1;
        session.idleTimeout = 2;
    }
    // Fresh records read "user=old/oldk/oldpw priv=P0 urps= session=1/2". The tests compare failed
    // log-ons against exactly this text, so a changed preset above has to be changed there too.
    std::string Text() const {
        return Summary(user) + " session=" + std::to_string(session.sessionTimeout) + "/" +
               std::to_string(session.idleTimeout);
    }
};

class SecurityServices : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        m_log = std::make_unique<CLogLines>(m_dir / "log.txt");
        PrepareSecurityStandin(m_dir.Path());
        NewLines();
    }
    // Undoes SetUp in reverse: the log is let go first, then the application data folder is unset,
    // and the base class, on whose folder and registry both depend, comes last.
    void TearDown() override {
        m_log.reset();
        EndSecurityStandin();
        CRegistryTest::TearDown();
    }

    // The requests as python's XML parser reads them.
    std::string Parsed() const {
        // The log covers the requests since PrepareSecurityStandin cleared them in SetUp, so a
        // test that wants to compare them must account for everything it has sent, in order. The
        // script gets them through a file in the test's folder, and what it prints is the result.
        NTest::WriteFile(m_dir / "requests.jsonl", Web().RequestLog());
        std::string out;
        NTest::Run("/usr/bin/python3 '" LV_GATEKEEP_TEST_DIR "/soap_requests.py' '" + (m_dir / "requests.jsonl") + "'",
                   &out);
        return out;
    }
    // Reading moves the mark forward: a line is returned once, and a call whose result is ignored
    // serves to discard what came before. Log, in contrast, gives access to the whole text from
    // the start.
    std::string NewLines() { return m_log->NewLines(); }
    const NTest::CLogCapture& Log() const { return m_log->Log(); }

    // Held by pointer because its path needs m_dir, and so that TearDown can release it early.
    // NewLines and Log dereference it, so they may be called only between SetUp and TearDown.
    std::unique_ptr<CLogLines> m_log;
};

// What the parser shows of an envelope of PacsSecuritySvc's or SecuritySvc's
// kind (declaring tns) and of its body.
std::string Encoded(const std::string& path, const std::string& tns) {
    // The encodedTypes namespace is derived from tns by appending to it, so one argument settles
    // both. The body carries the SOAP encodingStyle attribute, which the configuration service's
    // envelope in Plain lacks.
    return "POST " + path + " SOAPAction=\"\" Content-Type=text/xml\nenvelope soap:Envelope{" + kSoap +
           "} xmlns:soap=" + kSoap + " xmlns:soapenc=" + kSoapEnc + " xmlns:tns=" + tns + " xmlns:types=" + tns +
           "/encodedTypes xmlns:xsd=" + kXsd + " xmlns:xsi=" + kXsi + "\nbody soap:Body{" + kSoap +
           "} soap:encodingStyle{" + kSoap + "}=" + kSoapEnc + "\n";
}
// The configuration service's envelope declares no namespace but soap's own, since its operations
// take no typed parameters and need neither xsi nor xsd.
std::string Plain(const std::string& path) {
    return "POST " + path + " SOAPAction=\"\" Content-Type=text/xml\nenvelope soap:Envelope{" + kSoap +
           "} xmlns:soap=" + kSoap + "\nbody soap:Body{" + kSoap + "}\n";
}
// Pass false for an operation without child elements: the parser then shows its empty text as "
// []" on the same line. With parameters the line ends after the namespace, and the Param lines
// follow, indented two spaces deeper.
std::string Operation(const std::string& name, const std::string& ns, bool parameters = true) {
    return "  " + name + "{" + ns + "}" + (parameters ? "" : " []") + "\n";
}
// The empty braces say that a parameter element is in no namespace, although its operation is. The
// value is the text after the XML has been parsed, so it is given here unescaped: a password
// holding "<" is expected as "<".
std::string Param(const std::string& name, const std::string& value, const std::string& type = "xsd:string") {
    return "    " + name + "{} xsi:type{" + kXsi + "}=" + type + " [" + value + "]\n";
}
// The token travels as a SOAP array of one string, not as a plain parameter. The array has its one
// element even when the token is empty, which then shows as "string{} []".
std::string TokenArray(const std::string& token) {
    return "    in0{} soapenc:Array{" + kSoapEnc + "}=string[1]\n      string{} [" + token + "]\n";
}

// Calls the operations of all three clients and compares everything they sent with one expected
// text. The answers are empty bodies and the results are ignored, because only the requests matter
// here.
TEST_F(SecurityServices, RequestsAsTheServicesReadThem) {
    // This is the raw password. The parser undoes the escaping, so the value comes back equal to
    // this only if the client has escaped the markup characters; otherwise the request would not
    // even parse.
    const std::string password = CString(kPassword).ToUtf8();
    Serve({{kPacsPath, Reply(200, Envelope(""))},
           {kConfigPath, Reply(200, Envelope(""))},
           {kSecurityPath, Reply(200, Envelope(""))}});
    ref_ptr<CPacsSecuritySvc> pacs(new CPacsSecuritySvc(Base()));
    ref_ptr<CPacsConfigurationSvc> config(new CPacsConfigurationSvc(Base()));
    ref_ptr<CSecuritySvc> security(new CSecuritySvc(Base()));
    // Init must succeed before any operation is called; it sends nothing of its own, as the
    // expected text below begins with the first operation's request.
    ASSERT_TRUE(pacs->Init(10000) && config->Init(10000) && security->Init(10000));
    SRecords r;
    // From here on the order of the calls is the order of the expected text, so a call added or
    // moved must be matched by its block there.
    pacs->GetAuthenticationType();
    pacs->Authenticate(L"anna", kPassword, L"ws1", L"10.0.0.5", &r.user);
    pacs->AuthenticateSpine(L"tok", L"ws1", L"10.0.0.5", &r.user, &r.session);
    pacs->AuthenticateSpineFallback(L"signed", L"ws1", L"10.0.0.5", &r.user, &r.session);
    pacs->RequestChallenge();
    pacs->AssignUserRoleProfile(L"555", L"42", L"ws1", L"10.0.0.5", &r.user, &r.session);
    pacs->CheckTokenStatus(true, L"tok", L"ws1", L"10.0.0.5");
    // An empty token and address are sent as empty elements rather than left out, and the flag
    // goes as "False" of type xsd:boolean. The positions in0 to in3 therefore hold whatever the
    // values are.
    pacs->CheckTokenStatus(false, CString(), L"ws1", CString());
    pacs->RefreshToken(L"tok", L"ws1", L"10.0.0.5");
    config->GetNHSDomain();
    UserMessageInfo messages;
    config->GetConfiguredMessages(&messages);
    ConfigurationInfo values;
    config->GetTimeoutValues(&values);
    // The last argument selects the operation: true sends authenticateAndGetInfoIP with four
    // parameters, host name and address among them.
    security->Authenticate(L"anna", kPassword, L"ws1", L"10.0.0.5", true);
    // The short form keeps the flag: host name and address go empty.
    security->Authenticate(L"anna", kPassword);
    // With false the operation is authenticateAndGetInfo, which has just the user name and
    // password: the "ws1" and address given here do not appear in the request. The empty password
    // still goes as an empty in1.
    security->Authenticate(L"anna", CString(), L"ws1", L"10.0.0.5", false);
    security->ChangePassword(L"anna", kPassword, L"new&<pw>");

    // The two envelopes have the same shape and differ in the path and in tns, which for
    // PacsSecuritySvc is its configured address and for SecuritySvc its type namespace.
    const std::string pacsEnvelope = Encoded(kPacsPath, kPacsAddress);
    const std::string securityEnvelope = Encoded(kSecurityPath, kSecurityType);
    const std::string expected =
        pacsEnvelope + Operation("getAuthenticationMode", kPacsNs, false) +
        pacsEnvelope + Operation("q1:authenticate", kPacsNs) + Param("in0", "anna") + Param("in1", password) +
        Param("in2", "ws1") + Param("in3", "10.0.0.5") +
        pacsEnvelope + Operation("q1:authenticateSpine", kPacsNs) + Param("in0", "tok") + Param("in1", "ws1") +
        Param("in2", "10.0.0.5") +
        pacsEnvelope + Operation("q1:authenticateSpineFallBack", kPacsNs) + Param("in0", "signed") +
        Param("in1", "ws1") + Param("in2", "10.0.0.5") +
        pacsEnvelope + Operation("requestChallenge", kPacsNs, false) +
        pacsEnvelope + Operation("q1:assignUserRole", kPacsNs) + Param("in0", "555") + Param("in1", "42") +
        Param("in2", "ws1") + Param("in3", "10.0.0.5") +
        pacsEnvelope + Operation("CheckTokenStatus", kPacsNs) + TokenArray("tok") +
        Param("in1", "True", "xsd:boolean") + Param("in2", "ws1") + Param("in3", "10.0.0.5") +
        pacsEnvelope + Operation("CheckTokenStatus", kPacsNs) + TokenArray("") +
        Param("in1", "False", "xsd:boolean") + Param("in2", "ws1") + Param("in3", "") +
        pacsEnvelope + Operation("Refreshtoken", kPacsNs) + Param("in0", "tok") + Param("in1", "ws1") +
        Param("in2", "10.0.0.5") +
        Plain(kConfigPath) + Operation("ejb:getSiteConfigurations", kConfigNs, false) +
        Plain(kConfigPath) + Operation("ejb:getConfiguredMessages", kConfigNs, false) +
        Plain(kConfigPath) + Operation("ejb:getTimeoutValues", kConfigNs, false) +
        securityEnvelope + Operation("q1:authenticateAndGetInfoIP", kSecurityNs) + Param("in0", "anna") +
        Param("in1", password) + Param("in2", "ws1") + Param("in3", "10.0.0.5") +
        securityEnvelope + Operation("q1:authenticateAndGetInfoIP", kSecurityNs) + Param("in0", "anna") +
        Param("in1", password) + Param("in2", "") + Param("in3", "") +
        securityEnvelope + Operation("q1:authenticateAndGetInfo", kSecurityNs) + Param("in0", "anna") +
        Param("in1", "") +
        securityEnvelope + Operation("q1:changePassword", kSecurityNs) + Param("in0", "anna") +
        Param("in1", password) + Param("in2", "new&<pw>");
    // One comparison of the whole text also catches a request too many, one missing, or two in the
    // wrong order.
    EXPECT_EQ(Parsed(), expected);

    // Neither password reaches a log line (grep reads the log as it is).
    NTest::WriteFile(m_dir / "secrets.txt", password + "\nnew&<pw>\n");
    // With -F the lines of secrets.txt are literal strings, so their special characters need no
    // escaping. grep exits with 0 when it finds a match, 1 when it finds none and 2 on an error
    // such as an unreadable file, which is why exactly 1 is expected and not merely a status other
    // than 0.
    EXPECT_EQ(NTest::Run("grep -F -f '" + (m_dir / "secrets.txt") + "' '" + (m_dir / "log.txt") + "'"), 1)
        << Log().Text();
    // Shows that the log did receive lines for these calls: an empty log would pass the grep above
    // just as well. The spelling is that of the message, so it must be kept here as the client
    // writes it.
    EXPECT_NE(Log().Text().find("Succesful SSO web service password change for user: anna"), std::string::npos);

    // The smart-card authentication document, in its schema's namespace.
    std::string read;
    // CreateX is expected to take its namespace from the AuthenticationSchemaNamespace value that
    // PrepareSecurityStandin set. ElementTree prints a name as the namespace in braces and then
    // the tag, so an element without the namespace would differ at once.
    NTest::WriteFile(m_dir / "auth.xml", NAuthenticationRequest::CreateX()->get_xml().ToUtf8());
    NTest::Run("/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
               "print(r.tag, r.attrib, [(c.tag, c.attrib, c.text) for c in r])\" '" + (m_dir / "auth.xml") + "'",
               &read);
    // None as the text of credentials and client means that both elements are empty: the document
    // names the method and carries no token or password.
    EXPECT_EQ(read, "{" + kSchemaNs + "}authentication {'method': 'SPINE'} [('{" + kSchemaNs +
                        "}credentials', {'encrypted': 'false'}, None), ('{" + kSchemaNs + "}client', {}, None)]\n");
}

// One row: the answer of the operation's service and what the call made of it.
struct SRow {
    // Put in front of the row's result and of its expectation, so that a difference in the long
    // combined text can be traced to its row.
    const char* what;
    // Must be the path of the service that call uses, since it is the one path that gets an answer
    // while the row runs.
    std::string path;
    // The body of the answer; the loop below sends it with status 200. Other statuses are covered
    // by the tests of faults.
    std::string answer;
    // Takes all three clients, so that rows of different services fit in one table. A row's
    // function uses one of them and turns the outcome into text.
    std::function<std::string(CPacsSecuritySvc&, CPacsConfigurationSvc&, CSecuritySvc&)> call;
    // The text that call returns, followed by a space and the log lines if the call wrote any. A
    // row without log text thereby also asserts that nothing was logged.
    std::string expected;
};

// Each call starts from fresh records, so a row shows what this one log-on wrote. The number after
// "r=" is the client's result code, where 0 is a plain success.
std::string CallSpine(bool fallback, CPacsSecuritySvc& pacs) {
    SRecords r;
    const int result = fallback ? pacs.AuthenticateSpineFallback(L"x", L"h", L"i", &r.user, &r.session)
                                : pacs.AuthenticateSpine(L"tok", L"h", L"i", &r.user, &r.session);
    return "r=" + std::to_string(result) + " " + r.Text();
}

// Runs a table of answers through the clients and compares the results as one text, so that one
// run shows every row that differs and not just the first.
TEST_F(SecurityServices, AnswersGiveTheTablesResults) {
    // The same text as SRecords gives before any call: rows that expect it assert that a refused
    // log-on wrote nothing at all.
    const std::string unchanged = "user=old/oldk/oldpw priv=P0 urps= session=1/2";
    // The double quotes that the service puts around texts are gone from the id, organization,
    // role, areas and activities, so the id sent as "42" in quotes reads 42. They stay on the area
    // code "A1" and the workgroup code "W9", and these rows hold the clients to that difference.
    const std::string urp42 = "42|RX1|R8000|Clinical Practitioner|AD-|\"A1\"|Radiology|B0082,B0264|Read|\"W9\"|Chest";
    // Varies the id and the flags alone, as the remaining texts of a profile built by Urp are
    // fixed.
    auto urp = [](const char* id, const char* flags) {
        return std::string(id) + "|RX1|R8000|Clinical Practitioner|" + flags +
               "|\"A1\"|Radiology|B0082,B0264|Read|\"W9\"|Chest";
    };
    // The user id 555 fills both the id and the user name. The session time is sent in seconds and
    // the idle time in minutes, and both are stored in milliseconds: 3600 * 1000 = 3600000 and 20
    // * 60000 = 1200000. In the time-out rows " +90s" gives 90000, as a leading space and sign and
    // trailing letters do no harm, while "x" falls back to the configured 600000.
    const std::string filled = "user=555/555/kpw priv=B0082,B0264 urps=" + urp42 + " session=3600000/1200000";
    const std::string spineLine = "I:-1:Spine authentication failed: ";
    // The mode is compared without regard to case: SPINE and spine give 3, LDAP 2, Kelv and LOCAL
    // both 1. An unlisted mode and a missing element both give -1, and only the log line of the
    // second tells them apart.
    auto type = [](CPacsSecuritySvc& p, CPacsConfigurationSvc&, CSecuritySvc&) {
        return "type=" + std::to_string(p.GetAuthenticationType());
    };
    // The statuses with results 0, 5, 6 and 7 fill the records; those with 8 to 13 and -1 leave
    // them alone and log the reason. With SUCCESS_USER_LOGGED_IN the forced flag goes to the first
    // profile even when another is the default: of the profiles 1, 2 and 3, number 1 gets "A-F"
    // and number 2 keeps "AD-".
    auto spine = [](CPacsSecuritySvc& p, CPacsConfigurationSvc&, CSecuritySvc&) { return CallSpine(false, p); };
    // The fallback log-on judges some statuses differently: SUCCESS_USER_LOGGED_IN gives 0 and
    // forces no profile, SUCCESS_ON_FALLBACK_LOGIN gives 0 where the token log-on gives -1, and a
    // refusal logs no line. When the answer uses the other log-on's return element, the result is
    // still 0 with user id, password and time-outs, but privileges and profiles end up empty.
    auto fallback = [](CPacsSecuritySvc& p, CPacsConfigurationSvc&, CSecuritySvc&) { return CallSpine(true, p); };
    // This answer is a flat list of key and value items whose keys match in any case, as
    // "statuscode" and "StatusCode" show. The full name goes to the user name field, giving
    // "u7/Anna A/kp". Privileges and session keep their old values, since the operation does not
    // set them.
    auto authenticate = [](CPacsSecuritySvc& p, CPacsConfigurationSvc&, CSecuritySvc&) {
        SRecords r;
        const int result = p.Authenticate(L"a", L"b", L"c", L"d", &r.user);
        return "r=" + std::to_string(result) + " " + r.Text();
    };
    // Accepts SUCCESS and SUCCESS_ON_FALLBACK_LOGIN in any case, but refuses
    // SUCCESS_USER_LOGGED_IN, which the log-ons accept. The privileges are replaced, not added to:
    // P0 gives way to B1, and an empty privileges element clears the list. The session stays at
    // 1/2.
    auto assign = [](CPacsSecuritySvc& p, CPacsConfigurationSvc&, CSecuritySvc&) {
        SRecords r;
        const int result = p.AssignUserRoleProfile(L"555", L"42", L"h", L"i", &r.user, &r.session);
        return "r=" + std::to_string(result) + " " + r.Text();
    };
    // The token is looked up without regard to case, so "Tok-1" finds the item "tok-1", and "true"
    // or "True" makes it valid. A value such as "no" and a missing return element give invalid
    // silently, whereas a list without the token gives invalid and a log line.
    auto token = [](CPacsSecuritySvc& p, CPacsConfigurationSvc&, CSecuritySvc&) {
        return std::string(p.CheckTokenStatus(true, L"Tok-1", L"h", L"i") ? "valid" : "invalid");
    };
    // The start values 11 to 15 show which fields were left alone. Polling is read in seconds, so
    // 5 gives 5000; the heartbeat and the two warning periods in minutes, so 2 gives 120000; and
    // "soon", no number, gives 0. An item without a key ends the reading with failure: the
    // heartbeat read before it stays written at 60000, while the wait time after it keeps 12.
    auto timeouts = [](CPacsSecuritySvc&, CPacsConfigurationSvc& c, CSecuritySvc&) {
        ConfigurationInfo v{11, 12, 13, 14, 15};
        const bool ok = c.GetTimeoutValues(&v);
        return std::string(ok ? "ok " : "failed ") + std::to_string(v.smartCardPollingIntervalMs) + "/" +
               std::to_string(v.smartCardWaitTime) + "/" + std::to_string(v.heartbeatIntervalMs) + "/" +
               std::to_string(v.sessionTimeoutWarningPeriodMs) + "/" + std::to_string(v.idleTimeoutWarningPeriodMs);
    };
    // The two warnings get " %1 %2" appended as places for values to be filled in later; the
    // messages are taken as sent. The logged-in message comes under the key
    // SUCCESS_USER_LOGGED_IN. As with the time-outs, a broken item ends the reading but not what
    // was stored before it, so the caller can be left with a mixture. An unknown key is passed
    // over without a log line.
    auto messages = [](CPacsSecuritySvc&, CPacsConfigurationSvc& c, CSecuritySvc&) {
        UserMessageInfo m{L"sw", L"sm", L"iw", L"im", L"li"};
        const bool ok = c.GetConfiguredMessages(&m);
        return std::string(ok ? "ok " : "failed ") + m.sessionTimeoutWarning.ToUtf8() + "|" +
               m.sessionTimeoutMessage.ToUtf8() + "|" + m.idleTimeoutWarning.ToUtf8() + "|" +
               m.idleTimeoutMessage.ToUtf8() + "|" + m.loggedInMessage.ToUtf8();
    };
    // A missing item and an item without a value both give an empty domain and no log line, so a
    // caller cannot tell the two apart.
    auto domain = [](CPacsSecuritySvc&, CPacsConfigurationSvc& c, CSecuritySvc&) {
        return "domain=" + c.GetNHSDomain().ToUtf8();
    };
    // LoginX returns the date of the last log-on and reports refusals by exception, which nothing
    // here catches; the rows using it therefore serve answers that succeed. An answer without the
    // date still counts as a log-on and gives an empty text.
    auto logon = [](CPacsSecuritySvc&, CPacsConfigurationSvc&, CSecuritySvc& s) {
        return "last=" + s.LoginX(L"anna", L"pw", CString(), CString()).ToUtf8();
    };
    // The path as the client's log line quotes it when the element is missing, prefixes included.
    const std::string mode = "/soap:Envelope/soap:Body/response:getAuthenticationModeResponse/getAuthenticationModeReturn";
    auto modeAnswer = [](const std::string& m) {
        return Response("getAuthenticationMode", "<getAuthenticationModeReturn>" + m + "</getAuthenticationModeReturn>");
    };
    auto tokenAnswer = [](const std::string& items) {
        return Response("CheckTokenStatus", "<CheckTokenStatusReturn>" + items + "</CheckTokenStatusReturn>");
    };
    // Both the response and its return element are in the configuration namespace here, unlike the
    // return elements of the security service, which have none. The domain rows use Response
    // directly, with the items right below the response element.
    auto configAnswer = [](const std::string& operation, const std::string& items) {
        return Envelope("<ns1:" + operation + "Response xmlns:ns1=\"" + kConfigNs + "\"><ns1:" + operation +
                        "Return>" + items + "</ns1:" + operation + "Return></ns1:" + operation + "Response>");
    };
    // A stored answer whose values stand in multiRef elements. Its row expects the profiles 42 and
    // 7, so references have to be followed before the profiles are read.
    const std::string multiRef = NTest::ReadFile(LV_GATEKEEP_TEST_DIR "/data/spine_multiref.xml");

    const std::vector<SRow> rows = {
        {"SPINE", kPacsPath, modeAnswer("SPINE"), type, "type=3"},
        {"spine", kPacsPath, modeAnswer("spine"), type, "type=3"},
        {"LDAP", kPacsPath, modeAnswer("LDAP"), type, "type=2"},
        {"Kelv", kPacsPath, modeAnswer("Kelv"), type, "type=1"},
        {"LOCAL", kPacsPath, modeAnswer("LOCAL"), type, "type=1"},
        {"other mode", kPacsPath, modeAnswer("WINDOWS"), type, "type=-1"},
        {"no mode", kPacsPath, Response("getAuthenticationMode", ""), type,
         "type=-1 I:-1:Unable to find xml element " + mode + " in webservice response"},

        {"SUCCESS", kPacsPath, Spine("authenticateSpine", "SUCCESS"), spine, "r=0 " + filled},
        // A session elsewhere: its profile (the first) is imposed.
        {"logged in", kPacsPath, Spine("authenticateSpine", "SUCCESS_USER_LOGGED_IN", kThreeUrps), spine,
         "r=5 user=555/555/kpw priv=B0082,B0264 urps=" + urp("1", "A-F") + ";" + urp("2", "AD-") + ";" +
             urp("3", "---") + " session=3600000/1200000"},
        {"urp changed", kPacsPath, Spine("authenticateSpine", "SUCCESS_URP_CHANGED"), spine, "r=6 " + filled},
        {"select role", kPacsPath, Spine("authenticateSpine", "success_select_role"), spine, "r=7 " + filled},
        {"default valid", kPacsPath, Spine("authenticateSpine", "SUCCESS_DEFAULT_VALID_SELECTROLE"), spine,
         "r=7 " + filled},
        {"invalid token", kPacsPath, Spine("authenticateSpine", "INVALID_TOKEN"), spine,
         "r=8 " + unchanged + " " + spineLine + "Invalid token"},
        {"role assertion", kPacsPath, Spine("authenticateSpine", "ROLE_ASSERTION_ERROR"), spine,
         "r=9 " + unchanged + " " + spineLine + "Invalid user role profile"},
        {"no role", kPacsPath, Spine("authenticateSpine", "NO_ROLE_FOUND_ERROR"), spine,
         "r=10 " + unchanged + " " + spineLine + "No user role profile"},
        {"no cache", kPacsPath, Spine("authenticateSpine", "NO_SAML_CACHE"), spine,
         "r=11 " + unchanged + " " + spineLine + "No user role profile in cache"},
        {"fallback error", kPacsPath, Spine("authenticateSpine", "ERROR_FALLBACK"), spine,
         "r=12 " + unchanged + " " + spineLine + "Error in fallback authentication"},
        {"database", kPacsPath, Spine("authenticateSpine", "DATABASE_ERROR"), spine,
         "r=13 " + unchanged + " " + spineLine + "Error in database"},
        {"fallback status", kPacsPath, Spine("authenticateSpine", "SUCCESS_ON_FALLBACK_LOGIN"), spine,
         "r=-1 " + unchanged + " " + spineLine + "Unknown error"},
        {"no status", kPacsPath, Response("authenticateSpine", "<authenticateSpineReturn/>"), spine,
         "r=-1 " + unchanged + " I:-1:Unable to find xml element //statusCode in webservice response"},
        // Session time-outs: seconds and minutes; the configured ones for
        // what is missing, zero or no number.
        {"time-outs", kPacsPath,
         Spine("authenticateSpine", "SUCCESS", kOneUrp, "<sessionTimeRemaining>0</sessionTimeRemaining>"), spine,
         "r=0 user=555/555/kpw priv=B0082,B0264 urps=" + urp42 +
             " session=7200000/600000 I:-1:Unable to find xml element //maxIdleTime in webservice response"},
        {"time-outs 2", kPacsPath,
         Spine("authenticateSpine", "SUCCESS", kOneUrp,
               "<sessionTimeRemaining> +90s</sessionTimeRemaining><maxIdleTime>x</maxIdleTime>"),
         spine, "r=0 user=555/555/kpw priv=B0082,B0264 urps=" + urp42 + " session=90000/600000"},
        {"multiRef", kPacsPath, multiRef, spine,
         "r=0 user=555/555/kpw priv=B0082,B0264 urps=" + urp42 + ";" + urp("7", "A--") + " session=3600000/1200000"},

        {"fallback logged in", kPacsPath, Spine("authenticateSpineFallBack", "SUCCESS_USER_LOGGED_IN", kThreeUrps),
         fallback,
         "r=0 user=555/555/kpw priv=B0082,B0264 urps=" + urp("1", "A--") + ";" + urp("2", "AD-") + ";" +
             urp("3", "---") + " session=3600000/1200000"},
        {"fallback success", kPacsPath, Spine("authenticateSpineFallBack", "SUCCESS_ON_FALLBACK_LOGIN"), fallback,
         "r=0 " + filled},
        {"fallback role", kPacsPath, Spine("authenticateSpineFallBack", "SUCCESS_SELECT_ROLE"), fallback,
         "r=7 " + filled},
        // The other log-on's return element is not read.
        {"fallback paths", kPacsPath, Spine("authenticateSpine", "SUCCESS"), fallback,
         "r=0 user=555/555/kpw priv= urps= session=3600000/1200000"},
        {"fallback invalid", kPacsPath, Spine("authenticateSpineFallBack", "INVALID_TOKEN"), fallback,
         "r=8 " + unchanged},
        {"fallback unknown", kPacsPath, Spine("authenticateSpineFallBack", "MAYBE"), fallback, "r=-1 " + unchanged},

        {"authenticate", kPacsPath,
         Envelope(Item("statuscode", "SUCCESS") + Item("userID", "u7") + Item("fullName", "Anna A") +
                  Item("password", "kp")),
         authenticate, "r=0 user=u7/Anna A/kp priv=P0 urps= session=1/2"},
        {"authenticate refused", kPacsPath, Envelope(Item("StatusCode", "FAILED")), authenticate,
         "r=-1 " + unchanged},

        {"assigned", kPacsPath,
         Response("assignUserRole", "<assignUserRoleReturn><statusCode>SUCCESS</statusCode><userID>556</userID>"
                                    "<password>p2</password><privileges><privileges>B1</privileges></privileges>"
                                    "</assignUserRoleReturn>"),
         assign, "r=0 user=556/556/p2 priv=B1 urps= session=1/2"},
        {"assigned on fallback", kPacsPath,
         Response("assignUserRole", "<assignUserRoleReturn><statusCode>success_on_fallback_login</statusCode>"
                                    "<userID>556</userID><password>p2</password><privileges/></assignUserRoleReturn>"),
         assign, "r=0 user=556/556/p2 priv= urps= session=1/2"},
        {"assignment refused", kPacsPath,
         Response("assignUserRole", "<assignUserRoleReturn><statusCode>SUCCESS_USER_LOGGED_IN</statusCode>"
                                    "<userID>556</userID></assignUserRoleReturn>"),
         assign, "r=-1 " + unchanged},

        // Token status: the map is keyed by the token.
        {"token valid", kPacsPath, tokenAnswer(Item("other", "false") + Item("tok-1", "true")), token, "valid"},
        {"token not valid", kPacsPath, tokenAnswer(Item("Tok-1", "no")), token, "invalid"},
        {"token unknown", kPacsPath, tokenAnswer(Item("other", "TRUE")), token,
         "invalid I:-1:Unable to find xml element item in webservice response"},
        {"no token status", kPacsPath, Response("CheckTokenStatus", ""), token, "invalid"},
        {"token by reference", kPacsPath,
         WithMultiRefs(Response("CheckTokenStatus", "<CheckTokenStatusReturn href=\"#id0\"/>"),
                       "<multiRef id=\"id0\" soapenc:root=\"0\">" + Item("Tok-1", "True") + "</multiRef>"),
         token, "valid"},
        {"refresh", kPacsPath, Envelope(""),
         [](CPacsSecuritySvc& p, CPacsConfigurationSvc&, CSecuritySvc&) {
             // An empty body is enough for success, as nothing in the answer is read for it. The
             // false result is covered where the server's certificate is refused.
             return std::string(p.RefreshToken(L"tok", L"h", L"i") ? "refreshed" : "refused");
         },
         "refreshed"},
        {"challenge", kPacsPath, Response("requestChallenge", "<requestChallengeReturn>c2lnbg==</requestChallengeReturn>"),
         [](CPacsSecuritySvc& p, CPacsConfigurationSvc&, CSecuritySvc&) { return "challenge=" + p.RequestChallenge().ToUtf8(); },
         "challenge=c2lnbg=="},

        {"timeouts", kConfigPath,
         configAnswer("getTimeoutValues", Item("SmartCardPollingInterval", "5") + Item("SmartCardWaitTime", "soon") +
                                              Item("HeartBeatInterval", "2") + Item("SessionTimeWarningPeriod", "3") +
                                              Item("idletimewarningperiod", " 4") + Item("Other", "9")),
         timeouts, "ok 5000/0/120000/180000/240000 I:-1:Unspecified item in webservice response (ignored)"},
        {"no timeouts", kConfigPath, configAnswer("getTimeoutValues", ""), timeouts, "ok 11/12/13/14/15"},
        {"timeout without key", kConfigPath,
         configAnswer("getTimeoutValues", Item("HeartBeatInterval", "1") + "<item><value>3</value></item>" +
                                              Item("SmartCardWaitTime", "7")),
         timeouts, "failed 11/12/60000/14/15"},
        {"messages", kConfigPath,
         configAnswer("getConfiguredMessages", Item("sessiontimeoutwarning", "Session ends in") +
                                                   Item("IdleTimeoutWarning", "Idle ends in") +
                                                   Item("SUCCESS_USER_LOGGED_IN", "Welcome back") +
                                                   Item("SessionTimeoutMessage", "Gone") + Item("Other", "x")),
         messages, "ok Session ends in %1 %2|sm|Idle ends in %1 %2|im|Welcome back"},
        {"message without value", kConfigPath,
         configAnswer("getConfiguredMessages", Item("IdleTimeoutWarning", "Idle") + "<item><key>x</key></item>" +
                                                   Item("SUCCESS_USER_LOGGED_IN", "Welcome")),
         messages, "failed sw|sm|Idle %1 %2|im|li"},
        {"domain", kConfigPath,
         Response("getSiteConfigurations", Item("Site", "A") + Item("NHSDomainName", "nhs.test"), kConfigNs), domain,
         "domain=nhs.test"},
        {"no domain", kConfigPath, Response("getSiteConfigurations", Item("Site", "A"), kConfigNs), domain,
         "domain="},
        {"domain without value", kConfigPath,
         Response("getSiteConfigurations", "<item><key>NHSDomainName</key></item>", kConfigNs), domain, "domain="},

        {"last log-on", kSecurityPath, Envelope(Item("user", "anna") + Item("last_login_dt", "2024-05-01 08:00")),
         logon, "last=2024-05-01 08:00 I:20817:Succesful SSO web service logon for user: anna"},
        {"no last log-on", kSecurityPath, Envelope(""), logon,
         "last= I:20817:Succesful SSO web service logon for user: anna"},
    };
    // Both texts grow by one line per row and are compared once, after the loop.
    std::string got, expected;
    for (const SRow& row : rows) {
        // Replaces the script of the row before, so an answer left over from it cannot serve this
        // row.
        Serve({{row.path, Reply(200, row.answer)}});
        // New clients for every row keep anything a client may remember from one answer out of the
        // next row.
        ref_ptr<CPacsSecuritySvc> pacs(new CPacsSecuritySvc(Base()));
        ref_ptr<CPacsConfigurationSvc> config(new CPacsConfigurationSvc(Base()));
        ref_ptr<CSecuritySvc> security(new CSecuritySvc(Base()));
        ASSERT_TRUE(pacs->Init(10000) && config->Init(10000) && security->Init(10000));
        // Drops the lines that construction and Init may have written, so that the row shows those
        // of its call alone.
        NewLines();
        std::string result = row.call(*pacs, *config, *security);
        const std::string lines = NewLines();
        // The separating space is added only with lines, so that rows without log output need no
        // trailing space in their expectation.
        if (!lines.empty()) result += " " + lines;
        got += std::string(row.what) + ": " + result + "\n";
        expected += std::string(row.what) + ": " + row.expected + "\n";
    }
    EXPECT_EQ(got, expected);
}

// The multiRef form of an answer, resolved as the clients resolve it, is the
// answer's inline form as xmllint writes both canonically.
TEST_F(SecurityServices, MultiRefsResolveToTheInlineForm) {
    // Calls the resolving step directly on a document, without a request, which allows the whole
    // resolved XML to be compared instead of the few values that a client reads from it.
    IXMLDOMDocument2Ptr response = NGXml::CreateDocumentX(CString(), false, true, true);
    CGSoapServer::AddSoapNamespacesX(response);
    ASSERT_TRUE(response->loadXML(CString::FromUtf8(NTest::ReadFile(LV_GATEKEEP_TEST_DIR "/data/spine_multiref.xml"))));
    // Needed only as an argument of ResolveReferencesX. Nothing is requested through it, and names
    // under .invalid are reserved so as not to resolve.
    CGSoapServer soap(L"https://unused.invalid/", false, CString());
    NSoapCall::ResolveReferencesX(soap, response);
    NTest::WriteFile(m_dir / "resolved.xml", response->get_xml().ToUtf8());
    // Dropping the blank text nodes makes indentation irrelevant, and the canonical form settles
    // attribute order, quoting and the writing of empty elements. What remains different is a
    // difference in content. The status checked is that of the last command in the pipe.
    auto canonical = [](const std::string& path) {
        std::string out;
        EXPECT_EQ(NTest::Run("xmllint --noblanks '" + path + "' | xmllint --c14n -", &out), 0) << path;
        return out;
    };
    const std::string inline_ = canonical(LV_GATEKEEP_TEST_DIR "/data/spine_inline.xml");
    // Guards the comparison below: two empty outputs would be equal too, so the inline form must
    // be shown to hold real content first.
    EXPECT_NE(inline_.find("<maxIdleTime"), std::string::npos);
    EXPECT_EQ(canonical(m_dir / "resolved.xml"), inline_);

    // A reference to itself cannot be resolved: the client's failure.
    Serve({{kPacsPath, Reply(200, Envelope("<ns1:authenticateSpineResponse xmlns:ns1=\"" + kPacsNs +
                                           "\"><authenticateSpineReturn href=\"#a\"/></ns1:authenticateSpineResponse>"
                                           "<multiRef id=\"a\"><statusCode>SUCCESS</statusCode><self href=\"#a\"/>"
                                           "</multiRef>"))}});
    ref_ptr<CPacsSecuritySvc> pacs(new CPacsSecuritySvc(Base()));
    ASSERT_TRUE(pacs->Init(10000));
    // The multiRef holds the status SUCCESS, yet the call must fail, because an answer whose
    // references cannot be resolved is not to be read in part. Without a stop for such a circle,
    // replacing "#a" by its content would bring up "#a" again without end.
    EXPECT_EQ(pacs->AuthenticateSpine(L"t", L"h", L"i", nullptr, nullptr), AuthFailed);
    EXPECT_NE(NewLines().find("E:-1:Spine authentication failed ("), std::string::npos);
}

// Checks for each kind of failure that the result is the failure value, the records stay as they
// were and the log names both the operation and the cause. The same clients serve all cases, so a
// failure must not spoil the next call.
TEST_F(SecurityServices, FaultsAndTransportFailuresAreLogged) {
    ref_ptr<CPacsSecuritySvc> pacs(new CPacsSecuritySvc(Base()));
    ref_ptr<CPacsConfigurationSvc> config(new CPacsConfigurationSvc(Base()));
    ASSERT_TRUE(pacs->Init(10000) && config->Init(10000));
    // Served with status 200 and with 500 below, and the same log line is expected for both: a
    // fault is recognised by the body of the answer, whatever the status says.
    const std::string fault = Fault("java.lang.IllegalStateException: no session");
    struct SCase {
        std::string reply;
        std::string line; // what the error line holds
    } const cases[] = {
        {Reply(200, fault), "E:-1:Spine authentication failed (code: soapenv:Server.userException fault: "
                            "java.lang.IllegalStateException: no session)"},
        {Reply(500, fault), "E:-1:Spine authentication failed (code: soapenv:Server.userException fault: "
                            "java.lang.IllegalStateException: no session)"},
        {Reply(404, "no such service"), "SOAP request failed: 404)"},
        {Reply(500, Envelope("<soapenv:Fault><faultcode>c</faultcode></soapenv:Fault>")),
         "SOAP response contains a fault without faultstring)"},
        {Reply(200, "<html>not soap"), "SOAP response is invalid XML: "},
        {Reply(200, "<a/>"), "SOAP response does not contain a body)"},
    };
    // The cases run from a proper fault over a bare HTTP error to answers that are no XML or no
    // SOAP. A fault lacking its faultstring has a message of its own, since there is no text to
    // report.
    for (const SCase& c : cases) {
        Serve({{kPacsPath, c.reply}});
        NewLines();
        SRecords r;
        EXPECT_EQ(pacs->AuthenticateSpine(L"t", L"h", L"i", &r.user, &r.session), AuthFailed);
        EXPECT_EQ(r.Text(), "user=old/oldk/oldpw priv=P0 urps= session=1/2");
        const std::string lines = NewLines();
        // The beginning of the line is the same for all cases and names the operation; the check
        // after it looks for the cause. Printing the lines on failure shows which case it was.
        EXPECT_NE(lines.find("E:-1:Spine authentication failed ("), std::string::npos) << lines;
        EXPECT_NE(lines.find(c.line), std::string::npos) << lines;
    }
    // The configuration service names the request that failed.
    Serve({{kConfigPath, Reply(404, "")}});
    // The failure shows in the result only as an empty domain, which an answer without the domain
    // gives as well. The log line is what distinguishes the two.
    EXPECT_TRUE(config->GetNHSDomain().IsEmpty());
    EXPECT_NE(NewLines().find("E:-1:The GetSiteConfig request failed ("), std::string::npos);
    Serve({{kConfigPath, Reply(500, fault)}});
    ConfigurationInfo values;
    EXPECT_FALSE(config->GetTimeoutValues(&values));
    EXPECT_NE(NewLines().find("E:-1:Obtaining the timeout values failed (code: soapenv:Server.userException"),
              std::string::npos);

    // A host that does not resolve.
    ref_ptr<CPacsSecuritySvc> lost(new CPacsSecuritySvc(L"https://no-such-host.invalid"));
    // Init succeeds although the host does not exist, so a wrong address comes to light with the
    // first operation and not here.
    ASSERT_TRUE(lost->Init(10000));
    EXPECT_EQ(lost->GetAuthenticationType(), AuthTypeNone);
    const std::string lines = NewLines();
    // Two checks, because the text between them is left open: the line must start with the failed
    // operation and must contain the full address of the service, made of the base and the
    // service's path.
    EXPECT_NE(lines.find("E:-1:Obtaining the authentication type failed ("), std::string::npos) << lines;
    EXPECT_NE(lines.find("Unable to connect to soap server https://no-such-host.invalid/axis/services/"
                         "PacsSecuritySvc: did you run ProxyCfg?)"),
              std::string::npos)
        << lines;
}

// Each fault is sent through two layers: LoginX and ChangePwX, which throw an exception with a
// kind, and Authenticate and ChangePassword, which turn it into a result code. Kind, code and log
// line have to agree with the table for both.
TEST_F(SecurityServices, SecurityServiceFaultsBecomeTheirKinds) {
    ref_ptr<CSecuritySvc> security(new CSecuritySvc(Base()));
    ASSERT_TRUE(security->Init(10000));
    struct SCase {
        const char* fault;
        // What GetKind returns. Kind 10 collects the faults that the operation does not know.
        int kind;
        // The codes of the two operations overlap without meaning the same: 2 is an inactive
        // account for Authenticate but too short a password for ChangePassword.
        int result; // Authenticate's, or ChangePassword's
        // The one line that the fault causes. It is expected from the throwing and from the
        // result-returning call alike.
        std::string line;
    };
    // Kinds 1 to 4 have results of their own, while a denied access and an unknown fault share -1,
    // so the log line or the kind is needed to tell these two apart. The Ldap names map to the
    // same kinds as the plain ones.
    const SCase logon[] = {
        {"InvalidLoginException", 0, -1, "I:20457:Access denied for user anna"},
        {"LdapInvalidLoginException", 0, -1, "I:20457:Access denied for user anna"},
        {"PasswordExpiredException", 1, 1, "I:20458:Password expired for user anna"},
        {"LdapPasswordExpiredException", 1, 1, "I:20458:Password expired for user anna"},
        {"InactiveUserException", 2, 2, "I:20459:Account for user anna is inactivated"},
        {"AccountTemporarilyDisabledException", 3, 3, "I:20460:Account for user anna is temporarily disabled"},
        {"EmergencyAccountExpiredException", 4, 4, "I:20461:Account for user anna has expired"},
        // Only the exact name counts.
        {"invalidloginexception", 10, -1, "E:20330:soap fault not comprehended: invalidloginexception"},
        {"a.b.InvalidLoginException", 10, -1, "E:20330:soap fault not comprehended: a.b.InvalidLoginException"},
    };
    // The operation decides which faults are known: PasswordExpiredException is kind 1 at a log-on
    // but here the unknown kind 10. Kinds 6, 7 and 8 give the results 2, 3 and 4; the others give
    // -1.
    const SCase change[] = {
        {"InvalidLoginException", 0, -1, "I:20462:Could not change password for user anna: Access denied"},
        {"PasswordValidationException", 5, -1,
         "I:20463:Could not change password for user anna: New password does not meet the required criteria for "
         "passwords"},
        {"ShortLengthPasswordValidationException", 6, 2,
         "I:20464:Could not change password for user anna: Password does not meet the minimum lenght requirement"},
        {"DefaultPasswordDictionaryException", 7, 3,
         "I:20465:Could not change password for user anna: Password is part of a dictionary of unallowed passwords"},
        {"PasswordHistoryException", 8, 4,
         "I:20466:Could not change password for user anna: Password is the same as previous n passwords"},
        {"LdapDisableChangePasswordException", 9, -1, "I:20937:Could not change password for LDAP user anna"},
        {"PasswordExpiredException", 10, -1, "E:20467:soap fault not comprehended: PasswordExpiredException"},
    };
    // Runs both tables with either status, since a fault must be recognised even when it arrives
    // as a successful HTTP answer.
    for (const int status : {500, 200}) {
        for (const SCase& c : logon) {
            Serve({{kSecurityPath, Reply(status, Fault(c.fault))}});
            NewLines();
            // Stays at -1 if nothing is thrown. No row expects -1, so a missing exception fails
            // the comparison below.
            int kind = -1;
            try {
                security->LoginX(L"anna", kPassword, CString(), CString());
            } catch (const CAccessControllerException& e) {
                kind = e.GetKind();
            }
            EXPECT_EQ(kind, c.kind) << c.fault;
            // The same reply is still being served, so this second call meets the same fault. It
            // must return the code and let no exception out.
            EXPECT_EQ(security->Authenticate(L"anna", kPassword), c.result) << c.fault;
            // Exactly two lines, one from each call. An additional line, such as one from the
            // layer that catches the exception, would make this fail.
            EXPECT_EQ(NewLines(), c.line + " | " + c.line) << c.fault;
        }
        for (const SCase& c : change) {
            Serve({{kSecurityPath, Reply(status, Fault(c.fault))}});
            NewLines();
            int kind = -1;
            try {
                // Follows the same scheme as the log-on loop, with the user name and both
                // passwords passed to the throwing form first.
                security->ChangePwX(L"anna", kPassword, L"new-pw");
            } catch (const CAccessControllerException& e) {
                kind = e.GetKind();
            }
            EXPECT_EQ(kind, c.kind) << c.fault;
            EXPECT_EQ(security->ChangePassword(L"anna", kPassword, L"new-pw"), c.result) << c.fault;
            EXPECT_EQ(NewLines(), c.line + " | " + c.line) << c.fault;
        }
    }
    // Transport failures are kind 10 too.
    Serve({{kSecurityPath, Reply(404, "")}});
    // A failure without a fault has log ids of its own, 20816 and 20818, and not the 20330 and
    // 20467 of an unknown fault.
    EXPECT_EQ(security->Authenticate(L"anna", kPassword), AuthFailed);
    EXPECT_EQ(security->ChangePassword(L"anna", kPassword, L"new-pw"), PasswordChangeFailed);
    const std::string lines = NewLines();
    // Cuts out the first line in full, which shows that the log-on's message carries no further
    // detail. The line for the password change goes on with the cause, so it is only searched for.
    EXPECT_EQ(lines.substr(0, lines.find(" | ")), "E:20816:Login failed");
    EXPECT_NE(lines.find(" | E:20818:ChangePw on SSO failed: "), std::string::npos) << lines;
    EXPECT_NE(lines.find("SOAP request failed: 404"), std::string::npos) << lines;
    // Searches the whole log since SetUp, and thereby the lines of all the fault cases above too,
    // not just those of the last calls.
    EXPECT_EQ(Log().Text().find(CString(kPassword).ToUtf8()), std::string::npos);
}

// Certificates are checked for every client, whatever "SoapInsecureHost"
// says: a server with another CA's certificate, or reached by a name its
// certificate does not carry, is sent nothing.
TEST_F(SecurityServices, RefusedCertificatesSendNothing) {
    // The same key in which PrepareSecurityStandin stored the CA file. It is kept open, as each
    // case below changes values in it.
    CGKey library;
    ASSERT_TRUE(library.OpenVestral(CString(), true));
    library.SetTagCString(L"SoapInsecureHost", L"127.0.0.1");
    Serve({{kPacsPath, Reply(200, Envelope(""))},
           {kConfigPath, Reply(200, Envelope(""))},
           {kSecurityPath, Reply(200, Envelope(""))}});
    // The colon and the port number, taken from the last colon on, so that the second case can
    // reach the same server under another name.
    const std::string port = Web().Base().substr(Web().Base().rfind(':'));
    struct SCase {
        const char* what;
        // The CA file the clients are to trust. The first case gives one that did not sign the
        // server's certificate; the second gives the right one, so that the name alone is at
        // fault.
        std::string ca;
        std::string base;
    } const cases[] = {
        {"another CA", NTest::WebCerts().other, Web().Base()},
        {"another name", NTest::WebCerts().ca, "https://localhost" + port},
    };
    for (const SCase& c : cases) {
        // Written before the clients of this case are created, so that they start with these
        // settings.
        library.SetTagCString(L"SoapCAFile", CString::FromUtf8(c.ca));
        library.SetTagCString(L"SoapInsecureHost", CString::FromUtf8(c.base.substr(8, c.base.rfind(':') - 8)));
        const CString base = CString::FromUtf8(c.base);
        ref_ptr<CPacsSecuritySvc> pacs(new CPacsSecuritySvc(base));
        ref_ptr<CPacsConfigurationSvc> config(new CPacsConfigurationSvc(base));
        ref_ptr<CSecuritySvc> security(new CSecuritySvc(base));
        ASSERT_TRUE(pacs->Init(10000) && config->Init(10000) && security->Init(10000));
        NewLines();
        SRecords r;
        // One operation after another, as each has its own way of reporting failure: a type or
        // code for failed, false, or an empty text. None of them lets an exception out.
        EXPECT_EQ(pacs->GetAuthenticationType(), AuthTypeNone) << c.what;
        EXPECT_EQ(pacs->AuthenticateSpine(L"tok", L"h", L"i", &r.user, &r.session), AuthFailed) << c.what;
        EXPECT_FALSE(pacs->CheckTokenStatus(true, L"tok", L"h", L"i")) << c.what;
        EXPECT_FALSE(pacs->RefreshToken(L"tok", L"h", L"i")) << c.what;
        EXPECT_TRUE(config->GetNHSDomain().IsEmpty()) << c.what;
        EXPECT_EQ(security->Authenticate(L"anna", kPassword), AuthFailed) << c.what;
        EXPECT_EQ(security->ChangePassword(L"anna", kPassword, L"x"), PasswordChangeFailed) << c.what;
        const std::string lines = NewLines();
        // The first line is checked at length, with the exception's class and the full address, to
        // show that the failure came from the request itself and not from reading an answer.
        EXPECT_NE(lines.find("E:-1:Obtaining the authentication type failed (class CGSoapServerException: Failed to "
                             "do a request on the soap server " +
                             c.base + kPacsPath + ": "),
                  std::string::npos)
            << lines;
        EXPECT_NE(lines.find("E:-1:The GetSiteConfig request failed ("), std::string::npos) << lines;
        EXPECT_NE(lines.find("E:20816:Login failed"), std::string::npos) << lines;
        EXPECT_NE(lines.find("E:20818:ChangePw on SSO failed: "), std::string::npos) << lines;
        EXPECT_EQ(r.Text(), "user=old/oldk/oldpw priv=P0 urps= session=1/2");
    }
    // Covers both cases at once, as nothing clears the requests in between. The refusal must come
    // before the HTTP request is sent, for otherwise tokens and passwords would already have
    // reached the server.
    EXPECT_TRUE(Web().Requests().empty()) << Web().RequestLog();
}

} // namespace
