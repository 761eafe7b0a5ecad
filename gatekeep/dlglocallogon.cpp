/*
 * Checks the typed user and password against the security service and changes an expired or
 * unwanted password through the same service. Both operations return true only on success;
 * otherwise they turn the result code into a message number, show that message and return false.
 * The credentials object passed in carries a successful log-on back to its owner.
 */
#include "gatekeep/dlglocallogon.h"

#include "archlink/settings/pacsconfigmgr.h"
#include "basecraft/eventlog.h"
#include "gatekeep/localaccesscontroller.h"
#include "gatekeep/logonaudit.h"
#include "gatekeep/services/securitysvc.h"
#include "widgetry/messageboxes.h"
#include "widgetry/waitcursor.h"

namespace {

enum : unsigned {
    kInvalidLogin = 1110,
    kTooShort = 1112,
    kInDictionary = 1113,
    kUsedBefore = 1114,
    kAccountInactive = 1116,
    kAccountDisabled = 1117,
    kAccountExpired = 1118,
};

// Any result without a text of its own, AuthFailed included, is reported as an invalid login.
unsigned LogonFailureText(EAuthenticationResult result) {
    switch (result) {
    case AuthAccountInactive: return kAccountInactive;
    case AuthAccountDisabled: return kAccountDisabled;
    case AuthAccountExpired: return kAccountExpired;
    default: return kInvalidLogin;
    }
}

// The caller supplies the text for results other than the three named refusals.
unsigned ChangeFailureText(EPasswordChangeResult result, unsigned otherwise) {
    switch (result) {
    case PasswordTooShort: return kTooShort;
    case PasswordInDictionary: return kInDictionary;
    case PasswordUsedBefore: return kUsedBefore;
    default: return otherwise;
    }
}

CString MiddleTier() { return CPACSConfigMgr::Instance()->GetURLMiddleTier(CString()); }

} // namespace

CDlgLocalLogon::CDlgLocalLogon(ref_ptr<CSecuritySvc> securityService, CLocalUserCredentials* credentials, CWnd* parent)
    : CDlgPACSLogonBase(parent), m_securityService(std::move(securityService)), m_credentials(credentials) {}

CDlgLocalLogon::~CDlgLocalLogon() = default;

bool CDlgLocalLogon::Authenticate() {
    CUIWaitCursor wait;
    // Cleared before the attempt, so that a failure cannot leave the name and password of an
    // earlier success behind.
    m_credentials->SetPacsUsername(CString());
    m_credentials->SetPacsPassword(CString());
    const EAuthenticationResult result =
        m_securityService->Authenticate(GetUser(), GetPassword(), m_credentials->GetHostName(),
                                        m_credentials->GetIpAddress(), m_credentials->UseLdap());
    // Written ahead of the branches, so that refused attempts and expired passwords are audited
    // too.
    NLogOnAudit::Write(GetUser(), result == AuthSuccess);
    if (result == AuthSuccess) {
        m_credentials->SetPacsUsername(GetUser());
        m_credentials->SetPacsPassword(GetPassword());
        return true;
    }
    // An expired password gets its own message and returns before the event log entry below.
    if (result == AuthPasswordExpired) {
        NUIWndUtils::MessageBoxW(kPasswordExpired, kAccessDeniedCaption, kPlainBox, this);
        return false;
    }
    const unsigned text = LogonFailureText(result);
    NUIWndUtils::MessageBoxW(text, kAccessDeniedCaption, kPlainBox, this);
    NGEventLog::LogIf(NGEventLog::Error, -1, [&] {
        // The last field is the message number: an inactive account logs 1116.
        return NGEventLog::CMessage(L"PACS %1: logon for user %2 failed: %3") << MiddleTier() << GetUser() << text;
    });
    return false;
}

bool CDlgLocalLogon::ChangePassword() {
    CUIWaitCursor wait;
    const EPasswordChangeResult result = m_securityService->ChangePassword(GetUser(), GetPassword(), GetNewPassword());
    // The credentials are not touched here; only Authenticate fills them.
    if (result == PasswordChanged) return true;
    const unsigned text = ChangeFailureText(result, kContactAdministrator);
    NUIWndUtils::MessageBoxW(text, kChangeFailedCaption, kPlainBox, this);
    NGEventLog::LogIf(NGEventLog::Error, -1, [&] {
        return NGEventLog::CMessage(L"PACS %1: failed to change password for user %2: %3")
               << MiddleTier() << GetUser() << text;
    });
    return false;
}
