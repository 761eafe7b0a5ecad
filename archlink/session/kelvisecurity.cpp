/*
 * Sends authentication and password-change operations to a SOAP service and turns its faults into
 * typed exceptions. Init builds the client and keeps the credentials from which both operations
 * later build their requests. Each operation writes its envelope twice, once with the real
 * passwords for sending and once masked for exceptions, and hands both to DoRequestX. A fault
 * string in the reply goes on to ThrowFault, which picks the exception type. Init has to succeed
 * first, since without a client DoRequestX throws CPACSConnectionFailure.
 */
#include "archlink/session/kelvisecurity.h"

#include "archlink/session/kelvi.h"
#include "archlink/session/nexdatarequest.h"
#include "archlink/session/pacsexception.h"
#include "basecraft/eventlog.h"
#include "basecraft/soap.h"
#include "basecraft/xmlutil.h"

namespace {

const wchar_t kMaskedPassword[] = L"********";
const wchar_t kServicePath[] = L"/axis/services/fenwold.service.SecuritySvc";

bool IsHttps(const CString& url) { return url.Left(8).CompareNoCase(L"https://") == 0; }

} // namespace

CKelviSecurity::CKelviSecurity() = default;
// Defined here because the header only forward-declares CGSoapServer, and unique_ptr needs the
// complete type to delete it.
CKelviSecurity::~CKelviSecurity() = default;

bool CKelviSecurity::Init(const CString& url, const CString& user, const CString& password) {
    try {
        // Thrown inside the try block so that a refused URL reaches the caller as
        // CPACSConnectionFailure, like a client that fails to initialise.
        if (!IsHttps(url))
            throw CGSoapServerException(L"The security web service must be reached over https: " + url);
        // The client is set up in a local pointer and becomes a member after InitX has returned,
        // so an exception leaves the earlier client and credentials in place.
        auto soap = std::make_unique<CGSoapServer>(url, false, CString());
        soap->SetVerifyAlways();
        soap->InitX(user, password, 30000);
        m_soap = std::move(soap);
    } catch (const CGSoapServerException& e) {
        throw CPACSConnectionFailure(L"SoapServer Initialization", e);
    }
    m_strUser = user;
    m_strPassword = password;
    return true;
}

CString CKelviSecurity::Envelope(const CString& operation, const CString* parameters, int count) {
    const CString local = CString(L"http://localhost") + kServicePath + kServicePath;
    CString text = operation == L"changePassword" ? L"<?xml version='1.0' encoding='utf-8' ?>"
                                                  : L"<?xml version='1.0' encoding='utf-8'?>";
    text += L"<soap:Envelope xmlns:soap='http://schemas.xmlsoap.org/soap/envelope/'"
            L" xmlns:soapenc='http://schemas.xmlsoap.org/soap/encoding/'"
            L" xmlns:tns='" +
            local + L"' xmlns:types='" + local +
            L"/encodedTypes'"
            L" xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"
            L" xmlns:xsd='http://www.w3.org/2001/XMLSchema'>"
            L"<soap:Body soap:encodingStyle='http://schemas.xmlsoap.org/soap/encoding/'>"
            L"<q1:" +
            operation + L" xmlns:q1='http://www.trevane.com/axis/fenwold.service.SecuritySvc'>";
    // Parameters are named by position: "ann" and "x&y" become in0 with ann and in1 with x&amp;y.
    // The array order is therefore part of the request. The operation name is inserted unescaped
    // and must be a valid XML name.
    for (int i = 0; i < count; ++i)
        text += FormatString(L"<in%d xsi:type='xsd:string'>", i) + NNexdata::EscapeXml(parameters[i]) +
                FormatString(L"</in%d>", i);
    text += L"</q1:" + operation + L"></soap:Body></soap:Envelope>";
    return text;
}

void CKelviSecurity::AuthenticateAndGetInfo(bool withHostAndIp) {
    CString parameters[4] = {m_strUser, m_strPassword, CKelvi::GetHostName(), CKelvi::GetIPAddress()};
    const CString operation = withHostAndIp ? L"authenticateAndGetInfoIP" : L"authenticateAndGetInfo";
    // A count of 2 stops the envelope after the password; host name and address are looked up in
    // both cases but then left out.
    const int count = withHostAndIp ? 4 : 2;
    const CString envelope = Envelope(operation, parameters, count);
    // Masking must follow the building of the real envelope, otherwise the asterisks would be sent
    // as the password.
    parameters[1] = kMaskedPassword;
    DoRequestX(envelope, Envelope(operation, parameters, count));
}

void CKelviSecurity::ChangePassword(const CString& newPassword) {
    CString parameters[3] = {m_strUser, m_strPassword, newPassword};
    const CString envelope = Envelope(L"changePassword", parameters, 3);
    parameters[1] = parameters[2] = kMaskedPassword;
    DoRequestX(envelope, Envelope(L"changePassword", parameters, 3));
    // Reached only when DoRequestX has thrown nothing, so a fault from the service leaves no
    // success entry.
    NGEventLog::LogIf(NGEventLog::Information, 13497, [&] {
        return NGEventLog::CMessage(L"Pacs password succesfully changed for user: %1") << m_strUser;
    });
}

IXMLDOMDocument2Ptr CKelviSecurity::DoRequestX(const CString& envelope, const CString& context) {
    if (!m_soap) throw CPACSConnectionFailure(context, CGSoapServerException(L"SOAP client not initialised"));
    CString faultString, faultCode;
    IXMLDOMDocument2Ptr response;
    try {
        IXMLDOMDocument2Ptr request = NGXml::CreateDocumentX(CString(), false, true, true);
        request->loadXML(envelope);
        response = m_soap->DoRequestX(request, &faultString, &faultCode);
    } catch (const CGSoapServerException& e) {
        throw CPACSConnectionFailure(context, e);
    } catch (const _com_error& e) {
        // COM errors are wrapped so that callers get the same exception type, with the masked
        // context, as for a SOAP client error.
        throw CPACSConnectionFailure(context, CGSoapServerException(L"SOAP request failed: " + CString(e.Description())));
    }
    if (!faultString.IsEmpty()) ThrowFault(context, faultString);
    return response;
}

void CKelviSecurity::ThrowFault(const CString& context, const CString& faultString) {
    // The name is cut at the first colon before its last dot is sought, so dots in the message do
    // no harm. "a.b.PasswordExpiredException: too old" gives the name PasswordExpiredException and
    // the message " too old", leading space included.
    const int colon = faultString.Find(L':');
    CString name = colon < 0 ? faultString : faultString.Left(colon);
    const CString message = colon < 0 ? CString() : faultString.Mid(colon + 1);
    if (const int dot = name.ReverseFind(L'.'); dot >= 0) name = name.Mid(dot + 1);
    // A prefix test, unlike the whole-name comparisons below: LdapX and LDAPException both end
    // here.
    if (name.Left(4).CompareNoCase(L"Ldap") == 0 && name.GetLength() >= 4)
        throw CPACSLDAPLogonException(context, name, message);
    if (name == L"InvalidLoginException") throw CPACSInvalidLoginException(context, name, message);
    if (name == L"PasswordExpiredException") throw CPACSPasswordExpiredException(context, name, message);
    if (name == L"InactiveUserException") throw CPACSInactiveUserException(context, name, message);
    if (name == L"AccountTemporarilyDisabledException")
        throw CPACSAccountTemporarilyDisabledException(context, name, message);
    if (name == L"EmergencyAccountExpiredException") throw CPACSAccountExpiredException(context, name, message);
    // Four kinds of refusal share one exception type; the name, passed as the exception's message,
    // still tells them apart.
    if (name == L"PasswordValidationException" || name == L"ShortLengthPasswordValidationException" ||
        name == L"DefaultPasswordDictionaryException" || name == L"PasswordHistoryException")
        throw CPACSInvalidPasswordException(context, name, message);
    throw CPACSUnknownException(context, name, message);
}
