// NNexdata: the request texts of the PACS data-request vocabulary that the
// client builds itself (log-on, log-off, exam key, exam notes, node
// reference), the namespaces of its responses and the XPath prefixes bound
// to them. Every inserted value is escaped for XML, so no user name,
// password or UID can change the shape of a request.
#pragma once

#include "pixelvane/nexdatans.h"
#include "platform/cstring.h"

namespace NNexdata {

// The default namespace of requests and responses ("nexdata" in XPath).
inline constexpr const wchar_t* kNamespace = STR_NEXDATA_XML_NAMESPACE;
// What the product namespace ("dx") is when the deployment sets none.
inline constexpr const wchar_t* kDefaultProductNamespace = L"http://www.trevane.com/Drevant";

// The product namespace URI: the application key's "PACS" value
// "ProductNamespace", else the default.
CString GetProductNamespace();

// The text with & < > " ' written as entity references.
CString EscapeXml(const CString& text);

struct SLogon {
    CString user;
    CString password;
    CString hostName;
    CString ipAddress;
    bool ldap = false;
    CString sessionId;
};

CString LogonRequest(const SLogon& logon);
CString LogoffRequest(const CString& sessionId);
CString ExamKeyRequest(const CString& studyInstanceUid);
// Around a node reference; an empty reference gives an empty getinfo element.
CString ExamNotesRequest(const CString& nodeRef);
CString NodeRef(int examKey, const CString& productNamespace);

} // namespace NNexdata
