// CKelviSecurity: the PACS security web service over SOAP: the
// authenticate calls before a log-on and the password change. Its SOAP
// faults become the PACS exceptions of the log-on.
#pragma once

#include "platform/cstring.h"
#include "platform/xmldom.h"

#include <memory>

class CGSoapServer;

class CKelviSecurity {
public:
    CKelviSecurity();
    ~CKelviSecurity();
    CKelviSecurity(const CKelviSecurity&) = delete;
    CKelviSecurity& operator=(const CKelviSecurity&) = delete;

    // The service must be reached over https: its requests carry the
    // password. CPACSConnectionFailure when the client cannot be made.
    bool Init(const CString& url, const CString& user, const CString& password);
    // authenticateAndGetInfoIP with the local host name and address when
    // withHostAndIp, else authenticateAndGetInfo; the answer is not read.
    void AuthenticateAndGetInfo(bool withHostAndIp);
    // The kept password stays the old one.
    void ChangePassword(const CString& newPassword);

    // The SOAP request of an operation; every parameter escaped for XML.
    static CString Envelope(const CString& operation, const CString* parameters, int count);
    // Throws the PACS exception that the fault string names; never returns.
    [[noreturn]] static void ThrowFault(const CString& context, const CString& faultString);

private:
    // context: the envelope as exceptions carry it, passwords masked.
    IXMLDOMDocument2Ptr DoRequestX(const CString& envelope, const CString& context);

    std::unique_ptr<CGSoapServer> m_soap;
    CString m_strUser;
    CString m_strPassword;
};
