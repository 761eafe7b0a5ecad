/*
 * Chooses how users are logged on and keeps the chosen access controller until the next log-on.
 * LogOn() creates the three service clients anew, asks the PACS for its authentication type,
 * builds the matching controller and lets it produce the principal. LogOff() and GetNhsIds() then
 * work on that same controller, the latter only if it is a CSpineSession.
 */
#include "gatekeep/pacsauthority.h"

#include "archlink/session/kelvisession.h"
#include "archlink/settings/pacsconfigmgr.h"
#include "authority/audittrail.h"
#include "authority/patientauthorityandid.h"
#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "basecraft/lockswait.h"
#include "gatekeep/authmessages.h"
#include "gatekeep/localaccesscontroller.h"
#include "gatekeep/quormaudittraillistener.h"
#include "gatekeep/services/pacsconfigurationsvc.h"
#include "gatekeep/services/pacssecuritysvc.h"
#include "gatekeep/services/securitysvc.h"
#include "gatekeep/spinesession.h"
#include "platform/syncobjects.h"

#include <sstream>

namespace {

using NGEventLog::CMessage;
using NGEventLog::LogIf;

void Info(const wchar_t* text) { LogIf(NGEventLog::Information, -1, CMessage(text)); }

} // namespace

CPacsAuthority::CPacsAuthority() = default;

// The controller goes first because it works with the services released after it.
CPacsAuthority::~CPacsAuthority() {
    m_accessController.reset();
    m_configurationService = nullptr;
    m_pacsSecurityService = nullptr;
    m_securityService = nullptr;
}

void CPacsAuthority::Init() {
    // Read again at each log-on, so a changed host name takes effect without a restart.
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
    // The event lives on this stack frame while the posted message holds its address, so the wait
    // has no time-out: returning early would leave the message with a dangling pointer.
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
        // Clears the listener that an earlier Spine log-on may have set; each branch sets the
        // listener anew.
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
        // Set before the session exists, so that audit records written during its log-on already
        // reach the listener.
        CAuditTrail::Instance()->SetListener(new CQuormAuditTrailListener);
        m_accessController = std::make_unique<CSpineSession>(m_pacsSecurityService, m_configurationService);
        m_inSpineEnvironment = m_accessController != nullptr;
        Info(L"SPINE based access control is set up.");
        break;
    // An unknown type does not stop the log-on: it is handled as AuthTypeKelv, with a warning in
    // the log.
    default:
        CAuditTrail::Instance()->SetListener(nullptr);
        m_accessController = std::make_unique<CLocalAccessController>(m_securityService, false);
        LogIf(NGEventLog::Warning, -1, CMessage(L"No access control type specified; referting to default."));
        Info(L"Kelv based access control is set up.");
        break;
    }
    // The result may be null when nobody logged on; the controller stays in place even then.
    return m_accessController->LogOn(nullptr);
}

void CPacsAuthority::LogOff() {
    // There is no controller before the first LogOn(). It is kept after a log-off, and the next
    // LogOn() replaces it.
    if (!m_accessController) return;
    m_inSpineEnvironment = false;
    m_accessController->LogOff();
}

// Returns true only when the answer was read in full. Without a Spine session, a Kelvi session or
// an NHS domain it returns false silently, as there is nothing to ask; once the request is under
// way, a failure is logged as a warning too.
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
        // A missing answer and one that ReadNhsIds() refuses are treated alike.
        if (!response || !ReadNhsIds(response, ids, id)) {
            warn(L"the answer lacks an identifier or its authority");
            return false;
        }
        return true;
    } catch (const CGException& e) {
        // The exception is written through its stream operator, so the warning carries its own
        // description.
        std::wostringstream text;
        text << e;
        warn(CString(text.str()));
        return false;
    }
}
