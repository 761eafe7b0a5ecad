/*
 * Turns locking requests into SOAP text and SOAP answers into plain strings, and leaves the
 * posting to the caller. A Build function assembles a DOM envelope through CLockEnvelope, and
 * EnvelopeText then writes that tree out by hand. On the way back, the Read functions select nodes
 * by paths with the prefixes soap and lock, so both must be bound on the answer first, lock
 * through GetSelectionNamespace and AddSelectionNamespace. The namespace bound there must equal
 * the one the answer uses, or the paths match nothing.
 */
#include "tasklane/sources/archive/lockingservice.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/xmlutil.h"

namespace NLockingService {

const wchar_t* const kSettingsKey = L"LockingService";
const wchar_t* const kPortValue = L"PortNr";
const wchar_t* const kTimeoutValue = L"Timeout";
const wchar_t* const kNamespaceValue = L"Namespace";
const wchar_t* const kDefaultNamespace = L"Orvantis.Nubrion.Marnholm";

namespace {

const wchar_t* const kLockEnvelopeNamespace = L"http://schemas.xmlsoap.org/soap/envelope/";
const wchar_t* const kLockContractNamespace = L"http://schemas.datacontract.org/2004/07/System.Net";
constexpr DWORD kLockDefaultPort = 8000;
constexpr DWORD kLockDefaultTimeoutMs = 30000;
const wchar_t* const kLockResultPath = L"/soap:Envelope/soap:Body/lock:LockResponse/lock:LockResult/";

// A missing value is written with its default, so that the settings show
// what the client uses; where the key cannot be written the default is
// only used.
DWORD ReadLockSetting(const wchar_t* name, DWORD fallback) {
    CGKey key;
    // The second open, without write access, lets a stored value still count where the key is
    // read-only; the fallback is returned directly when neither open succeeds.
    if (!key.OpenVestral(kSettingsKey, true, false) && !key.OpenVestral(kSettingsKey, false, false)) return fallback;
    return key.GetTagDWORD(name, fallback, true);
}

CString Escaped(CString text, bool attribute) {
    // The ampersand must go first: "a<b" becomes "a&lt;b", whereas replacing it last would turn
    // that into "a&amp;lt;b".
    text.Replace(L"&", L"&amp;");
    text.Replace(L"<", L"&lt;");
    text.Replace(L">", L"&gt;");
    // Only the single quote needs this, because EnvelopeText delimits its attributes with single
    // quotes.
    if (attribute) text.Replace(L"'", L"&apos;");
    return text;
}

// An element and what it holds: elements and texts, which is all a
// request body has.
void AppendElement(IXMLDOMNode* element, CString* out) {
    // The name is written as the node holds it, and attributes are not written at all, so a
    // request must carry its data in elements and texts.
    const CString name = element->get_nodeName();
    *out += L"<" + name + L">";
    // Children are written in document order, depth first. A UserName of "A&B" comes out as
    // <UserName>A&amp;B</UserName>, and an element without children as an opening and a closing
    // tag.
    for (IXMLDOMNodePtr child = element->get_firstChild(); child; child = child->get_nextSibling()) {
        if (child->get_nodeType() == NODE_ELEMENT)
            AppendElement(child, out);
        else if (child->get_nodeType() == NODE_TEXT)
            *out += Escaped(child->get_text(), false);
    }
    *out += L"</" + name + L">";
}

// The elements of one envelope, their bodies in the service's namespace.
class CLockEnvelope {
public:
    CLockEnvelope(const CString& serviceNamespace, const wchar_t* operation)
        : m_namespace(serviceNamespace), m_document(NGXml::CreateDocumentX(CString(), false, false, false)) {
        IXMLDOMElementPtr envelope = m_document->createNode(NODE_ELEMENT, L"s:Envelope", kLockEnvelopeNamespace);
        envelope->setAttribute(L"xmlns", m_namespace);
        envelope->setAttribute(L"xmlns:a", kLockContractNamespace);
        m_document->appendChild(envelope);
        IXMLDOMElementPtr body = m_document->createNode(NODE_ELEMENT, L"s:Body", kLockEnvelopeNamespace);
        envelope->appendChild(body);
        // EnvelopeText finds the operation again as the first child of the body, so nothing may be
        // placed before it there.
        m_operation = Add(body, operation);
    }

    // The returned smart pointer holds its own reference, so the document outlives the local
    // CLockEnvelope that built it.
    IXMLDOMDocument2Ptr Document() const { return m_document; }
    IXMLDOMElementPtr Operation() const { return m_operation; }

    // An element of the service's namespace, with its text when it is a leaf.
    IXMLDOMElementPtr Add(IXMLDOMNode* parent, const wchar_t* name, const CString* text = nullptr) {
        // The namespace is given to each element explicitly, since a DOM element does not take it
        // from its parent; EnvelopeText reads it back from the operation.
        IXMLDOMElementPtr element = m_document->createNode(NODE_ELEMENT, name, m_namespace);
        // The value is the element's text: markup in it stays text.
        if (text) element->appendChild(m_document->createTextNode(*text));
        // Returns the appended element, so that a caller can go on to fill it. Elements are
        // appended, so the order of the calls is the order on the wire.
        return parent->appendChild(element);
    }
    void AddLockEntity(const CString& studyUid) {
        IXMLDOMElementPtr entity = Add(m_operation, L"lockEntity");
        const CString study(L"Study");
        Add(entity, L"EntityType", &study);
        Add(entity, L"Id", &studyUid);
    }
    void AddClientInfo(const SClientInfo& client) {
        IXMLDOMElementPtr info = Add(m_operation, L"clientInfo");
        Add(info, L"AeTitle", &client.aeTitle);
        Add(info, L"HostName", &client.hostName);
        Add(info, L"ProductName", &client.productName);
        Add(info, L"UserName", &client.userName);
    }
    void AddArchiveInfo(const SArchiveInfo& archive) {
        IXMLDOMElementPtr info = Add(m_operation, L"archiveInfo");
        Add(info, L"AeTitle", &archive.aeTitle);
        Add(info, L"Id", &archive.id);
    }

private:
    CString m_namespace;
    IXMLDOMDocument2Ptr m_document;
    IXMLDOMElementPtr m_operation;
};

// A request about one study of this client: the study, then the client.
IXMLDOMDocument2Ptr BuildStudyRequestX(const CString& serviceNamespace, const wchar_t* operation,
                                       const CString& studyUid, const SClientInfo& client) {
    CLockEnvelope envelope(serviceNamespace, operation);
    envelope.AddLockEntity(studyUid);
    envelope.AddClientInfo(client);
    return envelope.Document();
}

} // namespace

CString GetUrl(const CString& host) {
    return FormatString(L"http://%s:%d/services/LockingService", host.GetString(),
                        static_cast<int>(ReadLockSetting(kPortValue, kLockDefaultPort)));
}

long GetTimeout() { return static_cast<long>(ReadLockSetting(kTimeoutValue, kLockDefaultTimeoutMs)); }

CString GetServiceNamespace() {
    CGKey key;
    CString value;
    // Unlike the port and the timeout, a missing or empty namespace is not written back to the
    // settings.
    if (!key.OpenVestral(kSettingsKey, false, false) || !key.GetTagCString(&value, kNamespaceValue) || value.IsEmpty())
        return kDefaultNamespace;
    // GetSelectionNamespace puts the value between single quotes without escaping it, so a quote
    // in it would end the declaration early.
    if (value.FindOneOf(L"'\"<&") >= 0) {
        NGEventLog::LogIf(NGEventLog::Warning, -1, [&] {
            return NGEventLog::CMessage(L"Locking service namespace %1 is not usable; %2 is used")
                   << value << kDefaultNamespace;
        });
        return kDefaultNamespace;
    }
    return value;
}

CString GetSelectionNamespace(const CString& serviceNamespace) { return L"xmlns:lock='" + serviceNamespace + L"'"; }

// Together with LockTypeFromText this keeps 1 to 3 intact: 2 gives "Write" and then 2 again. A
// type outside that range, such as 7, gives "None" and comes back as 0.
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
    // Setting the property replaces its whole value, so the old declarations are put in front;
    // without them, prefixes bound earlier, such as soap, would be lost.
    document->setProperty(L"SelectionNamespaces", document->getProperty(L"SelectionNamespaces") + L" " + declaration);
}

CString GetElementText(IXMLDOMDocument2* document, const CString& path) {
    // An element that is present but empty also gives an empty string, without a log entry, so the
    // result alone does not tell the two cases apart.
    if (IXMLDOMNodePtr node = document->selectSingleNode(path)) return node->get_text();
    NGEventLog::LogIf(NGEventLog::Information, 0, [&] {
        return NGEventLog::CMessage(L"Unable to find xml element %1 in webservice response") << path;
    });
    return CString();
}

IXMLDOMDocument2Ptr BuildLockX(const CString& serviceNamespace, const CString& lockType, const CString& studyUid,
                               const SClientInfo& client, const SArchiveInfo& archive) {
    CLockEnvelope envelope(serviceNamespace, L"Lock");
    envelope.Add(envelope.Operation(), L"lockType", &lockType);
    envelope.AddLockEntity(studyUid);
    envelope.AddClientInfo(client);
    envelope.AddArchiveInfo(archive);
    return envelope.Document();
}

IXMLDOMDocument2Ptr BuildUnlockX(const CString& serviceNamespace, const CString& studyUid, const SClientInfo& client) {
    return BuildStudyRequestX(serviceNamespace, L"Unlock", studyUid, client);
}

IXMLDOMDocument2Ptr BuildRetrieveLockTypeX(const CString& serviceNamespace, const CString& studyUid,
                                           const SClientInfo& client) {
    return BuildStudyRequestX(serviceNamespace, L"RetrieveLockType", studyUid, client);
}

IXMLDOMDocument2Ptr BuildReleaseAllLocksX(const CString& serviceNamespace, const SClientInfo& client) {
    CLockEnvelope envelope(serviceNamespace, L"ReleaseAllLocksByHost");
    envelope.AddClientInfo(client);
    return envelope.Document();
}

IXMLDOMDocument2Ptr BuildVerifyArchiveX(const CString& serviceNamespace, const SArchiveInfo& archive) {
    CLockEnvelope envelope(serviceNamespace, L"VerifyArchive");
    envelope.AddArchiveInfo(archive);
    return envelope.Document();
}

CString EnvelopeText(IXMLDOMDocument* envelope) {
    IXMLDOMElementPtr root = envelope->get_documentElement();
    IXMLDOMNodePtr body = root ? root->get_firstChild() : IXMLDOMNodePtr();
    IXMLDOMNodePtr operation = body ? body->get_firstChild() : IXMLDOMNodePtr();
    // An envelope without root, body or operation cannot be written; callers must be ready for
    // this exception.
    if (!operation) throw _com_error(E_INVALIDARG);
    // The operation's namespace becomes the default one on the envelope, so the unprefixed
    // elements below inherit it and need no declaration of their own.
    CString text = L"<?xml version='1.0' encoding='utf-8'?><s:Envelope xmlns='" +
                   Escaped(operation->get_namespaceURI(), true) + L"' xmlns:s='" + kLockEnvelopeNamespace +
                   L"' xmlns:a='" + kLockContractNamespace + L"'><s:Body>";
    AppendElement(operation, &text);
    return text + L"</s:Body></s:Envelope>";
}

void ReadLockResponse(IXMLDOMDocument2* response, SLockAnswer* answer) {
    const CString base(kLockResultPath);
    answer->success = GetElementText(response, base + L"lock:Success");
    answer->lockType = GetElementText(response, base + L"lock:LockType");
    answer->oleDateTime = GetElementText(response, base + L"lock:OleDateTime");
    // Any case of "true" counts as success, and the owner and error fields then keep what the
    // caller had in them. A missing Success element reads as empty and so takes the failure
    // branch.
    if (answer->success.CompareNoCase(L"true") != 0) {
        answer->ownerUser = GetElementText(response, base + L"lock:LockOwner/lock:UserName");
        answer->ownerHost = GetElementText(response, base + L"lock:LockOwner/lock:HostName");
        answer->errorMessage = GetElementText(response, base + L"lock:ErrorMessage");
    }
}

// The text is returned as the service sent it; judging it is left to the caller, for whom empty
// can mean that the element was missing.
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
