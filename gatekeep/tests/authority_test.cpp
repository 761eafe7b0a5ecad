// The PACS authority and its audit listener: the requests they send to the
// PACS read back by xmllint (every value arrives as the text it was), the
// audit record types and their elements, the reading of the NHS-id answer,
// and the controller of each log-on mode the security services' stand-in
// names, replaced by the next log-on together with the audit listener.
#include "archlink/session/kelvisession.h"
#include "archlink/settings/pacsconfigmgr.h"
#include "archlink/settings/pacsregkey.h"
#include "authority/audittrail.h"
#include "authority/authority.h"
#include "authority/patientauthorityandid.h"
#include "basecraft/xmlutil.h"
#include "gatekeep/localaccesscontroller.h"
#include "gatekeep/pacsauthority.h"
#include "gatekeep/quormaudittraillistener.h"
#include "gatekeep/spinesession.h"
#include "registry_fixture.h"
#include "security_standin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace NGateKeepTest;
using NTest::Reply;

// What xmllint reads at the path (local names) of the text written to a file.
std::string Xmllint(const std::string& dir, const CString& xml, const std::string& path) {
    NTest::WriteFile(dir + "/request.xml", xml.ToUtf8());
    std::string out;
    NTest::Run("xmllint --xpath '" + path + "' '" + dir + "/request.xml' 2>&1", &out);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string Local(const std::string& name) { return "*[local-name()=\"" + name + "\"]"; }

class PacsAuthority : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        m_log = std::make_unique<CLogLines>(m_dir / "log.txt");
        m_log->NewLines();
    }
    void TearDown() override {
        CAuditTrail::Instance()->SetListener(nullptr);
        m_log.reset();
        CRegistryTest::TearDown();
    }
    std::unique_ptr<CLogLines> m_log;
};

TEST_F(PacsAuthority, AuditRecordsGoToThePacsAsText) {
    const struct {
        int type;
        const char* guid;
        const char* sent; // element, then the texts xmllint reads
    } cases[] = {
        {0, "", "UserLogin|A<&'B|Reader \"1\"|why <not>"},
        {2, "", "UserLogin|A<&'B|Reader \"1\"|why <not>"},
        {1, "", "UserLoginFailure|A<&'B|Reader \"1\"|why <not>"},
        {3, "", "UserLoginFailure|A<&'B|Reader \"1\"|why <not>"},
        {4, "", "UserSession|A<&'B|Reader \"1\"|why <not>"},
        {5, "1.2.3", "UserSession|A<&'B|Reader \"1\"|why <not> GUID: 1.2.3"},
        {6, "", "UserSession|A<&'B|Reader \"1\"|why <not>"},
        {7, "1.2", "UserSession|A<&'B|Reader \"1\"|why <not> GUID: 1.2"},
        {8, "", "UserSession|A<&'B|Reader \"1\"|why <not>"},
        {9, "", ""},
        {-1, "", ""},
    };
    for (const auto& c : cases) {
        CAuditTrailMessage record(static_cast<EAuditTrailMessageType>(c.type), L"A<&'B", L"Reader \"1\"", L"why <not>");
        record.SetStudyGuid(c.guid);
        IXMLDOMDocument2Ptr request = CQuormAuditTrailListener::BuildRequestX(L"trusted&<", record);
        if (!*c.sent) {
            EXPECT_FALSE(request) << c.type;
            continue;
        }
        ASSERT_TRUE(request) << c.type;
        const CString xml = request->get_xml();
        const std::string root = "/" + Local("nexdatarequest");
        std::string sent = Xmllint(m_dir.Path(), xml, "local-name(" + root + "/*)");
        for (const char* child : {"username", "rolename", "reason"})
            sent += "|" + Xmllint(m_dir.Path(), xml, "string(" + root + "/*/" + Local(child) + ")");
        EXPECT_EQ(sent, c.sent) << c.type;
        EXPECT_EQ(Xmllint(m_dir.Path(), xml, "string(" + root + "/@un)"), "trusted&<");
        EXPECT_EQ(Xmllint(m_dir.Path(), xml, "namespace-uri(" + root + ")"), "x-schema:NexdataSchema.xml");
    }

    // Without the trusted session every record is dropped with its line.
    CQuormAuditTrailListener listener{std::unique_ptr<CKelviSession>()};
    listener.Write(CAuditTrailMessage(AUDIT_AUTHENTICATION, L"u", L"r", L"x"));
    EXPECT_EQ(m_log->NewLines(),
              "E:-1:Failed to write to audit trail, because a locally trusted connection is not established");
}

TEST_F(PacsAuthority, TheNhsIdRequestAndItsAnswer) {
    IXMLDOMDocument2Ptr request = CPacsAuthority::BuildNhsIdsRequestX(L"A<&'B", L"nhs<domain>");
    const CString xml = request->get_xml();
    const std::string call = "/" + Local("nexdatarequest") + "/" + Local("getnhsids");
    EXPECT_EQ(Xmllint(m_dir.Path(), xml, "string(" + call + "/" + Local("patientid") + ")"), "A<&'B");
    EXPECT_EQ(Xmllint(m_dir.Path(), xml, "string(" + call + "/" + Local("nhsauthority") + ")"), "nhs<domain>");
    EXPECT_EQ(Xmllint(m_dir.Path(), xml, "count(" + call + "/*)"), "2");

    const std::string head = "<nexdataresponse xmlns=\"x-schema:NexdataSchema.xml\">";
    const std::string two = "<allpatientids><patientid><authority>H1</authority><identifier>P1</identifier>"
                            "</patientid><patientid><authority>H2</authority><identifier>P2</identifier></patientid>"
                            "</allpatientids>";
    const std::string nhs = "<nhspatientid>9434765919</nhspatientid><nhspatientlocalauthority>NHS</"
                            "nhspatientlocalauthority>";
    const struct {
        const char* what;
        std::string answer;
        const char* read; // result, ids, NHS id
    } cases[] = {
        {"complete", head + two + nhs + "</nexdataresponse>", "true old H1:P1 H2:P2 | NHS:9434765919"},
        {"no patient ids", head + nhs + "</nexdataresponse>", "true old | NHS:9434765919"},
        {"no NHS id", head + two + "</nexdataresponse>", "true old H1:P1 H2:P2 | :"},
        {"empty NHS id", head + two + "<nhspatientid/></nexdataresponse>", "true old H1:P1 H2:P2 | :"},
        {"an id without its authority",
         head + "<allpatientids><patientid><identifier>P1</identifier></patientid></allpatientids>" + nhs +
             "</nexdataresponse>",
         "false old | was:set"},
        {"an NHS id without its authority", head + two + "<nhspatientid>94</nhspatientid></nexdataresponse>",
         "false old | was:set"},
    };
    for (const auto& c : cases) {
        IXMLDOMDocument2Ptr answer = NGXml::CreateDocumentX(CString(), false, true, false);
        ASSERT_TRUE(answer->loadXML(CString::FromUtf8(c.answer))) << c.what;
        RGQ<CPatientAuthorityAndId> ids;
        auto old = std::make_unique<CPatientAuthorityAndId>();
        old->m_authority = L"old";
        ids.Add(std::move(old));
        CPatientAuthorityAndId nhsId;
        nhsId.m_authority = L"was";
        nhsId.m_identifier = L"set";
        const bool read = CPacsAuthority::ReadNhsIds(answer, ids, nhsId);
        std::string out = read ? "true" : "false";
        for (int i = 0; i < ids.GetSize(); ++i)
            out += " " + ids[i]->m_authority.ToUtf8() + (i ? ":" + ids[i]->m_identifier.ToUtf8() : "");
        out += " | " + nhsId.m_authority.ToUtf8() + ":" + nhsId.m_identifier.ToUtf8();
        EXPECT_EQ(out, c.read) << c.what;
    }
}

// No smart-card session: no request, false.
TEST_F(PacsAuthority, NoNhsIdsOutsideASmartCardSession) {
    CPacsAuthority authority;
    RGQ<CPatientAuthorityAndId> ids;
    CPatientAuthorityAndId id;
    EXPECT_FALSE(authority.GetNhsIds(ids, id, L"P1", nullptr));
    EXPECT_FALSE(authority.InSpineEnvironment());
    authority.LogOff();
    EXPECT_EQ(ids.GetSize(), 0);
}

// Each mode the PACS names installs its controller; a second log-on
// replaces the controller and the audit listener.
class PacsAuthorityModes : public PacsAuthority {
protected:
    void SetUp() override {
        PacsAuthority::SetUp();
        PrepareSecurityStandin(m_dir.Path());
        if (HasFatalFailure()) return;
        const std::string base = Web().Base();
        NTest::WriteFile(m_dir / "appdata/serversettings.xml", "<settings><serversettings><defaulthost value=\"" +
                                                                   base.substr(base.find("//") + 2) +
                                                                   "\"/></serversettings></settings>");
        CPacsRegKey settings;
        settings.SetUseDefaultUser(true);
        settings.SetDefaultUser(L"dflt", L"dflt-pw");
    }
    void TearDown() override {
        EndSecurityStandin();
        PacsAuthority::TearDown();
    }
};

TEST_F(PacsAuthorityModes, EachModeInstallsItsController) {
    if (CPACSConfigMgr::Instance()->GetMiddleTierHostName().Find(L"127.0.0.1") < 0)
        GTEST_SKIP() << "the process's PACS settings were read before this test";
    const auto mode = [](const std::string& m) {
        return Reply(200, Response("getAuthenticationMode",
                                   "<getAuthenticationModeReturn>" + m + "</getAuthenticationModeReturn>"));
    };
    const std::string accept = Reply(200, Envelope(""));
    const struct {
        const char* mode;
        const char* controller;
        bool spine;
        const char* log;
    } cases[] = {
        {"Kelv", "local", false, "I:-1:Kelv based access control is set up."},
        {"LDAP", "local", false, "I:-1:LDAP based access control is set up."},
        {"", "local", false,
         "W:-1:No access control type specified; referting to default. | I:-1:Kelv based access control is set up."},
    };
    CPacsAuthority authority;
    for (const auto& c : cases) {
        Serve({{kPacsPath, mode(c.mode)}, {kSecurityPath, accept}});
        m_log->NewLines();
        std::unique_ptr<IPrincipal> principal = authority.LogOn();
        ASSERT_TRUE(principal) << c.mode;
        EXPECT_EQ(principal->GetIdentity()->GetKelvUsername().ToUtf8(), "dflt");
        EXPECT_NE(dynamic_cast<CLocalAccessController*>(authority.GetAccessController()), nullptr) << c.mode;
        EXPECT_EQ(authority.InSpineEnvironment(), c.spine);
        EXPECT_NE(m_log->NewLines().find(c.log), std::string::npos) << c.mode;
    }
}

// The smart-card mode installs the session and the audit listener (which,
// without a trusted PACS account, drops each record with its line); the
// next log-on in another mode replaces both. Without a card, a signing
// library or a window layer the session's log-on gives no principal, and
// the authority stays in the smart-card environment until its log-off.
TEST_F(PacsAuthorityModes, TheSmartCardModeBringsItsSessionAndAuditListener) {
    if (CPACSConfigMgr::Instance()->GetMiddleTierHostName().Find(L"127.0.0.1") < 0)
        GTEST_SKIP() << "the process's PACS settings were read before this test";
    const auto mode = [](const std::string& m) {
        return Reply(200, Response("getAuthenticationMode",
                                   "<getAuthenticationModeReturn>" + m + "</getAuthenticationModeReturn>"));
    };
    const std::string dropped = "locally trusted connection is not established";
    const auto audit = [this, &dropped] {
        CAuditTrail::Instance()->Write(CAuditTrailMessage(AUDIT_SESSION_ENDED, L"u", L"r", L"x"));
        return m_log->NewLines().find(dropped) != std::string::npos;
    };
    CPacsAuthority authority;
    Serve({{kPacsPath, mode("SPINE")}, {kConfigPath, Reply(404, "")}});
    m_log->NewLines();
    EXPECT_FALSE(authority.LogOn());
    EXPECT_NE(dynamic_cast<CSpineSession*>(authority.GetAccessController()), nullptr);
    EXPECT_TRUE(authority.InSpineEnvironment());
    EXPECT_NE(m_log->NewLines().find("I:-1:SPINE based access control is set up."), std::string::npos);
    EXPECT_TRUE(audit()) << "the listener sends the records to the PACS";
    authority.LogOff();
    EXPECT_FALSE(authority.InSpineEnvironment());

    Serve({{kPacsPath, mode("LDAP")}, {kSecurityPath, Reply(200, Envelope(""))}});
    EXPECT_TRUE(authority.LogOn());
    EXPECT_NE(dynamic_cast<CLocalAccessController*>(authority.GetAccessController()), nullptr);
    EXPECT_FALSE(audit()) << "the listener went with the smart-card mode";
}

} // namespace
