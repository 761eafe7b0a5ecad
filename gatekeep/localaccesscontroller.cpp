#include "gatekeep/localaccesscontroller.h"

#include "archlink/settings/pacsregkey.h"
#include "gatekeep/dlglocallogon.h"
#include "gatekeep/pacsidentity.h"
#include "gatekeep/services/securitysvc.h"
#include "platform/cruntime.h"
#include "platform/socket.h"

namespace {

// The workstation's name, and its first IPv4 address in dotted form;
// either empty when the system cannot say.
void GetHostAndAddress(CString* hostName, CString* ipAddress) {
    const std::string host = NPlat::HostName();
    *hostName = CString::FromUtf8(host);
    unsigned long address = 0;
    if (!host.empty() && NPlat::NSocket::ResolveFirst(host, &address))
        *ipAddress = CString::FromUtf8(NPlat::NSocket::Dotted(address));
}

std::unique_ptr<IPrincipal> MakePrincipal(const CString& user, const CString& password, bool useLdap) {
    return std::make_unique<CPacsPrincipal>(
        new CPacsIdentity(L"Windows user name", user, password, useLdap, AuthTypeDefault));
}

} // namespace

std::unique_ptr<CLocalUserCredentials> CLocalUserCredentials::GetUserCredentials(ref_ptr<CSecuritySvc> securityService,
                                                                                 CString hostName, CString ipAddress,
                                                                                 bool useLdap) {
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
    if (m_useLdap) GetHostAndAddress(&hostName, &ipAddress);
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
        if (m_securityService->Authenticate(user, password, hostName, ipAddress, m_useLdap) == AuthSuccess)
            return MakePrincipal(user, password, m_useLdap);
        CPacsRegKey().SetUseDefaultUser(false);
    }
    const std::unique_ptr<CLocalUserCredentials> credentials =
        CLocalUserCredentials::GetUserCredentials(m_securityService, hostName, ipAddress, m_useLdap);
    if (!credentials || credentials->GetPacsUsername().IsEmpty()) return nullptr;
    return MakePrincipal(credentials->GetPacsUsername(), credentials->GetPacsPassword(), m_useLdap);
}
