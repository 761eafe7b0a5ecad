#include "gatekeep/services/pacssecuritysvc.h"

#include "basecraft/soap.h"
#include "gatekeep/services/pacssecurityread.h"
#include "gatekeep/services/soapcall.h"

namespace {

using NSoapCall::AddParameter;
using NSoapCall::SOperationTexts;

const wchar_t kPacsSecurityPath[] = L"/axis/services/PacsSecuritySvc";
const wchar_t kString[] = L"xsd:string";

// The same text for both kinds of exception.
constexpr SOperationTexts Texts(const wchar_t* exception, const wchar_t* fault) {
    return SOperationTexts{exception, exception, fault};
}

constexpr SOperationTexts kTypeTexts = Texts(L"Obtaining the authentication type failed (%1)",
                                             L"Obtaining the authentication type failed (code: %1 fault: %2)");
constexpr SOperationTexts kAuthenticateTexts =
    Texts(L"Authentication failed (%1)", L"Authentication failed (code: %1 fault: %2)");
constexpr SOperationTexts kSpineTexts =
    Texts(L"Spine authentication failed (%1)", L"Spine authentication failed (code: %1 fault: %2)");
constexpr SOperationTexts kFallbackTexts =
    Texts(L"Fallback authentication failed (%1)", L"Fallback authentication failed (code: %1 fault: %2)");
constexpr SOperationTexts kChallengeTexts =
    Texts(L"Challenge request failed (%1)", L"Challenge request failed (code: %1 fault: %2)");
constexpr SOperationTexts kAssignTexts =
    Texts(L"User assignment failed (%1)", L"User assignment failed (code: %1 fault: %2)");
constexpr SOperationTexts kTokenStatusTexts =
    Texts(L"Token status check failed (%1)", L"Token status check failed (code: %1 fault: %2)");
constexpr SOperationTexts kRefreshTexts = Texts(L"Token refresh failed (%1)", L"Token refresh failed (code: %1 fault: %2)");

} // namespace

CPacsSecuritySvc::CPacsSecuritySvc(const CString& baseUrl)
    : m_soap(std::make_unique<CGSoapServer>(baseUrl + kPacsSecurityPath, false, CString())),
      m_namespaces(NSecurityNamespaces::Read()),
      m_responseDeclarations(NPacsSecurityRead::ResponseDeclarations(m_namespaces)) {}

CPacsSecuritySvc::~CPacsSecuritySvc() = default;

bool CPacsSecuritySvc::Init(long timeoutMs) { return NSoapCall::InitSoap(*m_soap, timeoutMs); }

IXMLDOMElementPtr CPacsSecuritySvc::CreateRequestX(IXMLDOMDocument2Ptr* document, const CString& operation) const {
    IXMLDOMElementPtr body = NSoapCall::NewEnvelopeX(document, m_namespaces.pacsSecuritySvcAddress);
    return NSoapCall::AddOperationX(body, operation, m_namespaces.pacsSecuritySvc);
}

EAuthenticationType CPacsSecuritySvc::GetAuthenticationType() const {
    IXMLDOMDocument2Ptr request;
    CreateRequestX(&request, L"getAuthenticationMode");
    IXMLDOMDocument2Ptr response = NSoapCall::Exchange(*m_soap, request, false, m_responseDeclarations, kTypeTexts);
    return response ? NPacsSecurityRead::AuthenticationType(response) : AuthTypeNone;
}

EAuthenticationResult CPacsSecuritySvc::Authenticate(const CString& in0, const CString& in1, const CString& in2,
                                                     const CString& in3, UserInfo* user) {
    IXMLDOMDocument2Ptr request;
    IXMLDOMElementPtr operation = CreateRequestX(&request, L"q1:authenticate");
    AddParameter(operation, L"in0", kString, in0);
    AddParameter(operation, L"in1", kString, in1);
    AddParameter(operation, L"in2", kString, in2);
    AddParameter(operation, L"in3", kString, in3);
    IXMLDOMDocument2Ptr response =
        NSoapCall::Exchange(*m_soap, request, true, m_responseDeclarations, kAuthenticateTexts);
    UserInfo ignored;
    return response ? NPacsSecurityRead::Authenticate(response, user ? user : &ignored) : AuthFailed;
}

EAuthenticationResult CPacsSecuritySvc::AuthenticateSpine(const CString& token, const CString& hostName,
                                                          const CString& ipAddress, UserInfo* user,
                                                          SessionInfo* session) {
    IXMLDOMDocument2Ptr request;
    IXMLDOMElementPtr operation = CreateRequestX(&request, L"q1:authenticateSpine");
    AddParameter(operation, L"in0", kString, token);
    AddParameter(operation, L"in1", kString, hostName);
    AddParameter(operation, L"in2", kString, ipAddress);
    IXMLDOMDocument2Ptr response = NSoapCall::Exchange(*m_soap, request, true, m_responseDeclarations, kSpineTexts);
    if (!response) return AuthFailed;
    UserInfo ignoredUser;
    SessionInfo ignoredSession;
    return NPacsSecurityRead::AuthenticateSpine(response, false, user ? user : &ignoredUser,
                                                session ? session : &ignoredSession);
}

EAuthenticationResult CPacsSecuritySvc::AuthenticateSpineFallback(const CString& challengeResponse,
                                                                  const CString& hostName, const CString& ipAddress,
                                                                  UserInfo* user, SessionInfo* session) {
    IXMLDOMDocument2Ptr request;
    IXMLDOMElementPtr operation = CreateRequestX(&request, L"q1:authenticateSpineFallBack");
    AddParameter(operation, L"in0", kString, challengeResponse);
    AddParameter(operation, L"in1", kString, hostName);
    AddParameter(operation, L"in2", kString, ipAddress);
    IXMLDOMDocument2Ptr response = NSoapCall::Exchange(*m_soap, request, true, m_responseDeclarations, kFallbackTexts);
    if (!response) return AuthFailed;
    UserInfo ignoredUser;
    SessionInfo ignoredSession;
    return NPacsSecurityRead::AuthenticateSpine(response, true, user ? user : &ignoredUser,
                                                session ? session : &ignoredSession);
}

CString CPacsSecuritySvc::RequestChallenge() const {
    IXMLDOMDocument2Ptr request;
    CreateRequestX(&request, L"requestChallenge");
    IXMLDOMDocument2Ptr response = NSoapCall::Exchange(*m_soap, request, false, m_responseDeclarations, kChallengeTexts);
    return response ? NPacsSecurityRead::Challenge(response) : CString();
}

EUrpAssignmentResult CPacsSecuritySvc::AssignUserRoleProfile(const CString& userId, const CString& urpId,
                                                             const CString& hostName, const CString& ipAddress,
                                                             UserInfo* user, SessionInfo* /*session: kept as it is*/) {
    IXMLDOMDocument2Ptr request;
    IXMLDOMElementPtr operation = CreateRequestX(&request, L"q1:assignUserRole");
    AddParameter(operation, L"in0", kString, userId);
    AddParameter(operation, L"in1", kString, urpId);
    AddParameter(operation, L"in2", kString, hostName);
    AddParameter(operation, L"in3", kString, ipAddress);
    IXMLDOMDocument2Ptr response = NSoapCall::Exchange(*m_soap, request, true, m_responseDeclarations, kAssignTexts);
    UserInfo ignored;
    return response ? NPacsSecurityRead::AssignUserRoleProfile(response, user ? user : &ignored)
                    : UrpAssignmentFailed;
}

bool CPacsSecuritySvc::CheckTokenStatus(bool flag, const CString& token, const CString& hostName,
                                        const CString& ipAddress) {
    IXMLDOMDocument2Ptr request;
    IXMLDOMElementPtr operation = CreateRequestX(&request, L"CheckTokenStatus");
    NSoapCall::AddArrayParameter(operation, L"in0", L"string", token);
    AddParameter(operation, L"in1", L"xsd:boolean", flag ? L"True" : L"False");
    AddParameter(operation, L"in2", kString, hostName);
    AddParameter(operation, L"in3", kString, ipAddress);
    IXMLDOMDocument2Ptr response =
        NSoapCall::Exchange(*m_soap, request, true, m_responseDeclarations, kTokenStatusTexts);
    return response && NPacsSecurityRead::TokenStatus(response, token);
}

bool CPacsSecuritySvc::RefreshToken(const CString& token, const CString& hostName, const CString& ipAddress) {
    IXMLDOMDocument2Ptr request;
    IXMLDOMElementPtr operation = CreateRequestX(&request, L"Refreshtoken");
    AddParameter(operation, L"in0", kString, token);
    AddParameter(operation, L"in1", kString, hostName);
    AddParameter(operation, L"in2", kString, ipAddress);
    return bool(NSoapCall::Exchange(*m_soap, request, false, m_responseDeclarations, kRefreshTexts));
}
