// Test support of GateKeep's tests: the PACS web stand-in of ArchLink's
// tests (python over HTTPS, its certificate from a CA that openssl makes)
// as the middle tier's security services, the "PACS" key's namespaces
// that its answers use, builders of those answers, and the log lines a
// test wrote, one after the other.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/registry.h"
#include "basecraft/userinfo.h"
#include "testsupport/logcapture.h"
#include "web_standin.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace NGateKeepTest {

inline const std::string kPacsPath = "/axis/services/PacsSecuritySvc";
inline const std::string kConfigPath = "/axis/services/SpineConfigurationSvc";
inline const std::string kSecurityPath = "/axis/services/SecuritySvc";

inline const std::string kSoap = "http://schemas.xmlsoap.org/soap/envelope/";
inline const std::string kSoapEnc = "http://schemas.xmlsoap.org/soap/encoding/";
inline const std::string kXsi = "http://www.w3.org/2001/XMLSchema-instance";
inline const std::string kXsd = "http://www.w3.org/2001/XMLSchema";

// The middle tier's namespaces, as the "PACS" key names them for these
// tests; the stand-in's answers use the same.
inline const std::string kPacsNs = "http://pacs.test/security";
inline const std::string kUserNs = "http://pacs.test/security/user";
inline const std::string kPacsAddress = "http://mt.test:8080/axis/services/PacsSecuritySvc";
inline const std::string kPacsResponseAddress = "http://10.0.0.9:8080/axis/services/PacsSecuritySvc";
inline const std::string kConfigNs = "http://pacs.test/configuration";
inline const std::string kConfigAddress = "http://mt.test:8080/axis/services/SpineConfigurationSvc";
inline const std::string kSecurityType =
    "http://127.0.0.1/axis/services/Fenwold.service.SecuritySvc/axis/services/Fenwold.service.SecuritySvc";
inline const std::string kSecurityNs = "http://pacs.test/axis/Fenwold.service.SecuritySvc";
inline const std::string kSchemaNs = "http://pacs.test/authenticationschema.xsd";

inline NTest::CWebStandin& Web() {
    static NTest::CWebStandin* web = new NTest::CWebStandin;
    return *web;
}

inline std::string Envelope(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope xmlns:soapenv=\"" + kSoap + "\" xmlns:xsd=\"" +
           kXsd + "\" xmlns:xsi=\"" + kXsi + "\" xmlns:soapenc=\"" + kSoapEnc + "\"><soapenv:Body>" + body +
           "</soapenv:Body></soapenv:Envelope>";
}

// An answer of an operation of PacsSecuritySvc (or, with ns, another service).
inline std::string Response(const std::string& operation, const std::string& inner, const std::string& ns = kPacsNs) {
    return Envelope("<ns1:" + operation + "Response xmlns:ns1=\"" + ns + "\">" + inner + "</ns1:" + operation +
                    "Response>");
}

// The answer with the multiRef values after the other elements of its body.
inline std::string WithMultiRefs(std::string answer, const std::string& multiRefs) {
    answer.insert(answer.find("</soapenv:Body>"), multiRefs);
    return answer;
}

inline std::string Fault(const std::string& faultString) {
    return Envelope("<soapenv:Fault><faultcode>soapenv:Server.userException</faultcode><faultstring>" + faultString +
                    "</faultstring></soapenv:Fault>");
}

inline std::string Item(const std::string& key, const std::string& value) {
    return "<item><key xsi:type=\"xsd:string\">" + key + "</key><value xsi:type=\"xsd:string\">" + value +
           "</value></item>";
}

// A role profile as the service sends it: texts wrapped in double quotes.
inline std::string Urp(const std::string& id, const std::string& isDefault, const std::string& valid) {
    return "<spineURPInfo><isDefaultURP>" + isDefault + "</isDefaultURP><isValidForPacs>" + valid +
           "</isValidForPacs><urpid>" + id +
           "</urpid><orgnization>\"RX1\"</orgnization><rolecode>\"R8000\"</rolecode>"
           "<roleDesc>\"Clinical Practitioner\"</roleDesc><aowCode><aowCode>\"A1\"</aowCode></aowCode>"
           "<aow><aow>\"Radiology\"</aow></aow><activityCode><activityCode>B0082</activityCode>"
           "<activityCode>B0264</activityCode></activityCode><activities><activities>\"Read\"</activities>"
           "</activities><workGroupCode><workGroupCode>\"W9\"</workGroupCode></workGroupCode>"
           "<workGroup><workGroup>\"Chest\"</workGroup></workGroup></spineURPInfo>";
}

inline const std::string kOneUrp = Urp("\"42\"", "true", "true");
inline const std::string kThreeUrps = Urp("1", "false", "true") + Urp("2", "True", "true") + Urp("3", "false", "false");
inline const std::string kSession = "<sessionTimeRemaining>3600</sessionTimeRemaining><maxIdleTime>20</maxIdleTime>";

// The answer of a smart-card log-on (ret: the return element's name).
inline std::string Spine(const std::string& operation, const std::string& status, const std::string& urps = kOneUrp,
                         const std::string& session = kSession) {
    const std::string ret = operation + "Return";
    return Response(operation, "<" + ret + "><statusCode>" + status +
                                   "</statusCode><userID>555</userID><password>kpw</password>"
                                   "<privileges><privileges>B0082</privileges><privileges>B0264</privileges>"
                                   "</privileges><spineURPInfo>" +
                                   urps + "</spineURPInfo>" + session + "</" + ret + ">");
}

inline CGRegKey PacsKey() {
    CGKey located;
    EXPECT_TRUE(located.OpenVestral(L"PACS", true));
    CGRegKey key;
    EXPECT_TRUE(key.Open(HKEY_LOCAL_MACHINE, located.GetName() + L"\\", KEY_ALL_ACCESS, true));
    return key;
}

inline CString Base() { return CString::FromUtf8(Web().Base()); }

// The replies of one path, or several.
inline void Serve(const std::map<std::string, std::string>& replies) {
    std::string json;
    for (const auto& [path, reply] : replies)
        json += (json.empty() ? "" : ", ") + NTest::Json(path) + ": [" + reply + "]";
    Web().Script("{" + json + "}");
}

// In the test's registry (dir its folder): the stand-in trusted through
// its CA, the namespaces its answers use, an application data folder with
// the style sheet of multiRef answers; no answers and no requests yet.
inline void PrepareSecurityStandin(const std::string& dir) {
    ASSERT_TRUE(Web().IsUp());
    Web().ClearRequests();
    Web().Script("{}");
    const std::string data = dir + "/appdata";
    NTest::Run("mkdir -p '" + data + "' && cp '" LV_SOAP_XSL "' '" + data + "/'");
    NGUserInfo::SetApplicationDataURL(CString::FromUtf8(data));
    CGKey library;
    ASSERT_TRUE(library.OpenVestral(CString(), true));
    library.SetTagCString(L"SoapCAFile", CString::FromUtf8(NTest::WebCerts().ca));
    const std::pair<const wchar_t*, std::string> settings[] = {
        {L"PacsSecuritySvcNamespace", kPacsNs},
        {L"PacsSecuritySvcUserNamespace", kUserNs},
        {L"PacsSecuritySvcAddressNamespace", kPacsAddress},
        {L"PacsSecuritySvcResponseAddressNamespace", kPacsResponseAddress},
        {L"SpineConfigurationSvcNamespace", kConfigNs},
        {L"SpineConfigurationSvcAddressNamespace", kConfigAddress},
        {L"SecuritySvcTypeNamespace", kSecurityType},
        {L"SecuritySvcNamespace", kSecurityNs},
        {L"AuthenticationSchemaNamespace", kSchemaNs},
    };
    CGRegKey pacs = PacsKey();
    for (const auto& [name, value] : settings) ASSERT_TRUE(pacs.SetValue(name, CString::FromUtf8(value)));
    // The configured idle time-out stands in for an answer's missing one.
    ASSERT_TRUE(pacs.SetValue(L"SpineIdleTimeout", static_cast<DWORD>(600000)));
    // The folder is logged where it is first asked for: not in a case.
    NGUserInfo::GetApplicationDataURL();
}

inline void EndSecurityStandin() { NGUserInfo::SetApplicationDataURL(CString()); }

// The process log in a file of the test's, read back line by line.
class CLogLines {
public:
    explicit CLogLines(std::string path) : m_log(std::move(path)) {}
    // The log lines written since the last call, "<kind letter>:<id>:<text>" each.
    std::string NewLines() {
        const std::string text = m_log.Text();
        std::string out;
        for (std::size_t at = m_seen; at < text.size();) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            const auto kind = line.find(": <");
            const auto close = line.find("] ", kind);
            if (kind == std::string::npos || close == std::string::npos) continue;
            const auto colon = line.rfind(':', close);
            out += (out.empty() ? "" : " | ") + line.substr(kind + 3, 1) + ":" +
                   std::to_string(std::stoi(line.substr(colon + 1, close - colon - 1))) + ":" + line.substr(close + 2);
        }
        m_seen = text.size();
        return out;
    }
    const NTest::CLogCapture& Log() const { return m_log; }

private:
    NTest::CLogCapture m_log;
    std::size_t m_seen = 0;
};

} // namespace NGateKeepTest
