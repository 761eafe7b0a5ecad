/*
 * Turns response text into a checked XML document and reads values from it. Read binds the XPath
 * prefixes, parses the text and throws if the server answered with an error element. The other
 * readers take such a document and report a missing value by a special result, not by an
 * exception. They depend on the prefixes being bound, since their paths use nexdata.
 */
#include "archlink/session/pacsresponse.h"

#include "archlink/session/nexdatarequest.h"
#include "basecraft/eventlog.h"
#include "basecraft/schemacache.h"
#include "basecraft/xmlutil.h"
#include "platform/comvariant.h"

#include <climits>
#include <cwctype>

namespace NPacsResponse {

namespace {

const wchar_t kErrorResponse[] = L"/nexdata:nexdataresponse/nexdata:errorresponse";
const wchar_t kMajorVersion[] =
    L"/nexdata:nexdataresponse/nexdata:logonresponse/nexdata:pacs-db-version/nexdata:major-version";
const wchar_t kMinorVersion[] =
    L"/nexdata:nexdataresponse/nexdata:logonresponse/nexdata:pacs-db-version/nexdata:minor-version";
const wchar_t kGroups[] = L"/nexdata:nexdataresponse/nexdata:logonresponse/nexdata:group";
const wchar_t kExamCKey[] = L"/nexdata:nexdataresponse/nexdata:getexamkeyforstudyresponse/nexdata:rp/nexdata:exam_ckey";

void Bind(const wchar_t* prefix, const CString& uri) {
    // A refused binding is logged and not raised, so reading continues with whatever the prefix is
    // bound to.
    if (!CGXMLSchemaCache::Instance()->AddNamespace(prefix, uri) && NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, -1,
                        NGEventLog::CMessage(L"XML prefix %1 is bound elsewhere than to %2") << prefix << uri);
}

// The attribute as a 32-bit number, as the COM variant conversion reads it.
long ToLongX(IXMLDOMElement* element, const wchar_t* name) {
    CString text;
    // A missing attribute and one that is not a number both raise COM errors, which Read reports
    // as CPACSConnectionFailure when they come up while it builds the server's exception.
    if (!element->getAttribute(name, &text))
        NPlat::ThrowComError(DISP_E_TYPEMISMATCH, CString(L"attribute ") + name + L" missing");
    CComVariant value(text.GetString());
    const HRESULT hr = value.ChangeType(VT_I4);
    if (FAILED(hr)) NPlat::ThrowComError(hr, CString(L"attribute ") + name + L" is not a number: " + text);
    return value.lVal;
}

} // namespace

void BindPrefixes() {
    Bind(L"nexdata", NNexdata::kNamespace);
    Bind(L"dx", NNexdata::GetProductNamespace());
}

IXMLDOMDocument2Ptr Read(const CString& context, const CString& response) {
    try {
        // Has to precede the error query below, which uses the nexdata prefix.
        BindPrefixes();
        IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, true, true);
        // loadXML reports malformed text by its return value, so it needs this check; the parser's
        // explanation becomes the exception's detail.
        if (!document->loadXML(response))
            throw CPACSUnknownException(context, CString(), NGXml::FormatParseError(document->get_parseError()));
        // The exception thrown here is no _com_error, so it passes the handler below with its
        // fault code intact.
        if (IXMLDOMNodePtr error = document->selectSingleNode(kErrorResponse)) throw CreateException(context, error);
        return document;
    } catch (const _com_error& e) {
        throw CPACSConnectionFailure(context, CGExceptionWrapComError(e));
    }
}

CPACSRequestFailed CreateException(const CString& context, IXMLDOMNode* errorResponse) {
    CString detail = L"<Unknown error>";
    if (IXMLDOMNodePtr log = errorResponse->selectSingleNode(L"nexdata:log")) {
        CString level;
        if (IXMLDOMElementPtr element = log) element->getAttribute(L"level", &level);
        // A log element with level "fatal" and text "disk full" gives "fatal: disk full"; without
        // a log element the placeholder stays.
        detail = level + L": " + log->get_text();
    }
    // The smart pointer asks the node for its element interface and is null when the node is not
    // an element.
    IXMLDOMElementPtr element = errorResponse;
    if (!element) NPlat::ThrowComError(E_NOINTERFACE, L"the error response is no element");
    // Going through unsigned int keeps the value within 32 bits even where long has 64: -1 becomes
    // 4294967295 on either platform.
    const unsigned long hise = static_cast<unsigned long>(static_cast<unsigned int>(ToLongX(element, L"hise")));
    return CPACSRequestFailed(context, hise, detail);
}

NPacs::EPacsVersion GetVersionInfo(IXMLDOMNode* document) {
    IXMLDOMNodePtr major = document->selectSingleNode(kMajorVersion);
    IXMLDOMNodePtr minor = document->selectSingleNode(kMinorVersion);
    // Both elements are required, although minor is read only for major version 2. A response with
    // major 8 and no minor is thus unknown.
    if (!major || !minor) return NPacs::eUnknownVersion;
    switch (LeadingInt(major->get_text())) {
    case 8: return NPacs::eDbVersion8;
    // Major 2 with minor 0 gives eDbVersion2_0, and minor 3 gives eDbVersion2_x. Minor text
    // without leading digits reads as 0.
    case 2: return LeadingInt(minor->get_text()) == 0 ? NPacs::eDbVersion2_0 : NPacs::eDbVersion2_x;
    case 3: return NPacs::eDbVersion3;
    default: return NPacs::eUnknownVersion;
    }
}

void GetGroupSettings(RG<CString>* groups, IXMLDOMNode* document) {
    // Earlier entries are discarded, so a response without groups leaves the list empty. Repeated
    // groups are kept.
    groups->RemoveAll();
    IXMLDOMNodeListPtr nodes = document->selectNodes(kGroups);
    for (long i = 0; nodes && i < nodes->get_length(); ++i) groups->Add(nodes->get_item(i)->get_text());
}

int GetExamCKey(IXMLDOMNode* document) {
    IXMLDOMNodePtr key = document->selectSingleNode(kExamCKey);
    // Only a missing element gives -1; text without leading digits gives 0, which callers take for
    // a real key.
    return key ? LeadingInt(key->get_text()) : -1;
}

// Reads optional white space, one sign and digits, then ignores the rest: " -12abc" gives -12, and
// empty text gives 0.
int LeadingInt(const CString& text) {
    int i = 0;
    const int length = text.GetLength();
    while (i < length && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
    bool negative = false;
    // The increment consumes either sign, but only a minus sets the flag.
    if (i < length && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    long long value = 0;
    for (; i < length && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Clamping after each digit keeps the next multiplication far below the long long limit.
        // The ceiling is 2147483648, one above INT_MAX, so that "-2147483648" can still be
        // reached. "99999999999" stops there and is lowered to 2147483647 below.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

} // namespace NPacsResponse
