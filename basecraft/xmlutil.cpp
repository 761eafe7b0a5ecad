#include "basecraft/xmlutil.h"

#include "basecraft/comstream.h"
#include "basecraft/encryption.h"
#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/registry.h"
#include "basecraft/schemacache.h"
#include "basecraft/sysutil.h"
#include "platform/lasterror.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <ostream>
#include <sstream>
#include <vector>

namespace {

std::atomic<bool> g_neverValidate{false};

// The verification key of signed XML files. Its private half signs only
// the test files (basecraft/tests/data/xmlsign_test_key.pem); a site
// that signs its own files sets the library key's "SignedXmlPublicKey".
const CString kBuiltInPublicKey =
    L"BgIAAACkAABSU0ExAAQAAAEAAQDLyx0qd8UxY+5hndoKNoK5wkcHfr4E1lPUYm3zfpmxx35BGcw5G9hfWlc7nVAVUwoJOTpn8i4t1XkzeSfI"
    L"RNThWUFJIU6W7cor0BMRvzxqyegah+8GsxmLr6IWE7DYjRHvQq/4Ella+zB/Vx/y2Ll9tQnNcATL7xyKgKERwhzrwg==";

constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002u);
constexpr HRESULT kTypeMismatch = static_cast<HRESULT>(0x80020005u);

void LogXmlUtilError(int id, const NGEventLog::CMessage& message) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error)) NGEventLog::Log(NGEventLog::Error, id, message);
}

// \\?\C:\x becomes C:\x, \\?\server\share\x becomes \\server\share\x.
CString StripXmlLongPathPrefix(const CString& path) {
    if (path.GetLength() < 6 || path.Left(4) != L"\\\\?\\") return path;
    return path[5] == L':' ? path.Mid(4) : L"\\\\" + path.Mid(4);
}

// One step of a node path: the name and the first attribute.
CString NodeStep(IXMLDOMNode* node) {
    try {
        CString step = node->get_nodeName();
        IXMLDOMNamedNodeMapPtr attributes = node->get_attributes();
        if (attributes && attributes->get_length() > 0) {
            IXMLDOMNodePtr first = attributes->get_item(0);
            step += L"[@" + first->get_nodeName() + L"=\"" + first->get_text() + L"\"]";
        }
        return step;
    } catch (_com_error& e) {
        LogXmlUtilError(10677, NGEventLog::CMessage(L"%1%2") << e << L": in GetNodeID");
        return CString();
    }
}

CString IdentityStylesheet(const CString& cdataElements) {
    CString output = L"<xsl:output method=\"xml\" indent=\"yes\" encoding=\"UTF-8\"";
    if (!cdataElements.IsEmpty()) output += L" cdata-section-elements=\"" + cdataElements + L"\"";
    output += L"/>";
    return L"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">" + output +
           L"<xsl:template match=\"/|@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/></xsl:copy>"
           L"</xsl:template></xsl:stylesheet>";
}

} // namespace

namespace NGXml {

void SetNeverValidate(bool never) { g_neverValidate = never; }

IXMLDOMDocument2Ptr CreateDocumentX(CString path, bool validate, bool freeThreaded, bool useSchemaCache) {
    IXMLDOMDocument2Ptr document;
    const HRESULT hr = NPlat::CreateDOMDocument(freeThreaded, &document);
    if (FAILED(hr)) throw _com_error(hr);
    if (g_neverValidate) validate = false;
    if (useSchemaCache) CGXMLSchemaCache::Instance()->ApplyTo(document, !validate);
    document->setProperty(L"NewParser", true);
    document->put_async(false);
    document->put_validateOnParse(validate);
    document->put_resolveExternals(validate);
    if (path.IsEmpty()) return document;
    path = StripXmlLongPathPrefix(path);
    if (!document->load(path)) {
        LogXmlUtilError(10674, NGEventLog::CMessage(L"%1%2%3") << path << L": could not load XML file, reason: "
                                                               << FormatParseError(document->get_parseError()));
        NPlat::ThrowComError(kFileNotFound, NPlat::SystemErrorText(ENOENT));
    }
    return document;
}

bool IsFreeThreadedDOMDocumentX(IXMLDOMDocument* document) {
    if (!document) throw _com_error(E_POINTER);
    return document->GetClassID() == CLSID_FreeThreadedDOMDocument_Text;
}

IXMLDOMElementPtr TransformX(IXMLDOMDocument* stylesheet, IXMLDOMElement* source, bool validate) {
    if (!source) throw _com_error(E_POINTER);
    IXMLDOMDocumentPtr owner = source->get_ownerDocument();
    IXMLDOMDocument2Ptr output = CreateDocumentX(CString(), validate, IsFreeThreadedDOMDocumentX(owner), true);
    source->transformNodeToObject(stylesheet, output);
    IXMLDOMElementPtr result = output->get_documentElement();
    if (!result)
        LogXmlUtilError(10675, NGEventLog::CMessage(L"could not transform XML file, reason: %1")
                                   << FormatParseError(output->get_parseError()));
    return result;
}

CString GetAttribute(IXMLDOMNode* node, CString name, bool missingAllowed) {
    try {
        IXMLDOMElementPtr element(node);
        if (!element) throw _com_error(E_NOINTERFACE);
        CString value;
        if (element->getAttribute(name, &value) || missingAllowed) return value;
        // A missing attribute reads as a null value, which no text can hold.
        NPlat::ThrowComError(kTypeMismatch, L"Type mismatch.");
    } catch (_com_error& e) {
        LogXmlUtilError(10676, NGEventLog::CMessage(L"%1%2%3%4%5")
                                   << L"cannot obtain attribute " << name << L" (" << e << L")");
    }
    return CString();
}

void SetAttribute(IXMLDOMNode* node, CString name, CString value) {
    if (!node) throw _com_error(E_POINTER);
    IXMLDOMAttributePtr attribute = node->get_ownerDocument()->createAttribute(name);
    attribute->put_value(value);
    IXMLDOMNamedNodeMapPtr attributes = node->get_attributes();
    if (!attributes) NPlat::ThrowComError(E_FAIL, L"This node cannot have attributes.");
    attributes->setNamedItem(attribute);
}

void SetText(IXMLDOMNode* node, CString text) {
    try {
        if (!node) throw _com_error(E_POINTER);
        node->put_text(text);
    } catch (_com_error& e) {
        LogXmlUtilError(12912, NGEventLog::CMessage(L"%1%2") << e << L": in SetText");
    }
}

CString GetNodePath(IXMLDOMNode* node) {
    if (!node) return CString();
    try {
        std::vector<IXMLDOMNodePtr> chain;
        for (IXMLDOMNodePtr n(node); n; n = n->get_parentNode()) chain.push_back(n);
        CString path;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if ((*it)->get_nodeType() == NODE_DOCUMENT) {
                path = L"/";
                continue;
            }
            if (!path.IsEmpty() && path != L"/") path += L"/";
            path += NodeStep(*it);
        }
        return path;
    } catch (_com_error& e) {
        LogXmlUtilError(10678, NGEventLog::CMessage(L"%1%2%3") << L"unable to obtain full nodepath (" << e << L")");
        return CString();
    }
}

void SaveNode(CString path, IXMLDOMNode* node) {
    try {
        if (!node) throw _com_error(E_POINTER);
        IXMLDOMDocumentPtr document(node);
        if (!document) {
            IXMLDOMNodePtr copy = node->cloneNode(true);
            IXMLDOMDocument2Ptr holder = CreateDocumentX(CString(), false, true, true);
            holder->appendChild(copy);
            document = holder;
        }
        document->save(path);
    } catch (_com_error& e) {
        LogXmlUtilError(13232, NGEventLog::CMessage(L"com error while trying to save XML output to %1 (%2)")
                                   << path << NGUtil::FormatHresult(e.Error()));
    }
}

CString GetStringRepresentation(IXMLDOMElement* element) {
    if (!element) throw _com_error(E_POINTER);
    CString text = L"<" + element->get_nodeName();
    std::map<CString, CString> attributes; // ordered by name, ordinally
    IXMLDOMNodeListPtr items = element->selectNodes(L"*|@*|text()");
    for (IXMLDOMNodePtr item = items->nextNode(); item; item = items->nextNode()) {
        switch (item->get_nodeType()) {
        case NODE_ELEMENT: text += GetStringRepresentation(IXMLDOMElementPtr(item)); break;
        // CDATA counts like text: multi-string values live in CDATA sections
        // and must not change without breaking the signature.
        case NODE_TEXT:
        case NODE_CDATA_SECTION: text += item->get_text(); break;
        case NODE_ATTRIBUTE: attributes[item->get_nodeName()] = item->get_text(); break;
        default: break;
        }
    }
    // Namespace declarations are attributes too, except the default one.
    IXMLDOMNamedNodeMapPtr all = element->get_attributes();
    for (long i = 0; all && i < all->get_length(); ++i) {
        IXMLDOMNodePtr a = all->get_item(i);
        const CString name = a->get_nodeName();
        if (name.Left(6) == L"xmlns:") attributes[name] = a->get_text();
    }
    for (const auto& [name, value] : attributes) text += L"&" + name + L"=" + value;
    return text + L">";
}

IXMLDOMDocument2Ptr IndentXml(IXMLDOMElement* element, bool freeThreaded, CString cdataElements) {
    IXMLDOMDocument2Ptr stylesheet = CreateDocumentX(CString(), false, freeThreaded, true);
    if (!stylesheet->loadXML(IdentityStylesheet(cdataElements)))
        NPlat::ThrowComError(E_INVALIDARG,
                             L"cannot build the indenting stylesheet: " + stylesheet->get_parseError()->get_reason());
    IXMLDOMElementPtr result = TransformX(stylesheet, element, false);
    if (!result) return IXMLDOMDocument2Ptr();
    return IXMLDOMDocument2Ptr(result->get_ownerDocument());
}

CString GetBuiltInSignedXmlPublicKey() { return kBuiltInPublicKey; }

CString GetSignedXmlPublicKey() {
    // Read without the logging of a configuration key: most sites have no such value.
    CGRegKey library;
    CString key;
    if (library.Open(HKEY_LOCAL_MACHINE, CGKey::GetKeyVestralPrefix(), KEY_READ, false) &&
        library.GetValue(&key, L"SignedXmlPublicKey") && !key.IsEmpty())
        return key;
    return kBuiltInPublicKey;
}

bool CheckHashCode(IXMLDOMDocument* document, CString path) {
    if (!document) return false;
    try {
        IXMLDOMNodePtr signature = document->selectSingleNode(path);
        if (!signature) return false;
        const CString code = GetAttribute(signature, L"code", false);
        SetAttribute(signature, L"code", CString());
        const CString text = GetStringRepresentation(document->get_documentElement());
        CGEncryption encryption;
        return encryption.VerifyHashX(text, code, GetSignedXmlPublicKey());
    } catch (...) {
        return false;
    }
}

CString FormatParseError(IXMLDOMParseError* error) {
    std::wostringstream os;
    os << error;
    return CString(os.str());
}

} // namespace NGXml

std::wostream& operator<<(std::wostream& os, IXMLDOMParseError* error) {
    if (!error) return os << L"(no parse error)";
    os << L"parse error";
    const CString url = error->get_url();
    if (!url.IsEmpty())
        os << L":\n" << url << L"(" << error->get_line() << L"):";
    else
        os << L" on line " << error->get_line();
    return os << L" char " << error->get_linepos() << L": " << error->get_reason() << L"in " << error->get_srcText();
}
