/*
 * Turns a user name and password accepted by the security service into a principal. LogOn() first
 * tries the configured default user without any dialog, then falls back to CDlgLocalLogon, which
 * reports through a CLocalUserCredentials object. An empty user name there stands for no log-on.
 */
#include "gatekeep/localaccesscontroller.h"

#include "archlink/settings/pacsregkey.h"
#include "gatekeep/dlglocallogon.h"
#include "gatekeep/logonaudit.h"
#include "gatekeep/pacsidentity.h"
#include "gatekeep/services/securitysvc.h"
#include "gatekeep/workstationaddress.h"
#include "platform/cruntime.h"

namespace {

// Both ways through LogOn() end here, and only with a pair the service has accepted.
std::unique_ptr<IPrincipal> MakePrincipal(const CString& user, const CString& password, bool useLdap) {
    return std::make_unique<CPacsPrincipal>(
        new CPacsIdentity(L"Windows user name", user, password, useLdap, AuthTypeDefault));
}

} // namespace

std::unique_ptr<CLocalUserCredentials> CLocalUserCredentials::GetUserCredentials(ref_ptr<CSecuritySvc> securityService,
                                                                                 CString hostName, CString ipAddress,
                                                                                 bool useLdap) {
    // The constructor is private, which rules out make_unique. The dialog keeps a bare pointer to
    // this object, so it is created first and outlives the dialog.
    std::unique_ptr<CLocalUserCredentials> credentials(
        new CLocalUserCredentials(std::move(hostName), std::move(ipAddress), useLdap));
    CDlgLocalLogon dialog(std::move(securityService), credentials.get(), nullptr);
    dialog.DoModal();
    return credentials;
}

CLocalAccessController::CLocalAccessController(ref_ptr<CSecuritySvc> securityService, bool useLdap)
    : m_securityService(std::move(securityService)), m_useLdap(useLdap) {}

CLocalAccessController::~CLocalAccessController() = default;

std::unique_ptr<IPrincipal> CLocalAccessController::LogOn(IXMLDOMDocumentPtr) {
    CString hostName, ipAddress;
    // Without LDAP both strings stay empty and are passed on that way.
    if (m_useLdap) NWorkstationAddress::Get(&hostName, &ipAddress);
    CString user, password;
    {
        CPacsRegKey settings;
        if (settings.UseDefaultUser()) {
            user = settings.GetDefaultPacsUsername();
            password = settings.GetDefaultPacsPassword();
        }
    }
    // An empty default user is never sent, and the setting stays.
    if (!user.IsEmpty()) {
        const bool accepted = m_securityService->Authenticate(user, password, hostName, ipAddress, m_useLdap) ==
                              AuthSuccess;
        // Written before the branch, so that acceptance and refusal both leave a record.
        NLogOnAudit::Write(user, accepted);
        if (accepted) return MakePrincipal(user, password, m_useLdap);
        // Later log-ons then go straight to the dialog instead of repeating the refused pair.
        CPacsRegKey().SetUseDefaultUser(false);
    }
    const std::unique_ptr<CLocalUserCredentials> credentials =
        CLocalUserCredentials::GetUserCredentials(m_securityService, hostName, ipAddress, m_useLdap);
    // Cancelling and changing the password both leave the name empty; the caller gets null for
    // either.
    if (!credentials || credentials->GetPacsUsername().IsEmpty()) return nullptr;
    return MakePrincipal(credentials->GetPacsUsername(), credentials->GetPacsPassword(), m_useLdap);
}
