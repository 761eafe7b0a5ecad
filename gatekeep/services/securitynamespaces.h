// The namespaces of the PACS security web services: the standard ones, and
// those the PACS middle tier defines, which are settings of the "PACS" key
// (the defaults are the middle tier's own).
#pragma once

#include "platform/cstring.h"

namespace NSecurityNamespaces {

inline constexpr const wchar_t* kSoapEnvelope = L"http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const wchar_t* kSoapEncoding = L"http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr const wchar_t* kSchemaInstance = L"http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const wchar_t* kSchema = L"http://www.w3.org/2001/XMLSchema";
// Apache SOAP's map type.
inline constexpr const wchar_t* kMap = L"http://xml.apache.org/xml-soap";
inline constexpr const wchar_t* kBean = L"urn:BeanService";

// The server-defined namespaces, each read from the "PACS" value of the
// same name ("PacsSecuritySvcNamespace", ...).
struct SServerNamespaces {
    // PacsSecuritySvc: its operations, its user records, its address as the
    // requests declare it and as its answers do.
    CString pacsSecuritySvc;
    CString pacsSecuritySvcUser;
    CString pacsSecuritySvcAddress;
    CString pacsSecuritySvcResponseAddress;
    // SpineConfigurationSvc: its operations and its address.
    CString spineConfigurationSvc;
    CString spineConfigurationSvcAddress;
    // SecuritySvc: the types its requests declare, its operations.
    CString securitySvcType;
    CString securitySvc;
    // The smart-card authentication document.
    CString authenticationSchema;
};

// The settings now, each missing or empty one as its default.
SServerNamespaces Read();
// The defaults alone.
SServerNamespaces Defaults();

} // namespace NSecurityNamespaces
