// CSecuritySvc: the client of the PACS security platform's web service
// SecuritySvc: a log-on with user name and password (optionally with the
// workstation's host name and address) and a password change. The
// service's SOAP faults name the server's exception; they become failure
// kinds of CAccessControllerException, and the plain operations' results.
#pragma once

#include "basecraft/refobject.h"
#include "gatekeep/authresults.h"
#include "gatekeep/services/securitynamespaces.h"
#include "platform/cstring.h"
#include "platform/xmldom.h"

#include <memory>

class CGSoapServer;

// Why a log-on or a password change failed; thrown by LoginX and ChangePwX
// only, and caught by the plain operations.
class CAccessControllerException {
public:
    enum EKind : int {
        AccessDenied = 0,
        PasswordExpired = 1,
        AccountInactive = 2,
        AccountDisabled = 3,
        EmergencyAccountExpired = 4,
        PasswordCriteria = 5,
        PasswordTooShort = 6,
        PasswordInDictionary = 7,
        PasswordUsedBefore = 8,
        LdapPasswordChange = 9,
        RequestFailed = 10,
    };
    explicit CAccessControllerException(int kind, CString message = CString())
        : m_kind(kind), m_message(std::move(message)) {}
    int GetKind() const { return m_kind; }
    const CString& GetMessage() const { return m_message; }

private:
    int m_kind;
    CString m_message;
};

class CSecuritySvc : public CRefObject {
public:
    // baseUrl: "https://" and the middle tier's host. useAddress: the log-on
    // carries the host name and address (authenticateAndGetInfoIP).
    explicit CSecuritySvc(const CString& baseUrl, bool useAddress = false);
    ~CSecuritySvc() override;
    CSecuritySvc(const CSecuritySvc&) = delete;
    CSecuritySvc& operator=(const CSecuritySvc&) = delete;

    // Once, before any request.
    bool Init(long timeoutMs);

    // The date of the user's last log-on when the answer has one.
    CString LoginX(const CString& user, const CString& password, const CString& hostName, const CString& address);
    void ChangePwX(const CString& user, const CString& oldPassword, const CString& newPassword);

    // Sets whether the log-on carries host name and address, then logs on.
    EAuthenticationResult Authenticate(const CString& user, const CString& password, const CString& hostName,
                                       const CString& address, bool useAddress);
    // Empty host name and address; the use-address flag as it is.
    EAuthenticationResult Authenticate(const CString& user, const CString& password);
    EPasswordChangeResult ChangePassword(const CString& user, const CString& oldPassword, const CString& newPassword);

private:
    IXMLDOMDocument2Ptr SendX(IXMLDOMDocument* templateDocument, const CString* values, int count, CString* faultString);

    std::unique_ptr<CGSoapServer> m_soap;
    NSecurityNamespaces::SServerNamespaces m_namespaces;
    IXMLDOMDocument2Ptr m_logonTemplate;
    IXMLDOMDocument2Ptr m_logonWithAddressTemplate;
    IXMLDOMDocument2Ptr m_changePasswordTemplate;
    bool m_useAddress;
};

namespace NSecuritySvcRead {

// The date of the last log-on that a log-on answer carries (the XML text of
// the value of its map item "last_login_dt"), empty when there is none.
CString LastLogon(IXMLDOMDocument2* reply);

} // namespace NSecuritySvcRead
