#include "gatekeep/spineaccesscontroller.h"

#include "archlink/settings/pacsregkey.h"
#include "authority/audittrail.h"
#include "basecraft/eventlog.h"
#include "gatekeep/services/pacsconfigurationsvc.h"
#include "gatekeep/services/pacssecuritysvc.h"
#include "gatekeep/services/securitynamespaces.h"
#include "gatekeep/services/soapcall.h"
#include "gatekeep/spineidentity.h"
#include "gatekeep/spinesessionobserver.h"
#include "gatekeep/spinetimers.h"

#include <vector>

ISpineSessionObserver::~ISpineSessionObserver() = default;
ISpineTimers::~ISpineTimers() = default;

namespace {

// The texts of the document at the paths (prefix "authenticationschema");
// empty for a missing node.
CString Text(IXMLDOMDocument* document, const wchar_t* path) {
    IXMLDOMNodePtr node = document->selectSingleNode(path);
    return node ? node->get_text() : CString();
}

} // namespace

CSpineAccessController::CSpineAccessController(ref_ptr<CPacsSecuritySvc> securityService,
                                               ref_ptr<CPacsConfigurationSvc> configurationService,
                                               ISpineSessionObserver* observer, std::unique_ptr<ISpineTimers> timers)
    : m_timers(std::move(timers)), m_securityService(std::move(securityService)),
      m_configurationService(std::move(configurationService)), m_sessionObserver(observer) {
    InitiateIdentityAgentApi();
}

CSpineAccessController::~CSpineAccessController() {
    TerminateIdentityAgentApi();
    TerminateTimers();
}

void CSpineAccessController::LogOff() { TerminateTimers(); }

std::unique_ptr<IPrincipal> CSpineAccessController::LogOn(IXMLDOMDocumentPtr credentials) {
    IXMLDOMDocument2Ptr document(credentials);
    if (!document) return nullptr;
    NSoapCall::AppendSelectionNamespaces(
        document, NSoapCall::Declaration(L"authenticationschema", NSecurityNamespaces::Read().authenticationSchema));
    if (!document->selectSingleNode(L"//authenticationschema:authentication[@method='SPINE']")) return nullptr;
    const CString token = Text(document, L"//authenticationschema:credentials/authenticationschema:token");
    const CString challenge = Text(document, L"//authenticationschema:credentials/authenticationschema:challenge");
    const CString hostName = Text(document, L"//authenticationschema:client/authenticationschema:hostname");
    const CString ipAddress = Text(document, L"//authenticationschema:client/authenticationschema:ipaddress");
    const bool fallbackAllowed = CPacsRegKey().IsSpineFallbackAuthenticationEnabled() && !challenge.IsEmpty();

    UserInfo user;
    SessionInfo session;
    EAuthenticationResult result;
    CString credential;
    // The session is a fall-back one when the challenge authenticated it:
    // a token that was there too is kept alive and polled for.
    bool fallback = false;
    if (!token.IsEmpty()) {
        result = m_securityService->AuthenticateSpine(token, hostName, ipAddress, &user, &session);
        credential = token;
    } else if (fallbackAllowed) {
        fallback = true;
        result = m_securityService->AuthenticateSpineFallback(challenge, hostName, ipAddress, &user, &session);
        credential = challenge;
    } else {
        return nullptr;
    }
    // The timers run for a session that has its principal: a mapping that
    // fails leaves none.
    if (result == AuthSuccess || result == AuthUserLoggedIn || result == AuthUrpChanged) {
        std::unique_ptr<IPrincipal> principal = BuildPrincipal(credential, user, CString());
        if (principal) StartTimers(session, fallback);
        return principal;
    }
    if (result != AuthSelectRole) return nullptr;
    const CString profile = Text(document, L"//authenticationschema:credentials/authenticationschema:urpid");
    if (!profile.IsEmpty()) {
        const CString userId = user.userId;
        if (m_securityService->AssignUserRoleProfile(userId, profile, hostName, ipAddress, &user, &session) ==
            UrpAssigned) {
            std::unique_ptr<IPrincipal> principal = BuildPrincipal(credential, user, profile);
            if (!principal) return nullptr;
            StartTimers(session, fallback);
            CAuditTrail::Instance()->Write(CAuditTrailMessage(
                AUDIT_ROLE_ASSIGNMENT, userId, principal->GetIdentity()->GetInfo(), L"User role assignment"));
            return principal;
        }
        CAuditTrail::Instance()->Write(
            CAuditTrailMessage(AUDIT_ROLE_ASSIGNMENT_FAILURE, userId, L"Unknown", L"User role assignment failure"));
    }
    // A profile is still to be chosen: the session has no timers yet.
    return BuildPrincipal(credential, user, CString());
}

std::unique_ptr<IPrincipal> CSpineAccessController::BuildPrincipal(const CString& credential, const UserInfo& user,
                                                                   const CString& preferredProfile) {
    RG<CString> roles;
    if (!MapPrivilegesToPermissionsAndRoles(&user, &roles)) return nullptr;
    auto* identity = new CSpineIdentity(L"Local user", user.userId, credential, user.kelvUsername, user.password);
    identity->SetUserRoleProfiles(user.userRoleProfiles, preferredProfile);
    return std::make_unique<CSpinePrincipal>(identity, roles.Vector());
}

void CSpineAccessController::StartTimers(const SessionInfo& session, bool fallback) {
    ConfigurationInfo values;
    {
        CPacsRegKey settings;
        values.smartCardPollingIntervalMs = settings.GetSpineSmartcardPollingInterval();
        values.heartbeatIntervalMs = settings.GetSpineHeartbeatInterval();
        values.sessionTimeoutWarningPeriodMs = settings.GetSpineSessionTimeoutWarningPeriod();
        values.idleTimeoutWarningPeriodMs = settings.GetSpineIdleTimeoutWarningPeriod();
    }
    if (!m_configurationService->GetTimeoutValues(&values))
        NGEventLog::LogIf(NGEventLog::Information, -1,
                          NGEventLog::CMessage(L"Configured values taken from the registry"));
    InitiateTimers(values.heartbeatIntervalMs, session.sessionTimeout, values.sessionTimeoutWarningPeriodMs,
                   session.idleTimeout, values.idleTimeoutWarningPeriodMs, values.smartCardPollingIntervalMs, fallback);
}

void CSpineAccessController::InitiateTimers(long heartbeat, long sessionTimeout, long sessionWarning, long idleTimeout,
                                            long idleWarning, long pollingInterval, bool fallback) {
    TerminateTimers();
    if (!m_timers) return;
    SSpineSessionTimes times;
    times.heartbeatInterval = heartbeat;
    times.sessionTimeout = sessionTimeout;
    times.sessionWarningPeriod = sessionWarning;
    times.idleTimeout = idleTimeout;
    times.idleWarningPeriod = idleWarning;
    // A fall-back session has no token to keep alive or to poll for.
    m_timers->StartSessionTimer(this, times, !fallback);
    if (!fallback && pollingInterval >= 1) m_timers->StartTokenTimer(this, pollingInterval);
}

void CSpineAccessController::TerminateTimers() {
    if (m_timers) m_timers->Terminate();
}

void CSpineAccessController::SuspendTimers() {
    if (m_timers) m_timers->Suspend();
}

void CSpineAccessController::ResumeTimers() {
    if (m_timers) m_timers->Resume();
}
