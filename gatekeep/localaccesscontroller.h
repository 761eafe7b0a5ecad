// CLocalAccessController: logs users on with a PACS account or through
// LDAP, as the security service checks them: the configured default PACS
// user when it is accepted, else whoever the local log-on dialog verifies.
// CLocalUserCredentials carries user name, password, the workstation's host
// name and address and the LDAP choice between the controller and the dialog.
#pragma once

#include "basecraft/refobject.h"
#include "gatekeep/accesscontroller.h"
#include "platform/cstring.h"

#include <memory>

class CSecuritySvc;

class CLocalUserCredentials {
public:
    const CString& GetPacsUsername() const { return m_pacsUsername; }
    void SetPacsUsername(CString user) { m_pacsUsername = std::move(user); }
    const CString& GetPacsPassword() const { return m_pacsPassword; }
    void SetPacsPassword(CString password) { m_pacsPassword = std::move(password); }
    const CString& GetHostName() const { return m_hostName; }
    const CString& GetIpAddress() const { return m_ipAddress; }
    bool UseLdap() const { return m_useLdap; }

    // Shows the local log-on dialog; the credentials hold a user name only
    // when the service accepted the pair the user typed.
    static std::unique_ptr<CLocalUserCredentials> GetUserCredentials(ref_ptr<CSecuritySvc> securityService,
                                                                     CString hostName, CString ipAddress, bool useLdap);

private:
    CLocalUserCredentials(CString hostName, CString ipAddress, bool useLdap)
        : m_hostName(std::move(hostName)), m_ipAddress(std::move(ipAddress)), m_useLdap(useLdap) {}

    CString m_pacsUsername;
    CString m_pacsPassword;
    CString m_hostName;
    CString m_ipAddress;
    bool m_useLdap;
};

class CLocalAccessController : public IAccessController {
public:
    // useLdap: users are verified against LDAP, and every check carries the
    // workstation's host name and address.
    CLocalAccessController(ref_ptr<CSecuritySvc> securityService, bool useLdap);
    ~CLocalAccessController() override;

    // Runs on the user-interface thread: it may show the dialog. The
    // document is not used. Switches a default user that the service
    // refuses off for good.
    std::unique_ptr<IPrincipal> LogOn(IXMLDOMDocumentPtr credentials) override;
    // The authority drops the principal; nothing to do here.
    void LogOff() override {}

private:
    ref_ptr<CSecuritySvc> m_securityService;
    bool m_useLdap;
};
