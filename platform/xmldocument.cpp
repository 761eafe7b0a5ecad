// The document object of the DOM stand-in: its settings, node creation,
// loading with the parse error MSXML reports, and saving.
#include "platform/xmlimpl.h"

#include "platform/lasterror.h"
#include "platform/ospath.h"

#include <libxml/parser.h>
#include <libxml/valid.h>
#include <libxml/xmlsave.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace NXmlImpl {

namespace {

// MSXML's code for a resource that cannot be found, and our code for a
// document that is not well-formed or not valid.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x800C0006u);
constexpr HRESULT kParseFailed = static_cast<HRESULT>(0xC00CE500u);
constexpr HRESULT kInvalid = static_cast<HRESULT>(0xC00CE014u);

class CParseError : public TUnknown<IXMLDOMParseError> {
public:
    explicit CParseError(CParseErrorData data) : m_data(std::move(data)) {}
    HRESULT get_errorCode() override { return m_data.code; }
    CString get_url() override { return m_data.url; }
    CString get_reason() override { return m_data.reason; }
    CString get_srcText() override { return m_data.srcText; }
    long get_line() override { return m_data.line; }
    long get_linepos() override { return m_data.linepos; }
    long get_filepos() override { return m_data.filepos; }

private:
    CParseErrorData m_data;
};

bool IsBlank(const xmlChar* s) {
    if (!s) return true;
    for (; *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
    return true;
}

bool HasElementChild(xmlNodePtr node) {
    for (xmlNodePtr c = node->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return true;
    return false;
}

// Drops the text nodes of white space only that stand between elements,
// except where xml:space keeps them. White space that is all an element
// holds is its value and stays.
void StripBlanks(xmlDocPtr doc) {
    std::vector<xmlNodePtr> stack;
    for (xmlNodePtr c = doc->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) stack.push_back(c);
    while (!stack.empty()) {
        xmlNodePtr element = stack.back();
        stack.pop_back();
        const bool preserve = !HasElementChild(element) || xmlNodeGetSpacePreserve(element) == 1;
        for (xmlNodePtr c = element->children; c;) {
            xmlNodePtr next = c->next;
            if (c->type == XML_ELEMENT_NODE) {
                stack.push_back(c);
            } else if (c->type == XML_TEXT_NODE && !preserve && IsBlank(c->content)) {
                xmlUnlinkNode(c);
                xmlFreeNode(c);
            }
            c = next;
        }
    }
}

// The line of the source that an error points at, and its byte offset.
void FillSource(const std::string& bytes, CParseErrorData* error) {
    if (error->line <= 0) return;
    std::size_t start = 0;
    for (long line = 1; line < error->line; ++line) {
        const std::size_t nl = bytes.find('\n', start);
        if (nl == std::string::npos) return;
        start = nl + 1;
    }
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    if (end > start && bytes[end - 1] == '\r') --end;
    error->srcText = CString::FromUtf8(std::string_view(bytes).substr(start, end - start));
    error->filepos = static_cast<long>(start) + (error->linepos > 0 ? error->linepos - 1 : 0);
}

void FillFromCapture(const CErrorCapture& capture, HRESULT code, const CString& fallback, CParseErrorData* error) {
    error->code = code;
    if (const CXmlError* e = capture.First()) {
        error->reason = e->message;
        error->line = e->line;
        error->linepos = e->column;
    }
    if (error->reason.IsEmpty()) error->reason = fallback;
}

bool ReadWholeFile(const CString& path, std::string* bytes, int* error) {
    const std::string os = NPlat::OsPath(path);
    struct stat st {};
    if (::stat(os.c_str(), &st) != 0) {
        *error = errno;
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *error = EISDIR;
        return false;
    }
    std::ifstream in(os, std::ios::binary);
    if (!in) {
        *error = errno ? errno : EIO;
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *error = EIO;
        return false;
    }
    return true;
}

HRESULT FromErrno(int error) { return static_cast<HRESULT>(0x80070000u | (static_cast<unsigned>(error) & 0xFFFFu)); }

// Writes the bytes to a new file beside the target and moves it over the
// target, so that the target is replaced whole or not at all.
void WriteReplacing(const CString& path, const std::string& bytes) {
    const std::string target = NPlat::OsPath(path);
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        const int e = errno;
        Throw(FromErrno(e), L"cannot save " + path + L": " + NPlat::SystemErrorText(static_cast<DWORD>(e)));
    }
    struct stat st {};
    ::fchmod(fd, ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    std::size_t done = 0;
    int e = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            e = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!e && ::fsync(fd) != 0) e = errno;
    if (::close(fd) != 0 && !e) e = errno;
    if (!e && ::rename(temp.c_str(), target.c_str()) != 0) e = errno;
    if (e) {
        ::unlink(temp.c_str());
        Throw(FromErrno(e), L"cannot save " + path + L": " + NPlat::SystemErrorText(static_cast<DWORD>(e)));
    }
}

bool NameIsValid(const CString& name) { return xmlValidateQName(X(Utf8(name)), 0) == 0; }

} // namespace

IXMLDOMParseErrorPtr MakeParseError(const CParseErrorData& data) { return IXMLDOMParseErrorPtr(new CParseError(data)); }

xmlDocPtr ParseBytes(const std::string& bytes, const CString& url, const char* encoding, const CParseOptions& options,
                     CParseErrorData* error) {
    CErrorCapture capture;
    error->url = url;
    xmlDocPtr doc = nullptr;
    {
        CAllowExternal allow(options.resolveExternals);
        xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
        if (!ctxt) Throw(E_OUTOFMEMORY, CString());
        int flags = XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_BIG_LINES;
        if (options.resolveExternals) flags |= XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR;
        const std::string u = Utf8(url);
        doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), u.empty() ? nullptr : u.c_str(),
                                encoding, flags);
        const bool wellFormed = ctxt->wellFormed != 0;
        xmlFreeParserCtxt(ctxt);
        if (doc && !wellFormed) {
            xmlFreeDoc(doc);
            doc = nullptr;
        }
    }
    if (doc && !xmlDocGetRootElement(doc)) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    if (!doc) {
        FillFromCapture(capture, kParseFailed, L"XML document must have a top level element.\n", error);
        FillSource(bytes, error);
        return nullptr;
    }
    if (!options.preserveWhiteSpace) StripBlanks(doc);
    if (options.validate) {
        bool valid = true;
        if (doc->intSubset || doc->extSubset) {
            CAllowExternal allow(options.resolveExternals);
            xmlValidCtxtPtr v = xmlNewValidCtxt();
            if (!v) {
                xmlFreeDoc(doc);
                Throw(E_OUTOFMEMORY, CString());
            }
            valid = xmlValidateDocument(v, doc) == 1;
            xmlFreeValidCtxt(v);
            if (!valid) FillFromCapture(capture, kInvalid, L"The document is not valid.\n", error);
        }
        if (valid && options.schemas) valid = ValidateAgainst(options.schemas, doc, error);
        if (!valid) {
            FillSource(bytes, error);
            xmlFreeDoc(doc);
            return nullptr;
        }
    }
    return doc;
}

// ---- the document ----------------------------------------------------------------

CDocument::CDocument(bool freeThreaded) : TNode(this, nullptr, false), m_freeThreaded(freeThreaded) {
    EnsureInit();
    xmlDocPtr tree = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (!tree) throw std::bad_alloc();
    tree->_private = static_cast<CNodeCore*>(this);
    m_node = reinterpret_cast<xmlNodePtr>(tree);
}

CDocument::~CDocument() {
    for (xmlDocPtr old : m_retired) xmlFreeDoc(old);
    xmlFreeDoc(Tree());
}

void CDocument::ReplaceTree(xmlDocPtr tree) {
    tree->_private = static_cast<CNodeCore*>(this);
    m_retired.push_back(Tree());
    m_node = reinterpret_cast<xmlNodePtr>(tree);
    m_parseError = CParseErrorData();
}

CParseOptions CDocument::Options() const {
    CParseOptions o;
    o.validate = m_validate;
    o.resolveExternals = m_resolveExternals;
    o.preserveWhiteSpace = m_preserveWhiteSpace;
    o.schemas = m_schemas.GetInterfacePtr();
    return o;
}

void CDocument::SetParseError(const CParseErrorData& error) { m_parseError = error; }

IXMLDOMDocument2Ptr CDocument::NewLike(xmlDocPtr tree) {
    auto* doc = new CDocument(m_freeThreaded);
    IXMLDOMDocument2Ptr result(doc);
    doc->m_async = m_async;
    doc->m_validate = m_validate;
    doc->m_resolveExternals = m_resolveExternals;
    doc->m_preserveWhiteSpace = m_preserveWhiteSpace;
    doc->m_newParser = m_newParser;
    doc->m_selectionLanguage = m_selectionLanguage;
    doc->m_selectionNamespaces = m_selectionNamespaces;
    doc->m_namespaces = m_namespaces;
    doc->m_schemas = m_schemas;
    doc->ReplaceTree(tree);
    return result;
}

bool CDocument::LoadBytes(const std::string& bytes, const CString& url, const char* encoding, bool keepWhiteSpace) {
    CParseOptions options = Options();
    options.preserveWhiteSpace = options.preserveWhiteSpace || keepWhiteSpace;
    CParseErrorData error;
    xmlDocPtr tree = ParseBytes(bytes, url, encoding, options, &error);
    if (!tree) {
        // As MSXML: a failed load leaves the document empty.
        tree = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        if (!tree) throw std::bad_alloc();
        ReplaceTree(tree);
        m_parseError = error;
        return false;
    }
    ReplaceTree(tree);
    return true;
}

void CDocument::put_text(const CString&) { Throw(E_FAIL, L"The text of a document cannot be set."); }

IXMLDOMElementPtr CDocument::get_documentElement() {
    CDocLock l(this);
    return IXMLDOMElementPtr(Wrap(xmlDocGetRootElement(Tree())));
}

void CDocument::putref_documentElement(IXMLDOMElement* element) {
    CDocLock l(this);
    if (xmlNodePtr old = xmlDocGetRootElement(Tree())) {
        if (element && Unwrap(element) == old) return;
        IXMLDOMNodePtr held = Wrap(old);
        removeChild(held);
    }
    if (element) appendChild(element);
}

IXMLDOMNodePtr CDocument::NewChild(xmlNodePtr node) {
    if (!node) throw std::bad_alloc();
    return Wrap(node);
}

IXMLDOMElementPtr CDocument::createElement(const CString& tagName) {
    return IXMLDOMElementPtr(createNode(NODE_ELEMENT, tagName, CString()));
}

IXMLDOMTextPtr CDocument::createTextNode(const CString& data) {
    CDocLock l(this);
    return IXMLDOMTextPtr(NewChild(xmlNewDocText(Tree(), X(Utf8(data)))));
}

IXMLDOMCDATASectionPtr CDocument::createCDATASection(const CString& data) {
    CDocLock l(this);
    const std::string v = Utf8(data);
    return IXMLDOMCDATASectionPtr(NewChild(xmlNewCDataBlock(Tree(), X(v), static_cast<int>(v.size()))));
}

IXMLDOMCommentPtr CDocument::createComment(const CString& data) {
    CDocLock l(this);
    return IXMLDOMCommentPtr(NewChild(xmlNewDocComment(Tree(), X(Utf8(data)))));
}

IXMLDOMAttributePtr CDocument::createAttribute(const CString& name) {
    return IXMLDOMAttributePtr(createNode(NODE_ATTRIBUTE, name, CString()));
}

IXMLDOMNodePtr CDocument::createNode(DOMNodeType type, const CString& name, const CString& namespaceURI) {
    CDocLock l(this);
    switch (type) {
    case NODE_ELEMENT:
    case NODE_ATTRIBUTE: {
        if (!NameIsValid(name)) Throw(E_FAIL, L"This name may not be used: '" + name + L"'.");
        const int colon = name.Find(L':');
        const std::string local = Utf8(namespaceURI.IsEmpty() || colon < 0 ? name : name.Mid(colon + 1));
        if (type == NODE_ATTRIBUTE)
            return NewChild(reinterpret_cast<xmlNodePtr>(xmlNewDocProp(Tree(), X(local), nullptr)));
        xmlNodePtr element = xmlNewDocNode(Tree(), nullptr, X(local), nullptr);
        if (element && !namespaceURI.IsEmpty()) {
            const std::string prefix = colon < 0 ? std::string() : Utf8(name.Left(colon));
            xmlNsPtr ns = xmlNewNs(element, X(Utf8(namespaceURI)), prefix.empty() ? nullptr : X(prefix));
            xmlSetNs(element, ns);
        }
        return NewChild(element);
    }
    case NODE_TEXT: return NewChild(xmlNewDocText(Tree(), nullptr));
    case NODE_CDATA_SECTION: return NewChild(xmlNewCDataBlock(Tree(), nullptr, 0));
    case NODE_COMMENT: return NewChild(xmlNewDocComment(Tree(), nullptr));
    default: Throw(E_INVALIDARG, L"Nodes of this type cannot be created.");
    }
}

bool CDocument::load(const CString& path) {
    CDocLock l(this);
    std::string bytes;
    int error = 0;
    if (!ReadWholeFile(path, &bytes, &error)) {
        CParseErrorData e;
        e.code = kNotFound;
        e.url = path;
        e.reason = NPlat::SystemErrorText(static_cast<DWORD>(error)) + L"\n";
        xmlDocPtr tree = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        if (!tree) throw std::bad_alloc();
        ReplaceTree(tree);
        m_parseError = e;
        return false;
    }
    return LoadBytes(bytes, path, nullptr, false);
}

bool CDocument::loadXML(const CString& text) {
    CDocLock l(this);
    // The text is already characters: whatever encoding its declaration names.
    return LoadBytes(Utf8(text), CString(), "UTF-8", false);
}

void CDocument::save(const CString& path) {
    std::string bytes;
    {
        CDocLock l(this);
        xmlChar* mem = nullptr;
        int size = 0;
        xmlDocDumpFormatMemoryEnc(Tree(), &mem, &size, "UTF-8", 0);
        if (!mem) Throw(E_OUTOFMEMORY, L"cannot serialise the document");
        bytes.assign(reinterpret_cast<const char*>(mem), static_cast<std::size_t>(size));
        xmlFree(mem);
    }
    WriteReplacing(path, bytes);
}

IXMLDOMParseErrorPtr CDocument::get_parseError() {
    CDocLock l(this);
    return MakeParseError(m_parseError);
}

CString CDocument::GetClassID() { return m_freeThreaded ? CLSID_FreeThreadedDOMDocument_Text : CLSID_DOMDocument_Text; }

void CDocument::setProperty(const CString& name, const CString& value) {
    CDocLock l(this);
    if (name == L"SelectionLanguage") {
        if (value != L"XPath" && value != L"XSLPattern") Throw(E_INVALIDARG, L"Unknown selection language: " + value);
        m_selectionLanguage = value;
    } else if (name == L"SelectionNamespaces") {
        std::vector<std::pair<std::string, std::string>> bindings;
        if (!ParseSelectionNamespaces(value, &bindings))
            Throw(E_INVALIDARG, L"Malformed namespace declarations: " + value);
        m_selectionNamespaces = value;
        m_namespaces = std::move(bindings);
    } else if (name == L"NewParser" || name == L"ProhibitDTD" || name == L"AllowDocumentFunction" ||
               name == L"AllowXsltScript") {
        if (value != L"true" && value != L"false") Throw(E_INVALIDARG, L"Expected true or false for " + name);
        setProperty(name, value == L"true");
    } else {
        Throw(E_INVALIDARG, L"Property name is invalid: " + name);
    }
}

void CDocument::setProperty(const CString& name, bool value) {
    CDocLock l(this);
    if (name == L"NewParser")
        m_newParser = value;
    else if (name != L"ProhibitDTD" && name != L"AllowDocumentFunction" && name != L"AllowXsltScript")
        Throw(E_INVALIDARG, L"Property name is invalid: " + name);
}

CString CDocument::getProperty(const CString& name) {
    CDocLock l(this);
    if (name == L"SelectionLanguage") return m_selectionLanguage;
    if (name == L"SelectionNamespaces") return m_selectionNamespaces;
    if (name == L"NewParser") return m_newParser ? L"true" : L"false";
    Throw(E_INVALIDARG, L"Property name is invalid: " + name);
}

IXMLDOMSchemaCollectionPtr CDocument::get_schemas() {
    CDocLock l(this);
    return m_schemas;
}

void CDocument::putref_schemas(IXMLDOMSchemaCollection* schemas) {
    CDocLock l(this);
    m_schemas = IXMLDOMSchemaCollectionPtr(schemas);
}

} // namespace NXmlImpl

namespace NPlat {

HRESULT CreateDOMDocument(bool freeThreaded, IXMLDOMDocument2Ptr* document) {
    try {
        *document = IXMLDOMDocument2Ptr(new NXmlImpl::CDocument(freeThreaded));
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

} // namespace NPlat
