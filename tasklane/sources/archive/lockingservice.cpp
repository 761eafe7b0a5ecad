#include "tasklane/sources/archive/lockingservice.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/xmlutil.h"

namespace NLockingService {

const wchar_t* const kServiceNamespace = L"TrevaneHealthcare.Nubrion.Marnholm";
const wchar_t* const kSettingsKey = L"LockingService";
const wchar_t* const kPortValue = L"PortNr";
const wchar_t* const kTimeoutValue = L"Timeout";

namespace {

const wchar_t* const kLockEnvelopeNamespace = L"http://schemas.xmlsoap.org/soap/envelope/";
const wchar_t* const kLockContractNamespace = L"http://schemas.datacontract.org/2004/07/System.Net";
constexpr DWORD kLockDefaultPort = 8000;
constexpr DWORD kLockDefaultTimeoutMs = 30000;
const wchar_t* const kLockResultPath = L"/soap:Envelope/soap:Body/lock:LockResponse/lock:LockResult/";

DWORD ReadLockSetting(const wchar_t* name, DWORD fallback) {
    CGKey key;
    if (!key.OpenVestral(kSettingsKey, false, false)) return fallback;
    DWORD value = 0;
    return key.GetTagDWORD(&value, name) ? value : fallback;
}

// An element of the service's namespace, with its text when it is a leaf.
IXMLDOMElementPtr LockElement(IXMLDOMDocument* document, IXMLDOMNode* parent, const wchar_t* name,
                              const CString* text = nullptr) {
    IXMLDOMElementPtr element = document->createNode(NODE_ELEMENT, name, kServiceNamespace);
    // The value is the element's text: markup in it stays text.
    if (text) element->appendChild(document->createTextNode(*text));
    return parent->appendChild(element);
}

void AddLockEntity(IXMLDOMDocument* document, IXMLDOMNode* parent, const CString& studyUid) {
    IXMLDOMElementPtr entity = LockElement(document, parent, L"lockEntity");
    const CString study(L"Study");
    LockElement(document, entity, L"EntityType", &study);
    LockElement(document, entity, L"Id", &studyUid);
}

void AddClientInfo(IXMLDOMDocument* document, IXMLDOMNode* parent, const SClientInfo& client) {
    IXMLDOMElementPtr info = LockElement(document, parent, L"clientInfo");
    LockElement(document, info, L"AeTitle", &client.aeTitle);
    LockElement(document, info, L"HostName", &client.hostName);
    LockElement(document, info, L"ProductName", &client.productName);
    LockElement(document, info, L"UserName", &client.userName);
}

void AddArchiveInfo(IXMLDOMDocument* document, IXMLDOMNode* parent, const SArchiveInfo& archive) {
    IXMLDOMElementPtr info = LockElement(document, parent, L"archiveInfo");
    LockElement(document, info, L"AeTitle", &archive.aeTitle);
    LockElement(document, info, L"Id", &archive.id);
}

// A new envelope whose body holds the operation element, which is returned.
IXMLDOMElementPtr NewLockEnvelopeX(IXMLDOMDocument2Ptr* document, const wchar_t* operation) {
    *document = NGXml::CreateDocumentX(CString(), false, false, false);
    IXMLDOMElementPtr envelope = (*document)->createNode(NODE_ELEMENT, L"s:Envelope", kLockEnvelopeNamespace);
    envelope->setAttribute(L"xmlns", kServiceNamespace);
    envelope->setAttribute(L"xmlns:a", kLockContractNamespace);
    (*document)->appendChild(envelope);
    IXMLDOMElementPtr body = (*document)->createNode(NODE_ELEMENT, L"s:Body", kLockEnvelopeNamespace);
    envelope->appendChild(body);
    return LockElement(*document, body, operation);
}

// A request about one study of this client: the study, then the client.
IXMLDOMDocument2Ptr BuildStudyRequestX(const wchar_t* operation, const CString& studyUid, const SClientInfo& client) {
    IXMLDOMDocument2Ptr document;
    IXMLDOMElementPtr request = NewLockEnvelopeX(&document, operation);
    AddLockEntity(document, request, studyUid);
    AddClientInfo(document, request, client);
    return document;
}

} // namespace

CString GetUrl(const CString& host) {
    return FormatString(L"http://%s:%d/services/LockingService", host.GetString(),
                        static_cast<int>(ReadLockSetting(kPortValue, kLockDefaultPort)));
}

long GetTimeout() { return static_cast<long>(ReadLockSetting(kTimeoutValue, kLockDefaultTimeoutMs)); }

CString LockTypeToText(int type) {
    switch (type) {
    case 1: return L"Read";
    case 2: return L"Write";
    case 3: return L"Exclusive";
    default: return L"None";
    }
}

int LockTypeFromText(const CString& text) {
    if (text.CompareNoCase(L"Read") == 0) return 1;
    if (text.CompareNoCase(L"Write") == 0) return 2;
    if (text.CompareNoCase(L"Exclusive") == 0) return 3;
    return 0;
}

void AddSelectionNamespace(IXMLDOMDocument2* document, const CString& declaration) {
    document->setProperty(L"SelectionNamespaces", document->getProperty(L"SelectionNamespaces") + L" " + declaration);
}

CString GetElementText(IXMLDOMDocument2* document, const CString& path) {
    if (IXMLDOMNodePtr node = document->selectSingleNode(path)) return node->get_text();
    NGEventLog::LogIf(NGEventLog::Information, 0, [&] {
        return NGEventLog::CMessage(L"Unable to find xml element %1 in webservice response") << path;
    });
    return CString();
}

IXMLDOMDocument2Ptr BuildLockX(const CString& lockType, const CString& studyUid, const SClientInfo& client,
                               const SArchiveInfo& archive) {
    IXMLDOMDocument2Ptr document;
    IXMLDOMElementPtr lock = NewLockEnvelopeX(&document, L"Lock");
    LockElement(document, lock, L"lockType", &lockType);
    AddLockEntity(document, lock, studyUid);
    AddClientInfo(document, lock, client);
    AddArchiveInfo(document, lock, archive);
    return document;
}

IXMLDOMDocument2Ptr BuildUnlockX(const CString& studyUid, const SClientInfo& client) {
    return BuildStudyRequestX(L"Unlock", studyUid, client);
}

IXMLDOMDocument2Ptr BuildRetrieveLockTypeX(const CString& studyUid, const SClientInfo& client) {
    return BuildStudyRequestX(L"RetrieveLockType", studyUid, client);
}

IXMLDOMDocument2Ptr BuildReleaseAllLocksX(const SClientInfo& client) {
    IXMLDOMDocument2Ptr document;
    IXMLDOMElementPtr request = NewLockEnvelopeX(&document, L"ReleaseAllLocksByHost");
    AddClientInfo(document, request, client);
    return document;
}

IXMLDOMDocument2Ptr BuildVerifyArchiveX(const SArchiveInfo& archive) {
    IXMLDOMDocument2Ptr document;
    IXMLDOMElementPtr request = NewLockEnvelopeX(&document, L"VerifyArchive");
    AddArchiveInfo(document, request, archive);
    return document;
}

void ReadLockResponse(IXMLDOMDocument2* response, SLockAnswer* answer) {
    const CString base(kLockResultPath);
    answer->success = GetElementText(response, base + L"lock:Success");
    answer->lockType = GetElementText(response, base + L"lock:LockType");
    answer->oleDateTime = GetElementText(response, base + L"lock:OleDateTime");
    if (answer->success.CompareNoCase(L"true") != 0) {
        answer->ownerUser = GetElementText(response, base + L"lock:LockOwner/lock:UserName");
        answer->ownerHost = GetElementText(response, base + L"lock:LockOwner/lock:HostName");
        answer->errorMessage = GetElementText(response, base + L"lock:ErrorMessage");
    }
}

CString ReadUnlockResponse(IXMLDOMDocument2* response) {
    return GetElementText(response, L"/soap:Envelope/soap:Body/lock:UnlockResponse/lock:UnlockResult");
}

CString ReadRetrieveLockTypeResponse(IXMLDOMDocument2* response) {
    return GetElementText(response,
                          L"/soap:Envelope/soap:Body/lock:RetrieveLockTypeResponse/lock:RetrieveLockTypeResult");
}

CString ReadVerifyArchiveResponse(IXMLDOMDocument2* response) {
    return GetElementText(response, L"/soap:Envelope/soap:Body/lock:VerifyArchiveResponse/lock:VerifyArchiveResult");
}

} // namespace NLockingService
