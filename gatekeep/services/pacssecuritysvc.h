// CPacsSecuritySvc: the client of the PACS middle tier's web service
// PacsSecuritySvc: the site's authentication type, the smart-card log-on
// with the card's token or a signed challenge, the challenge itself, the
// role-profile assignment and the token's status and refresh. Every call
// blocks for its exchange; one object serves one call at a time. Failures
// are logged and answered with the operation's failure value.
#pragma once

#include "basecraft/refobject.h"
#include "gatekeep/authresults.h"
#include "gatekeep/services/securitynamespaces.h"
#include "gatekeep/services/userinfo.h"
#include "platform/cstring.h"
#include "platform/xmldom.h"

#include <initializer_list>
#include <memory>

class CGSoapServer;
namespace NSoapCall {
struct SOperationTexts;
}

class CPacsSecuritySvc : public CRefObject {
public:
    // baseUrl: "https://" and the middle tier's host.
    explicit CPacsSecuritySvc(const CString& baseUrl);
    ~CPacsSecuritySvc() override;
    CPacsSecuritySvc(const CPacsSecuritySvc&) = delete;
    CPacsSecuritySvc& operator=(const CPacsSecuritySvc&) = delete;

    // Once, before any other call; the time-out applies to each phase of
    // an exchange.
    bool Init(long timeoutMs);

    // AuthTypeNone when the service does not say.
    EAuthenticationType GetAuthenticationType() const;
    // The four texts go as they are; AuthSuccess fills the user's IDs and password.
    EAuthenticationResult Authenticate(const CString& in0, const CString& in1, const CString& in2, const CString& in3,
                                       UserInfo* user);
    EAuthenticationResult AuthenticateSpine(const CString& token, const CString& hostName, const CString& ipAddress,
                                            UserInfo* user, SessionInfo* session);
    EAuthenticationResult AuthenticateSpineFallback(const CString& challengeResponse, const CString& hostName,
                                                    const CString& ipAddress, UserInfo* user, SessionInfo* session);
    // Empty on failure.
    CString RequestChallenge() const;

    // UrpAssigned refreshes the user's IDs, password and privileges.
    EUrpAssignmentResult AssignUserRoleProfile(const CString& userId, const CString& urpId, const CString& hostName,
                                               const CString& ipAddress, UserInfo* user, SessionInfo* session);
    bool CheckTokenStatus(bool flag, const CString& token, const CString& hostName, const CString& ipAddress);
    // True for any answer that is not a failure.
    bool RefreshToken(const CString& token, const CString& hostName, const CString& ipAddress);

private:
    // A new request of the operation; its element is returned.
    IXMLDOMElementPtr CreateRequestX(IXMLDOMDocument2Ptr* document, const CString& operation) const;
    // The operation with string parameters in0, in1, ... in order: the
    // answer, or null when the call failed (logged).
    IXMLDOMDocument2Ptr CallX(const wchar_t* operation, std::initializer_list<CString> parameters,
                              bool resolveReferences, const NSoapCall::SOperationTexts& texts) const;
    static EAuthenticationResult ReadSpine(IXMLDOMDocument2* response, bool fallback, UserInfo* user,
                                           SessionInfo* session);

    std::unique_ptr<CGSoapServer> m_soap;
    NSecurityNamespaces::SServerNamespaces m_namespaces;
    CString m_responseDeclarations;
};
