#include "gatekeep/pacsauthority.h"

#include "archlink/session/kelvisession.h"
#include "archlink/settings/pacsconfigmgr.h"
#include "authority/audittrail.h"
#include "authority/patientauthorityandid.h"
#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "basecraft/lockswait.h"
#include "basecraft/xmlutil.h"
#include "gatekeep/authmessages.h"
#include "gatekeep/localaccesscontroller.h"
#include "gatekeep/quormaudittraillistener.h"
#include "gatekeep/services/pacsconfigurationsvc.h"
#include "gatekeep/services/pacssecuritysvc.h"
#include "gatekeep/services/securitysvc.h"
#include "gatekeep/services/soapcall.h"
#include "gatekeep/spinesession.h"
#include "platform/syncobjects.h"

#include <sstream>
#include <vector>

namespace {

using NGEventLog::CMessage;
using NGEventLog::LogIf;

constexpr const wchar_t* kDataRequestNamespace = L"x-schema:NexdataSchema.xml";

void Info(const wchar_t* text) { LogIf(NGEventLog::Information, -1, CMessage(text)); }

CString NodeText(IXMLDOMNode* node, const wchar_t* path, bool* missing) {
    IXMLDOMNodePtr found = node->selectSingleNode(path);
    if (!found) {
        *missing = true;
        return CString();
    }
    return found->get_text();
}

} // namespace

CPacsAuthority::CPacsAuthority() = default;

CPacsAuthority::~CPacsAuthority() {
    m_accessController.reset();
    m_configurationService = nullptr;
    m_pacsSecurityService = nullptr;
    m_securityService = nullptr;
}

void CPacsAuthority::Init() {
    const CString baseUrl = L"https://" + CPACSConfigMgr::Instance()->GetMiddleTierHostName();
    m_securityService = new CSecuritySvc(baseUrl);
    m_pacsSecurityService = new CPacsSecuritySvc(baseUrl);
    m_configurationService = new CPacsConfigurationSvc(baseUrl);
    // A client that could not start has logged why; its requests fail.
    m_securityService->Init(CPACSConfigMgr::Instance()->GetWebserviceTimeout());
    m_pacsSecurityService->Init(CPACSConfigMgr::Instance()->GetWebserviceTimeout());
    m_configurationService->Init(CPACSConfigMgr::Instance()->GetWebserviceTimeout());
}

void CPacsAuthority::Authenticate() {
    CEvent done(false, false);
    (new CMsgAuthentication(CMsgAuthentication::Authenticate, &done))->Post();
    VestralWaitForSingleObject(done, INFINITE_TICK, false);
}

std::unique_ptr<IPrincipal> CPacsAuthority::LogOn() {
    Init();
    m_inSpineEnvironment = false;
    // The previous controller goes before the next one starts.
    m_accessController.reset();
    switch (m_pacsSecurityService->GetAuthenticationType()) {
    case AuthTypeKelv:
        CAuditTrail::Instance()->SetListener(nullptr);
        m_accessController = std::make_unique<CLocalAccessController>(m_securityService, false);
        Info(L"Kelv based access control is set up.");
        break;
    case AuthTypeLdap:
        CAuditTrail::Instance()->SetListener(nullptr);
        m_accessController = std::make_unique<CLocalAccessController>(m_securityService, true);
        Info(L"LDAP based access control is set up.");
        break;
    case AuthTypeSpine:
        CAuditTrail::Instance()->SetListener(new CQuormAuditTrailListener);
        m_accessController = std::make_unique<CSpineSession>(m_pacsSecurityService, m_configurationService);
        m_inSpineEnvironment = m_accessController != nullptr;
        Info(L"SPINE based access control is set up.");
        break;
    default:
        CAuditTrail::Instance()->SetListener(nullptr);
        m_accessController = std::make_unique<CLocalAccessController>(m_securityService, false);
        LogIf(NGEventLog::Warning, -1, CMessage(L"No access control type specified; referting to default."));
        Info(L"Kelv based access control is set up.");
        break;
    }
    return m_accessController->LogOn(nullptr);
}

void CPacsAuthority::LogOff() {
    if (!m_accessController) return;
    m_inSpineEnvironment = false;
    m_accessController->LogOff();
}

IXMLDOMDocument2Ptr CPacsAuthority::BuildNhsIdsRequestX(const CString& patientId, const CString& domain) {
    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, true, false);
    // The fixed frame; the two values go in through the DOM.
    if (!document->loadXML(L"<?xml version=\"1.0\" encoding=\"utf-8\" ?><nexdatarequest "
                           L"xmlns=\"x-schema:NexdataSchema.xml\"><getnhsids/></nexdatarequest>"))
        return nullptr;
    IXMLDOMNodePtr request = document->get_documentElement()->get_firstChild();
    for (const auto& [name, text] : {std::pair{L"patientid", patientId}, std::pair{L"nhsauthority", domain}}) {
        IXMLDOMNodePtr node = document->createNode(NODE_ELEMENT, name, kDataRequestNamespace);
        node->put_text(text);
        request->appendChild(node);
    }
    return document;
}

bool CPacsAuthority::ReadNhsIds(IXMLDOMDocument2* response, RGQ<CPatientAuthorityAndId>& ids,
                                CPatientAuthorityAndId& nhsId) {
    NSoapCall::AppendSelectionNamespaces(response, NSoapCall::Declaration(L"nexdata", kDataRequestNamespace));
    bool missing = false;
    std::vector<CPatientAuthorityAndId> found;
    IXMLDOMNodeListPtr nodes = response->selectNodes(L"/nexdata:nexdataresponse/nexdata:allpatientids/nexdata:patientid");
    for (long i = 0; nodes && i < nodes->get_length(); ++i) {
        IXMLDOMNodePtr node = nodes->get_item(i);
        CPatientAuthorityAndId id;
        id.m_authority = NodeText(node, L"./nexdata:authority", &missing);
        id.m_identifier = NodeText(node, L"./nexdata:identifier", &missing);
        found.push_back(id);
    }
    CPatientAuthorityAndId nhs;
    IXMLDOMNodePtr number = response->selectSingleNode(L"/nexdata:nexdataresponse/nexdata:nhspatientid");
    if (number && !number->get_text().IsEmpty()) {
        nhs.m_authority = NodeText(response, L"/nexdata:nexdataresponse/nexdata:nhspatientlocalauthority", &missing);
        nhs.m_identifier = number->get_text();
    }
    if (missing) return false;
    for (CPatientAuthorityAndId& id : found) ids.Add(std::make_unique<CPatientAuthorityAndId>(id));
    nhsId = nhs;
    return true;
}

bool CPacsAuthority::GetNhsIds(RGQ<CPatientAuthorityAndId>& ids, CPatientAuthorityAndId& id, CString patientId,
                               CKelviSession* session) {
    auto* spine = dynamic_cast<CSpineSession*>(m_accessController.get());
    if (!spine || !session) return false;
    const CString domain = spine->GetNhsDomain();
    if (domain.IsEmpty()) return false;
    const auto warn = [](const CString& why) {
        LogIf(NGEventLog::Warning, -1, [&] {
            return CMessage(L"Unexpected exception when retrieving PACS domain Ids in Spine mode: %1") << why;
        });
    };
    try {
        IXMLDOMDocument2Ptr request = BuildNhsIdsRequestX(patientId, domain);
        IXMLDOMDocument2Ptr response = session->DoRequest(request->get_xml());
        if (!response || !ReadNhsIds(response, ids, id)) {
            warn(L"the answer lacks an identifier or its authority");
            return false;
        }
        return true;
    } catch (const CGException& e) {
        std::wostringstream text;
        text << e;
        warn(CString(text.str()));
        return false;
    }
}
