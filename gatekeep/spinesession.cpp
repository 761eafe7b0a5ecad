/*
 * Runs a smart-card log-on from the card to the principal, then acts on the notifications that
 * arrive during the session. LogOn puts a token or a signed challenge into a request document, and
 * AuthenticateDocument passes that to the access controller, a second time when the user has to
 * pick a role profile. The token and workstation address gathered at log-on are kept, since the
 * heartbeat sends them to the security service again. Revocation, time-outs and card removal do
 * not log off directly: they post a log-off message.
 */
#include "gatekeep/spinesession.h"

#include "authority/audittrail.h"
#include "basecraft/eventlog.h"
#include "gatekeep/authrequest.h"
#include "gatekeep/dlgspinelogon.h"
#include "gatekeep/dlgspineurpselection.h"
#include "gatekeep/dlgspinewarnings.h"
#include "gatekeep/gatekeepbundle.h"
#include "gatekeep/serviceidentity.h"
#include "gatekeep/services/pacssecuritysvc.h"
#include "gatekeep/services/securitynamespaces.h"
#include "gatekeep/services/soapcall.h"
#include "gatekeep/services/userinfo.h"
#include "gatekeep/spineaccesscontroller.h"
#include "gatekeep/spineidentity.h"
#include "gatekeep/spinesessiontimer.h"
#include "gatekeep/workstationaddress.h"
#include "platform/ui/uitypes.h"
#include "platform/ui/winapp.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

namespace {

using NGEventLog::CMessage;
using NGEventLog::LogIf;

// Message box types: OK and Cancel with the exclamation mark, OK with the
// information mark, Retry and Cancel.
constexpr unsigned int kOkCancelExclamation = 0x31;
constexpr unsigned int kInformation = 0x40;
constexpr unsigned int kRetryCancel = 0x5;

constexpr const wchar_t* kProfileCaption = L"User Role Profile settings";
constexpr const wchar_t* kFailureCaption = L"Spine authentication failure";

enum EDefaultText : unsigned int {
    kSessionWarningText = 26100,
    kSessionMessageText = 26101,
    kIdleWarningText = 26102,
    kIdleMessageText = 26103,
};

void Info(const CString& text) { LogIf(NGEventLog::Information, -1, CMessage(text)); }
void Error(const CString& text) { LogIf(NGEventLog::Error, -1, CMessage(text)); }

CString LoadText(unsigned int id, int slots) { return CUIMsgStr(id, slots); }

// Appends an element of the authentication namespace with the text to the
// node the path finds.
void AddElement(IXMLDOMDocument2Ptr document, const wchar_t* path, const wchar_t* name, const CString& text) {
    IXMLDOMNodePtr parent = document->selectSingleNode(path);
    IXMLDOMNodePtr node = document->createNode(NODE_ELEMENT, name, NSecurityNamespaces::Read().authenticationSchema);
    node->put_text(text);
    parent->appendChild(node);
}

// The prefix in these paths resolves only in a document that has been given the matching selection
// namespace, which LogOn does before its first AddElement.
constexpr const wchar_t* kCredentials = L"/authenticationschema:authentication/authenticationschema:credentials";
constexpr const wchar_t* kClient = L"/authenticationschema:authentication/authenticationschema:client";

void WriteProfileAudit(const CUrp& profile) {
    CAuditTrail::Instance()->Write(
        CAuditTrailMessage(AUDIT_AUTHENTICATION, profile.GetId(), profile.GetRole(), L"Authentication"));
}

void WriteSessionAudit(const wchar_t* reason) {
    CAuditTrail::Instance()->Write(CAuditTrailMessage(AUDIT_SESSION_ENDED, reason, CString()));
}

void PostLogOff(const CString& text) { (new CMsgAuthentication(CMsgAuthentication::LogOff, text))->Post(); }

// Null when the principal's identity is of another class, which the callers treat as a failed
// log-on. The pointer is borrowed and lives only as long as the principal.
const CSpineIdentity* SpineIdentityOf(const IPrincipal& principal) {
    return dynamic_cast<const CSpineIdentity*>(principal.GetIdentity());
}

} // namespace

CSpineSession::CSpineSession(ref_ptr<CPacsSecuritySvc> securityService,
                             ref_ptr<CPacsConfigurationSvc> configurationService, std::unique_ptr<ISpineTimers> timers)
    : m_securityService(std::move(securityService)), m_configurationService(std::move(configurationService)) {
    NGateKeepBundle::Install();
    // Timers passed in take the place of the session's own CSpineThreads. The controller gets this
    // session as its observer and does not own it, so it must not outlive the session.
    m_controller =
        std::make_unique<CSpineAccessController>(m_securityService, m_configurationService, this,
                                                 timers ? std::move(timers) : std::make_unique<CSpineThreads>());
    SetDefaultMessages();
    // Attached last, so that a notification finds the controller and the default texts in place.
    CMsgSession::AttachObserver(this);
}

// Also run at the start of each AuthenticateDocument, so that configured texts of an earlier
// log-on do not linger. The logged-in message has no default and is just emptied.
void CSpineSession::SetDefaultMessages() {
    m_messages.sessionTimeoutWarning = LoadText(kSessionWarningText, 2);
    m_messages.sessionTimeoutMessage = LoadText(kSessionMessageText, 0);
    m_messages.idleTimeoutWarning = LoadText(kIdleWarningText, 2);
    m_messages.idleTimeoutMessage = LoadText(kIdleMessageText, 0);
    m_messages.loggedInMessage.Empty();
}

// Detaching comes first: a notification arriving later could otherwise create a warning dialog
// again. The dialogs go before the controller, and the session warning holds a pointer to this
// session.
CSpineSession::~CSpineSession() {
    CMsgSession::DetachObserver(this);
    m_idleWarning.reset();
    m_sessionWarning.reset();
    // Stops the threads before anything they reach goes.
    m_controller.reset();
}

void CSpineSession::LogOff() { m_controller->LogOff(); }

void CSpineSession::SuspendTimers() { m_controller->SuspendTimers(); }

// Ignores the document it is given and builds a fresh request. A token read leads to
// authentication with that token, a card without one to the signed challenge, and any other answer
// to the dialog that offers configuration only.
std::unique_ptr<IPrincipal> CSpineSession::LogOn(IXMLDOMDocumentPtr) {
    IXMLDOMDocument2Ptr document = NAuthenticationRequest::CreateX();
    NSoapCall::AppendSelectionNamespaces(
        document, NSoapCall::Declaration(L"authenticationschema", NSecurityNamespaces::Read().authenticationSchema));
    // Kept in members, not locals, because OnHeartbeat needs the same name and address for its
    // token checks.
    NWorkstationAddress::Get(&m_hostName, &m_ipAddress);
    // A repeated log-on must not carry over the token or challenge of the one before.
    m_token.Empty();
    m_signedChallenge.Empty();
    const ECredentialRetrievalResult read = m_controller->RetrieveToken(false, &m_token);
    if (read == TokenRetrieved) {
        Info(L"Spine token retrieval from Identity Agent (IA) successful. Spine authentication process started");
        AddElement(document, kCredentials, L"token", m_token);
        AddElement(document, kClient, L"hostname", m_hostName);
        AddElement(document, kClient, L"ipaddress", m_ipAddress);
        return AuthenticateDocument(document);
    }
    // Only this answer opens the fall-back. When the signing fails too, the log-on ends with an
    // empty principal and without the configuration-only dialog.
    if (read == TokenUnavailable) {
        if (m_controller->RetrieveChallenge(&m_signedChallenge) != ChallengeSigned) {
            Info(L"Spine challenge retrieval from CAC failed. Authentication process (re-)started");
            return nullptr;
        }
        Info(L"Spine challenge retrieval from Client Authentication Component (CAC) successful. Spine fallback "
             L"authentication process started");
        AddElement(document, kCredentials, L"challenge", m_signedChallenge);
        AddElement(document, kClient, L"hostname", m_hostName);
        AddElement(document, kClient, L"ipaddress", m_ipAddress);
        return AuthenticateDocument(document);
    }
    // Reached with CredentialRetrievalFailed, such as an uninitialised ticket library, and with
    // TokenChanged, when the card holds another token than the one first read.
    Info(L"Spine token/challenge retrieval from IA/CAC failed. Authentication process (re-)started");
    const std::unique_ptr<CSpineUserCredentials> credentials = CSpineUserCredentials::GetUserCredentials();
    if (!credentials->IsConfigurationOnly()) return nullptr;
    Info(L"Spine authentication process stopped, limited access to configuration only.");
    return ConfigurationOnlyPrincipal();
}

// The mapping is run for its effect on the permission database: with a blank user it clears the
// revocations of an earlier user and applies those for somebody without privileges. The roles it
// collects are dropped, as the service principal is built without them. If the mapping fails, not
// even this limited principal is given.
std::unique_ptr<IPrincipal> CSpineSession::ConfigurationOnlyPrincipal() {
    UserInfo nobody;
    RG<CString> roles;
    if (!CSpineAccessController::MapPrivilegesToPermissionsAndRoles(&nobody, &roles)) return nullptr;
    return std::make_unique<CServicePrincipal>(new CServiceIdentity);
}

// Cancel asks the application to quit. Retry does nothing here; the callers return an empty
// principal in both cases.
void CSpineSession::ShowFailure(const CString& text) {
    if (NUIWndUtils::MessageBoxW(text, CString(kFailureCaption), kRetryCancel) == IDCANCEL) CWinApp::PostQuitMessage(0);
}

// Returns a principal only with a Spine identity and at least one applicable profile. The document
// must already hold the credentials and client elements; it is kept for a possible second log-on.
std::unique_ptr<IPrincipal> CSpineSession::AuthenticateDocument(IXMLDOMDocument2Ptr document) {
    SetDefaultMessages();
    // Configured texts are laid over the defaults set just before. A failure here is only logged
    // and does not stop the log-on.
    if (!m_configurationService->GetConfiguredMessages(&m_messages))
        Info(L"Configured user messages taken from the application resource");
    m_nhsDomain = m_configurationService->GetNHSDomain();

    const CString failure =
        L"Could not establish an authenticated Spine session.\r\nPlease, contact your system administrator.";
    std::unique_ptr<IPrincipal> principal = m_controller->LogOn(IXMLDOMDocumentPtr(document));
    const CSpineIdentity* identity = principal ? SpineIdentityOf(*principal) : nullptr;
    if (!identity) {
        Error(L"Spine authentication failure.");
        ShowFailure(failure);
        return nullptr;
    }
    // Counts applicable profiles, not all that were granted. Three granted with one applicable
    // give 1 and no question; two applicable lead to the selection dialog, even if one is the
    // default and already current.
    const int count = identity->GetUserRoleProfileCount();
    if (count == 1) {
        const CUrp profile = identity->GetCurrentUrp();
        // Forced is tested before default, so a profile that is both still has to be confirmed by
        // the user.
        if (identity->HasForcedUserRoleProfile()) {
            Info(CString(L"Forced User Role Profile (") + profile.GetRole() + L").");
            WriteProfileAudit(profile);
            CString text = m_messages.loggedInMessage;
            // A configured text "You work as ROLE_PLACE_HOLDER" with the role Nurse is shown as
            // "You work as Nurse".
            text.Replace(L"ROLE_PLACE_HOLDER", profile.GetRole());
            if (NUIWndUtils::MessageBoxW(text, CString(kProfileCaption), kOkCancelExclamation) == IDCANCEL) {
                Info(L"Spine authentication cancelled");
                CWinApp::PostQuitMessage(0);
                return nullptr;
            }
        } else if (identity->HasDefaultUserRoleProfile()) {
            // The expected case: logged and audited without a message box. A profile that is
            // neither forced nor default is also shown to the user, who can only acknowledge it.
            Info(CString(L"Default User Role Profile (") + profile.GetRole() + L") automatically selected.");
            WriteProfileAudit(profile);
        } else if (identity->HasUserRoleProfile()) {
            const CString text =
                CString(L"Non-default User Role Profile (") + profile.GetRole() + L") automatically selected.";
            Info(text);
            WriteProfileAudit(profile);
            NUIWndUtils::MessageBoxW(text, CString(kProfileCaption), kInformation);
        }
        return principal;
    }
    // The service did authenticate the user, but none of the profiles can be used, so the
    // principal is dropped and the failure text names the profiles as the cause.
    if (count == 0) {
        Error(L"Spine authentication failure (no valid User Role Profile).");
        ShowFailure(L"Could not establish an authenticated Spine session (invalid User Role Profile(s)).\r\nPlease, "
                    L"contact your system administrator.");
        return nullptr;
    }
    // The dialog gets copies of all the profiles, including those that are not applicable.
    // Cancelling it ends the log-on without a failure box.
    RGQ<CUrp> profiles;
    identity->GetUserRoleProfiles(&profiles);
    CDlgSpineUrpSelection selection(profiles, nullptr);
    if (selection.DoModal() != IDOK) return nullptr;
    // The choice is added to the same document, beside the token or challenge already in it, and
    // the whole is authenticated again.
    AddElement(document, kCredentials, L"urpid", selection.GetSelectedUrp().GetId());
    // The assignment destroys the first principal and the identity it owned, so the identity
    // pointer must be fetched anew before it is used.
    principal = m_controller->LogOn(IXMLDOMDocumentPtr(document));
    identity = principal ? SpineIdentityOf(*principal) : nullptr;
    if (!identity) {
        Error(L"Spine authentication failure.");
        ShowFailure(failure);
        return nullptr;
    }
    // With several profiles the audit waits for this point, because the profile to record is the
    // one the second log-on made current.
    WriteProfileAudit(identity->GetCurrentUrp());
    return principal;
}

// Kinds 3 to 7 are handled, and any other is only logged. The flag and the value matter for the
// two warnings alone: a set flag takes the warning down, a clear one shows it with the time that
// remains.
void CSpineSession::OnNotify(const CMsgSession& message) {
    switch (message.GetKind()) {
    case 3: OnHeartbeat(); break;
    case 4: OnIdleTimeoutWarning(message.GetFlag(), message.GetValue()); break;
    case 5: OnIdleTimeout(); break;
    case 6: OnSessionTimeoutWarning(message.GetFlag(), message.GetValue()); break;
    case 7: OnSessionTimeout(); break;
    default: Error(L"Unknown message received.");
    }
}

// Only a token the service reports as invalid ends the session. A valid token that cannot be
// refreshed is audited and logged, and the session goes on to the next heartbeat.
void CSpineSession::OnHeartbeat() {
    if (m_securityService->CheckTokenStatus(true, m_token, m_hostName, m_ipAddress)) {
        if (!m_securityService->RefreshToken(m_token, m_hostName, m_ipAddress)) {
            WriteSessionAudit(L"Token refresh failed (ignored)");
            LogIf(NGEventLog::Warning, -1, CMessage(L"Token refresh failed (ignored)"));
        }
        return;
    }
    // The audit entry is written before the message box, which waits for the user, so the record
    // does not depend on an answer. The log-off is posted once the box is closed.
    WriteSessionAudit(L"Token has been invalidated");
    NUIWndUtils::MessageBoxW(
        CString(L"Your Spine session has been revoked.\r\nPlease, try to log on again or contact your system "
                L"administrator."),
        CString(L"Spine session revocation"), 0);
    Info(L"Token has been invalidated (session is revoked), logoff command issued.");
    PostLogOff(CString());
}

// Called repeatedly while the idle limit draws near. The first call with a clear flag creates the
// dialog, and later ones only update it: remaining values of 60 and then 59 appear in the same
// window. A set flag without a dialog does nothing.
void CSpineSession::OnIdleTimeoutWarning(bool flag, long remaining) {
    if (flag) {
        if (m_idleWarning) {
            // The dialog is ended before its object is destroyed. IDCANCEL marks a warning that
            // was withdrawn; the time-out handlers end it with IDOK.
            m_idleWarning->EndDialog(IDCANCEL);
            m_idleWarning.reset();
            Info(L"Maximum idle time about to be reached, warning dialog acknowledged by user (timeout canceled).");
        }
        return;
    }
    if (!m_idleWarning) {
        m_idleWarning = std::make_unique<CDlgIdleWarning>(nullptr);
        // Modeless, so the call returns at once and further notifications can update the time or
        // close the dialog.
        m_idleWarning->DoModeless();
        Info(L"Maximum idle time about to be reached, warning dialog displayed.");
    }
    m_idleWarning->SetDeltaTime(m_messages.idleTimeoutWarning, remaining);
}

// Works like the idle warning, with a dialog and text of its own. This dialog is also given the
// session, so it must be gone before the session is.
void CSpineSession::OnSessionTimeoutWarning(bool flag, long remaining) {
    if (flag) {
        if (m_sessionWarning) {
            m_sessionWarning->EndDialog(IDCANCEL);
            m_sessionWarning.reset();
            Info(L"Maximum session time about to be reached, warning dialog acknowledged by user.");
        }
        return;
    }
    if (!m_sessionWarning) {
        m_sessionWarning = std::make_unique<CDlgSessionWarning>(this, nullptr);
        m_sessionWarning->DoModeless();
        Info(L"Maximum session time about to be reached, warning dialog displayed.");
    }
    m_sessionWarning->SetDeltaTime(m_messages.sessionTimeoutWarning, remaining);
}

// Takes down a warning still on show, so that it does not outlast the session it warned about,
// then audits the reason and posts the log-off with the text for the user.
void CSpineSession::OnIdleTimeout() {
    if (m_idleWarning) {
        m_idleWarning->EndDialog(IDOK);
        m_idleWarning.reset();
    }
    WriteSessionAudit(L"Session terminated due to idle timeout");
    PostLogOff(m_messages.idleTimeoutMessage);
    Info(L"Maximum idle time reached, logoff command issued.");
}

// The same steps as for the idle limit, with the session warning and the session texts.
void CSpineSession::OnSessionTimeout() {
    if (m_sessionWarning) {
        m_sessionWarning->EndDialog(IDOK);
        m_sessionWarning.reset();
    }
    WriteSessionAudit(L"Session terminated due to session timeout");
    PostLogOff(m_messages.sessionTimeoutMessage);
    Info(L"Maximum session time reached, logoff command issued.");
}

// Posts the log-off with an empty text, as a revocation does; the time-outs send a message for the
// user.
void CSpineSession::OnSmartcardRemoved() {
    PostLogOff(CString());
    Info(L"Smart card removal detected, logoff command issued.");
}

// Returns after the dialog has closed and never gives null, whatever the user answered, so LogOn
// can query the result directly.
std::unique_ptr<CSpineUserCredentials> CSpineUserCredentials::GetUserCredentials() {
    auto credentials = std::make_unique<CSpineUserCredentials>();
    credentials->ShowLogOnDialog();
    return credentials;
}

// The configuration-only choice is taken over only on OK. Posting the quit message merely queues
// it: control still returns to LogOn, which goes on to look at the credentials.
void CSpineUserCredentials::ShowLogOnDialog() {
    CDlgSpineLogOn dialog(nullptr);
    if (dialog.DoModal() == IDOK)
        m_configurationOnly = dialog.IsConfigurationOnly();
    else
        CWinApp::PostQuitMessage(0);
}
