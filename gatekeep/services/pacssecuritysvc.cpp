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

IXMLDOMDocument2Ptr CPacsSecuritySvc::CallX(const wchar_t* operation, std::initializer_list<CString> parameters,
                                            bool resolveReferences, const SOperationTexts& texts) const {
    IXMLDOMDocument2Ptr request;
    IXMLDOMElementPtr element = CreateRequestX(&request, operation);
    int i = 0;
    for (const CString& value : parameters) AddParameter(element, FormatString(L"in%d", i++), kString, value);
    return NSoapCall::Exchange(*m_soap, request, resolveReferences, m_responseDeclarations, texts);
}

EAuthenticationType CPacsSecuritySvc::GetAuthenticationType() const {
    IXMLDOMDocument2Ptr response = CallX(L"getAuthenticationMode", {}, false, kTypeTexts);
    return response ? NPacsSecurityRead::AuthenticationType(response) : AuthTypeNone;
}

EAuthenticationResult CPacsSecuritySvc::Authenticate(const CString& in0, const CString& in1, const CString& in2,
                                                     const CString& in3, UserInfo* user) {
    IXMLDOMDocument2Ptr response = CallX(L"q1:authenticate", {in0, in1, in2, in3}, true, kAuthenticateTexts);
    UserInfo ignored;
    return response ? NPacsSecurityRead::Authenticate(response, user ? user : &ignored) : AuthFailed;
}

EAuthenticationResult CPacsSecuritySvc::AuthenticateSpine(const CString& token, const CString& hostName,
                                                          const CString& ipAddress, UserInfo* user,
                                                          SessionInfo* session) {
    IXMLDOMDocument2Ptr response = CallX(L"q1:authenticateSpine", {token, hostName, ipAddress}, true, kSpineTexts);
    return ReadSpine(response, false, user, session);
}

EAuthenticationResult CPacsSecuritySvc::AuthenticateSpineFallback(const CString& challengeResponse,
                                                                  const CString& hostName, const CString& ipAddress,
                                                                  UserInfo* user, SessionInfo* session) {
    IXMLDOMDocument2Ptr response =
        CallX(L"q1:authenticateSpineFallBack", {challengeResponse, hostName, ipAddress}, true, kFallbackTexts);
    return ReadSpine(response, true, user, session);
}

EAuthenticationResult CPacsSecuritySvc::ReadSpine(IXMLDOMDocument2* response, bool fallback, UserInfo* user,
                                                  SessionInfo* session) {
    if (!response) return AuthFailed;
    UserInfo ignoredUser;
    SessionInfo ignoredSession;
    return NPacsSecurityRead::AuthenticateSpine(response, fallback, user ? user : &ignoredUser,
                                                session ? session : &ignoredSession);
}

CString CPacsSecuritySvc::RequestChallenge() const {
    IXMLDOMDocument2Ptr response = CallX(L"requestChallenge", {}, false, kChallengeTexts);
    return response ? NPacsSecurityRead::Challenge(response) : CString();
}

EUrpAssignmentResult CPacsSecuritySvc::AssignUserRoleProfile(const CString& userId, const CString& urpId,
                                                             const CString& hostName, const CString& ipAddress,
                                                             UserInfo* user, SessionInfo* /*session: kept as it is*/) {
    IXMLDOMDocument2Ptr response =
        CallX(L"q1:assignUserRole", {userId, urpId, hostName, ipAddress}, true, kAssignTexts);
    UserInfo ignored;
    return response ? NPacsSecurityRead::AssignUserRoleProfile(response, user ? user : &ignored)
                    : UrpAssignmentFailed;
}

bool CPacsSecuritySvc::CheckTokenStatus(bool flag, const CString& token, const CString& hostName,
                                        const CString& ipAddress) {
    // The token goes as a one-item array; the flag as a boolean.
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
    return bool(CallX(L"Refreshtoken", {token, hostName, ipAddress}, false, kRefreshTexts));
}
