#include "gatekeep/services/securitysvc.h"

#include "basecraft/eventlog.h"
#include "basecraft/soap.h"
#include "gatekeep/services/soapcall.h"

namespace {

const wchar_t kSecurityPath[] = L"/axis/services/SecuritySvc";

// The server's exception that a fault names, compared exactly.
struct SFault {
    const wchar_t* name;
    int kind;
    int logId;
    const wchar_t* text;
};

const SFault kLogonFaults[] = {
    {L"InvalidLoginException", CAccessControllerException::AccessDenied, 20457, L"Access denied for user %1"},
    {L"LdapInvalidLoginException", CAccessControllerException::AccessDenied, 20457, L"Access denied for user %1"},
    {L"PasswordExpiredException", CAccessControllerException::PasswordExpired, 20458, L"Password expired for user %1"},
    {L"LdapPasswordExpiredException", CAccessControllerException::PasswordExpired, 20458,
     L"Password expired for user %1"},
    {L"InactiveUserException", CAccessControllerException::AccountInactive, 20459,
     L"Account for user %1 is inactivated"},
    {L"AccountTemporarilyDisabledException", CAccessControllerException::AccountDisabled, 20460,
     L"Account for user %1 is temporarily disabled"},
    {L"EmergencyAccountExpiredException", CAccessControllerException::EmergencyAccountExpired, 20461,
     L"Account for user %1 has expired"},
};

const SFault kChangeFaults[] = {
    {L"InvalidLoginException", CAccessControllerException::AccessDenied, 20462,
     L"Could not change password for user %1: Access denied"},
    {L"PasswordValidationException", CAccessControllerException::PasswordCriteria, 20463,
     L"Could not change password for user %1: New password does not meet the required criteria for passwords"},
    {L"ShortLengthPasswordValidationException", CAccessControllerException::PasswordTooShort, 20464,
     L"Could not change password for user %1: Password does not meet the minimum lenght requirement"},
    {L"DefaultPasswordDictionaryException", CAccessControllerException::PasswordInDictionary, 20465,
     L"Could not change password for user %1: Password is part of a dictionary of unallowed passwords"},
    {L"PasswordHistoryException", CAccessControllerException::PasswordUsedBefore, 20466,
     L"Could not change password for user %1: Password is the same as previous n passwords"},
    {L"LdapDisableChangePasswordException", CAccessControllerException::LdapPasswordChange, 20937,
     L"Could not change password for LDAP user %1"},
};

// Logs and throws the kind of a fault; one the table does not know is kind
// 10, logged as an error with unknownId.
template <std::size_t N>
[[noreturn]] void ThrowFault(const SFault (&table)[N], int unknownId, const CString& faultString, const CString& user) {
    for (const SFault& f : table) {
        if (faultString != f.name) continue;
        NGEventLog::LogIf(NGEventLog::Information, f.logId, [&] { return NGEventLog::CMessage(f.text) << user; });
        throw CAccessControllerException(f.kind);
    }
    NGEventLog::LogIf(NGEventLog::Error, unknownId,
                      [&] { return NGEventLog::CMessage(L"soap fault not comprehended: %1") << faultString; });
    throw CAccessControllerException(CAccessControllerException::RequestFailed);
}

// The request of an operation: q1:<operation> with its string parameters,
// still empty.
IXMLDOMDocument2Ptr BuildTemplateX(const NSecurityNamespaces::SServerNamespaces& namespaces, const wchar_t* operation,
                                   int parameters) {
    IXMLDOMDocument2Ptr document;
    IXMLDOMElementPtr body = NSoapCall::NewEnvelopeX(&document, namespaces.securitySvcType);
    IXMLDOMElementPtr element = NSoapCall::AddOperationX(body, CString(L"q1:") + operation, namespaces.securitySvc);
    for (int i = 0; i < parameters; ++i)
        NSoapCall::AddParameter(element, FormatString(L"in%d", i), L"xsd:string", CString());
    return document;
}

} // namespace

namespace NSecuritySvcRead {

CString LastLogon(IXMLDOMDocument2* reply) {
    IXMLDOMNodePtr value = reply->selectSingleNode(L"//item[key/text() = 'last_login_dt']/value");
    IXMLDOMNodePtr first = value ? value->get_firstChild() : IXMLDOMNodePtr();
    return first ? first->get_xml() : CString();
}

} // namespace NSecuritySvcRead

CSecuritySvc::CSecuritySvc(const CString& baseUrl, bool useAddress)
    : m_soap(std::make_unique<CGSoapServer>(baseUrl + kSecurityPath, false, CString())),
      m_namespaces(NSecurityNamespaces::Read()), m_useAddress(useAddress) {}

CSecuritySvc::~CSecuritySvc() = default;

bool CSecuritySvc::Init(long timeoutMs) {
    m_logonTemplate = BuildTemplateX(m_namespaces, L"authenticateAndGetInfo", 2);
    m_logonWithAddressTemplate = BuildTemplateX(m_namespaces, L"authenticateAndGetInfoIP", 4);
    m_changePasswordTemplate = BuildTemplateX(m_namespaces, L"changePassword", 3);
    return NSoapCall::InitSoap(*m_soap, timeoutMs, 20815);
}

IXMLDOMDocument2Ptr CSecuritySvc::SendX(IXMLDOMDocument* templateDocument, const CString* values, int count,
                                        CString* faultString) {
    if (!templateDocument) throw CGSoapServerException(L"The security service's client is not initialised");
    // The template stays as it is: the values go into a copy, as its texts.
    IXMLDOMDocument2Ptr request(templateDocument->cloneNode(true));
    for (int i = 0; i < count; ++i) request->selectSingleNode(FormatString(L"//in%d", i))->put_text(values[i]);
    CString faultCode;
    return m_soap->DoRequestX(request, faultString, &faultCode);
}

CString CSecuritySvc::LoginX(const CString& user, const CString& password, const CString& hostName,
                             const CString& address) {
    const CString values[] = {user, password, hostName, address};
    CString faultString;
    IXMLDOMDocument2Ptr reply;
    try {
        reply = m_useAddress ? SendX(m_logonWithAddressTemplate, values, 4, &faultString)
                             : SendX(m_logonTemplate, values, 2, &faultString);
    } catch (...) {
        NGEventLog::LogIf(NGEventLog::Error, 20816, NGEventLog::CMessage(L"Login failed"));
        throw CAccessControllerException(CAccessControllerException::RequestFailed);
    }
    if (!faultString.IsEmpty()) ThrowFault(kLogonFaults, 20330, faultString, user);
    NGEventLog::LogIf(NGEventLog::Information, 20817,
                      [&] { return NGEventLog::CMessage(L"Succesful SSO web service logon for user: %1") << user; });
    return NSecuritySvcRead::LastLogon(reply);
}

void CSecuritySvc::ChangePwX(const CString& user, const CString& oldPassword, const CString& newPassword) {
    const CString values[] = {user, oldPassword, newPassword};
    CString faultString;
    try {
        SendX(m_changePasswordTemplate, values, 3, &faultString);
    } catch (const CGException& e) {
        NGEventLog::LogIf(NGEventLog::Error, 20818,
                          [&] { return NGEventLog::CMessage(L"ChangePw on SSO failed: %1") << e.ToString(); });
        throw CAccessControllerException(CAccessControllerException::RequestFailed);
    }
    if (!faultString.IsEmpty()) ThrowFault(kChangeFaults, 20467, faultString, user);
    NGEventLog::LogIf(NGEventLog::Information, 20819, [&] {
        return NGEventLog::CMessage(L"Succesful SSO web service password change for user: %1") << user;
    });
}

EAuthenticationResult CSecuritySvc::Authenticate(const CString& user, const CString& password, const CString& hostName,
                                                 const CString& address, bool useAddress) {
    m_useAddress = useAddress;
    try {
        LoginX(user, password, hostName, address);
        return AuthSuccess;
    } catch (const CAccessControllerException& e) {
        switch (e.GetKind()) {
        case CAccessControllerException::PasswordExpired: return AuthPasswordExpired;
        case CAccessControllerException::AccountInactive: return AuthAccountInactive;
        case CAccessControllerException::AccountDisabled: return AuthAccountDisabled;
        case CAccessControllerException::EmergencyAccountExpired: return AuthAccountExpired;
        default: return AuthFailed;
        }
    }
}

EAuthenticationResult CSecuritySvc::Authenticate(const CString& user, const CString& password) {
    return Authenticate(user, password, CString(), CString(), m_useAddress);
}

EPasswordChangeResult CSecuritySvc::ChangePassword(const CString& user, const CString& oldPassword,
                                                   const CString& newPassword) {
    try {
        ChangePwX(user, oldPassword, newPassword);
        return PasswordChanged;
    } catch (const CAccessControllerException& e) {
        switch (e.GetKind()) {
        case CAccessControllerException::PasswordTooShort: return PasswordTooShort;
        case CAccessControllerException::PasswordInDictionary: return PasswordInDictionary;
        case CAccessControllerException::PasswordUsedBefore: return PasswordUsedBefore;
        default: return PasswordChangeFailed;
        }
    }
}
