// The PACS authority's requests as the PACS receives them: the stand-in
// integration bean of ArchLink's tests (Java, through the real JNI) records
// every request text it is handed, and xmllint reads them back. In the
// smart-card mode the authority's audit listener logs on with the trusted
// account and sends the audit trail's records; the NHS-id request carries
// the patient id and the domain the smart-card log-on was given. Markup in
// any value arrives as the text it was.
#include "archlink/session/kelvisession.h"
#include "archlink/settings/pacsconfigmgr.h"
#include "archlink/settings/pacsregkey.h"
#include "authority/audittrail.h"
#include "authority/patientauthorityandid.h"
#include "gatekeep/pacsauthority.h"
#include "gatekeep/spinesession.h"
#include "security_standin.h"
#include "softhsm_card.h"
#include "standin_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace NGateKeepTest;
using NTest::Reply;

// The request texts the bean was handed whose text holds the mark, in order.
std::vector<std::string> RequestsWith(const std::string& mark) {
    std::vector<std::string> out;
    for (const std::string& call : NTest::StandinCalls("doRequest")) {
        const std::string text = call.substr(call.find(' ') + 1);
        if (text.find(mark) != std::string::npos) out.push_back(text);
    }
    return out;
}

// What xmllint reads at the path (local names) of the request.
std::string Xmllint(const std::string& dir, const std::string& request, const std::string& path) {
    NTest::WriteFile(dir + "/request.xml", request);
    std::string out;
    NTest::Run("xmllint --xpath '" + path + "' '" + dir + "/request.xml' 2>&1", &out);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string Local(const std::string& name) { return "*[local-name()=\"" + name + "\"]"; }

class PacsAuthorityAtThePacs : public NTest::CStandinTest {
protected:
    void SetUp() override {
        CStandinTest::SetUp();
        if (HasFatalFailure()) return;
        PrepareSecurityStandin(m_dir.Path());
        if (HasFatalFailure()) return;
        // The bean's fixtures and the services' style sheet in one application data folder.
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(NTest::StandinAppData()));
        NTest::Run("cp '" LV_SOAP_XSL "' '" + NTest::StandinAppData() + "/'");
        const std::string base = Web().Base();
        NTest::WriteFile(NTest::StandinAppData() + "/serversettings.xml",
                         "<settings><serversettings><defaulthost value=\"" + base.substr(base.find("//") + 2) +
                             "\"/></serversettings></settings>");
        AnswerResponse("logon", "<logonresponse><pacs-db-version><major-version>3</major-version><minor-version>0"
                                "</minor-version></pacs-db-version></logonresponse>");
        AnswerResponse("logoff", "");
        // One capture of the process log: the fixture's gives way to one read line by line.
        m_log.reset();
        m_lines = std::make_unique<CLogLines>(m_dir / "log.txt");
    }
    void TearDown() override {
        CAuditTrail::Instance()->SetListener(nullptr);
        m_lines.reset();
        EndSecurityStandin();
        CStandinTest::TearDown();
    }
    std::unique_ptr<CLogLines> m_lines;
};

TEST_F(PacsAuthorityAtThePacs, AuditRecordsAndTheNhsIdRequestArriveAsText) {
    ASSERT_NE(CPACSConfigMgr::Instance()->GetMiddleTierHostName().Find(L"127.0.0.1"), -1)
        << "the PACS settings are this test's";
    CPacsRegKey trusted;
    ASSERT_TRUE(trusted.SetTrustedUser(L"trusted&<", L"tpw"));

    // The card's token is read, the PACS refuses it: no principal, but the
    // session took the site's NHS domain (given with markup) on the way.
    NTest::CTempDir tickets;
    ::setenv("LV_TICKET_STANDIN", tickets.Path().c_str(), 1);
    CSoftHsmCard card(m_dir / "card");
    ASSERT_EQ(card.Insert("1234"), "");
    ASSERT_TRUE(PacsKey().SetValue(L"SpineTicketLibrary", CString::FromUtf8(LV_TICKET_STANDIN)));
    ASSERT_TRUE(PacsKey().SetValue(L"SpineSigningLibrary", CString::FromUtf8(tickets / "absent.so")));
    const std::string mode = Reply(
        200, Response("getAuthenticationMode", "<getAuthenticationModeReturn>SPINE</getAuthenticationModeReturn>"));
    const std::string site =
        Reply(200, Response("getSiteConfigurations", Item("NHSDomainName", "nhs&lt;&amp;domain"), kConfigNs));
    Serve({{kPacsPath, mode + ", " + Reply(200, Spine("authenticateSpine", "INVALID_TOKEN"))},
           {kConfigPath, Reply(404, "") + ", " + site}});
    CPacsAuthority authority;
    EXPECT_FALSE(authority.LogOn());
    ::unsetenv("LV_TICKET_STANDIN");
    auto* session = dynamic_cast<CSpineSession*>(authority.GetAccessController());
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->GetNhsDomain().ToUtf8(), "nhs<&domain");
    ASSERT_TRUE(authority.InSpineEnvironment());

    // Records of a login and of a study, through the audit trail to the PACS.
    AnswerResponse("UserLogin", "");
    AnswerResponse("UserSession", "");
    CAuditTrail::Instance()->Write(CAuditTrailMessage(AUDIT_AUTHENTICATION, L"A<&'B", L"Reader \"1\"", L"why <not>"));
    CAuditTrailMessage study(AUDIT_STUDY_LOADED, L"A<&'B", L"Reader \"1\"", L"seen <b>");
    study.SetStudyGuid(L"1.2.3");
    CAuditTrail::Instance()->Write(study);
    const std::vector<std::string> records = RequestsWith("rolename");
    ASSERT_EQ(records.size(), 2u) << m_lines->NewLines();
    const std::string root = "/" + Local("nexdatarequest");
    const auto read = [&](const std::string& request) {
        std::string out = Xmllint(m_dir.Path(), request, "local-name(" + root + "/*)");
        for (const char* child : {"username", "rolename", "reason"})
            out += "|" + Xmllint(m_dir.Path(), request, "string(" + root + "/*/" + Local(child) + ")");
        return out + "|" + Xmllint(m_dir.Path(), request, "string(" + root + "/@un)");
    };
    EXPECT_EQ(read(records[0]), "UserLogin|A<&'B|Reader \"1\"|why <not>|trusted&<");
    EXPECT_EQ(read(records[1]), "UserSession|A<&'B|Reader \"1\"|seen <b> GUID: 1.2.3|trusted&<");
    // The trusted account logged on for them, as the bean's parser read it.
    EXPECT_EQ(NTest::StandinCalls("user").size(), 1u);
    EXPECT_NE(NTest::StandinCalls("user")[0].find("trusted&<"), std::string::npos);

    // The patient's identifiers through a session of the PACS.
    AnswerResponse("getnhsids", "<allpatientids><patientid><authority>H1</authority><identifier>P&amp;1</identifier>"
                                "</patientid></allpatientids><nhspatientid>9434765919</nhspatientid>"
                                "<nhspatientlocalauthority>NHS</nhspatientlocalauthority>");
    ref_ptr<CKelvi> client = CKelvi::CreateInstance();
    std::unique_ptr<CKelviSession> pacs = client->LogonToKelv(L"reader", L"pw", false);
    ASSERT_TRUE(pacs);
    RGQ<CPatientAuthorityAndId> ids;
    CPatientAuthorityAndId nhs;
    ASSERT_TRUE(authority.GetNhsIds(ids, nhs, L"A<&'B", pacs.get()));
    ASSERT_EQ(ids.GetSize(), 1);
    EXPECT_EQ(ids[0]->m_authority.ToUtf8() + ":" + ids[0]->m_identifier.ToUtf8(), "H1:P&1");
    EXPECT_EQ(nhs.m_authority.ToUtf8() + ":" + nhs.m_identifier.ToUtf8(), "NHS:9434765919");
    const std::vector<std::string> asked = RequestsWith("getnhsids");
    ASSERT_EQ(asked.size(), 1u);
    const std::string call = root + "/" + Local("getnhsids");
    EXPECT_EQ(Xmllint(m_dir.Path(), asked[0], "string(" + call + "/" + Local("patientid") + ")"), "A<&'B");
    EXPECT_EQ(Xmllint(m_dir.Path(), asked[0], "string(" + call + "/" + Local("nhsauthority") + ")"), "nhs<&domain");
    EXPECT_EQ(Xmllint(m_dir.Path(), asked[0], "count(" + call + "/*)"), "2");

    // An answer missing a patient id's authority fails the call with the warning and adds nothing.
    AnswerResponse("getnhsids", "<allpatientids><patientid><identifier>P2</identifier></patientid></allpatientids>");
    m_lines->NewLines();
    EXPECT_FALSE(authority.GetNhsIds(ids, nhs, L"P2", pacs.get()));
    EXPECT_EQ(ids.GetSize(), 1);
    EXPECT_NE(m_lines->NewLines().find("W:-1:Unexpected exception when retrieving PACS domain Ids in Spine mode"),
              std::string::npos);
    authority.LogOff();
    EXPECT_FALSE(authority.InSpineEnvironment());
}

} // namespace
