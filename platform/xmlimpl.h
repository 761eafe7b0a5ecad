// Inside the DOM stand-in (platform only): the objects behind the DOM
// interfaces and the libxml2 plumbing they share.
//
// Ownership: a CDocument owns its libxml2 tree. Each libxml2 node has at
// most one wrapper object at a time (found through the node's _private
// field); a wrapper holds a reference on its document. A node outside the
// tree (created, removed or replaced) is freed when the last wrapper in its
// detached subtree goes away, or with the document. Every operation holds
// the document's lock, so that a document may be shared between threads.
#pragma once

#include "platform/xmldom.h"

#include <libxml/tree.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace NXmlImpl {

// libxml2 set up once: parser globals, the guarded entity loader, error hooks.
void EnsureInit();

std::string Utf8(const CString& text);
CString Text(const xmlChar* utf8);
inline const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

[[noreturn]] void Throw(HRESULT hr, const CString& description);

// One error or warning that libxml2 or libxslt reported.
struct CXmlError {
    int level = 0; // xmlErrorLevel
    int code = 0;
    CString message;
    CString file;
    long line = 0;
    long column = 0;
};

// Collects what libxml2 and libxslt report on this thread while it lives,
// instead of letting them print it.
class CErrorCapture {
public:
    CErrorCapture();
    ~CErrorCapture();
    CErrorCapture(const CErrorCapture&) = delete;
    CErrorCapture& operator=(const CErrorCapture&) = delete;

    const std::vector<CXmlError>& Errors() const { return m_errors; }
    // The first error (not warning), or else the first report.
    const CXmlError* First() const;
    // The messages in one text, for exception descriptions.
    CString Summary() const;
    void Add(CXmlError error) { m_errors.push_back(std::move(error)); }
    // The report that printf-style messages arriving in pieces continue.
    CXmlError* Last() { return m_errors.empty() ? nullptr : &m_errors.back(); }

private:
    CErrorCapture* m_previous;
    std::vector<CXmlError> m_errors;
};

// External entities, DTDs and schema parts are loaded (from local files
// only) while one of these allows it on the thread; otherwise refused.
class CAllowExternal {
public:
    explicit CAllowExternal(bool allow);
    ~CAllowExternal();
    CAllowExternal(const CAllowExternal&) = delete;
    CAllowExternal& operator=(const CAllowExternal&) = delete;

private:
    bool m_previous;
};

// A counted object implementing interface I.
template <class I>
class TUnknown : public I {
public:
    unsigned long AddRef() override { return ++m_refs; }
    unsigned long Release() override {
        const unsigned long left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    std::atomic<unsigned long> m_refs{0};
};

class CDocument;

// Takes the document's lock for a scope.
class CDocLock {
public:
    explicit CDocLock(CDocument* doc);
    ~CDocLock();
    CDocLock(const CDocLock&) = delete;
    CDocLock& operator=(const CDocLock&) = delete;

private:
    std::recursive_mutex& m_mutex;
};

// The wrapper of a node; null stays null. Call with the document's lock held.
IXMLDOMNodePtr Wrap(xmlNodePtr node);
// The libxml2 node behind a wrapper of ours; throws E_INVALIDARG for others.
xmlNodePtr Unwrap(IXMLDOMNode* node);
// The document object that owns a libxml2 node.
CDocument* DocumentOf(xmlNodePtr node);
// Frees the detached subtree that holds node when no wrapper lives in it.
void FreeIfUnreferenced(xmlNodePtr node);
// Clears the wrapper marks of a copied subtree.
void ClearMarks(xmlNodePtr node);

// The operations common to every node, on the node behind a wrapper.
namespace NNode {
CString Name(xmlNodePtr n);
DOMNodeType Type(xmlNodePtr n);
CString GetText(xmlNodePtr n);
void PutText(xmlNodePtr n, const CString& text);
CString Xml(xmlNodePtr n);
IXMLDOMNodePtr AppendChild(xmlNodePtr parent, IXMLDOMNode* child, IXMLDOMNode* reference);
IXMLDOMNodePtr RemoveChild(xmlNodePtr parent, IXMLDOMNode* child);
// A node of another document as a copy in target (taking each document's
// lock in turn, never both); a node of target itself as it is.
IXMLDOMNodePtr Import(CDocument* target, IXMLDOMNode* node);
IXMLDOMNodePtr CloneNode(xmlNodePtr n, bool deep);
IXMLDOMNodeListPtr ChildNodes(xmlNodePtr n);
IXMLDOMNamedNodeMapPtr Attributes(IXMLDOMNode* self, xmlNodePtr n);
// XPath (xmlxpath.cpp).
IXMLDOMNodeListPtr Select(xmlNodePtr context, const CString& xpath);
// XSLT (xmltransform.cpp).
void Transform(xmlNodePtr source, IXMLDOMNode* stylesheet, IXMLDOMDocument* output);
} // namespace NNode

// A node list over wrappers taken when it was made.
class CNodeList : public TUnknown<IXMLDOMNodeList> {
public:
    explicit CNodeList(std::vector<IXMLDOMNodePtr> nodes) : m_nodes(std::move(nodes)) {}
    long get_length() override { return static_cast<long>(m_nodes.size()); }
    IXMLDOMNodePtr get_item(long index) override {
        return index >= 0 && index < get_length() ? m_nodes[static_cast<std::size_t>(index)] : IXMLDOMNodePtr();
    }
    IXMLDOMNodePtr nextNode() override { return get_item(m_next++); }
    void reset() override { m_next = 0; }

private:
    std::vector<IXMLDOMNodePtr> m_nodes;
    long m_next = 0;
};

// The part of every node object that the tree knows of: the node's
// _private field points at it while it lives.
class CNodeCore {
public:
    CNodeCore(CDocument* doc, xmlNodePtr node, bool holdsDocument);
    virtual ~CNodeCore();
    CNodeCore(const CNodeCore&) = delete;
    CNodeCore& operator=(const CNodeCore&) = delete;

    virtual IXMLDOMNode* Interface() = 0;
    // A reference only while the object is not already going away.
    bool TryAddRef() {
        unsigned long refs = m_refs.load();
        while (refs > 0)
            if (m_refs.compare_exchange_weak(refs, refs + 1)) return true;
        return false;
    }
    xmlNodePtr Node() const { return m_node; }
    CDocument* Document() const { return m_doc; }

protected:
    // Called when the last reference went: unmarks the node, frees a
    // detached subtree that nothing refers to any more, deletes the object.
    void Dispose();

    CDocument* m_doc;
    xmlNodePtr m_node;
    bool m_holdsDocument;
    std::atomic<unsigned long> m_refs{0};
};

// The node interface of every kind, forwarded to NNode under the lock.
template <class I>
class TNode : public I, public CNodeCore {
public:
    TNode(CDocument* doc, xmlNodePtr node, bool holdsDocument = true) : CNodeCore(doc, node, holdsDocument) {}

    unsigned long AddRef() override { return ++m_refs; }
    unsigned long Release() override {
        const unsigned long left = --m_refs;
        if (left == 0) Dispose();
        return left;
    }
    IXMLDOMNode* Interface() override { return this; }

    CString get_nodeName() override {
        CDocLock l(m_doc);
        return NNode::Name(m_node);
    }
    DOMNodeType get_nodeType() override {
        CDocLock l(m_doc);
        return NNode::Type(m_node);
    }
    CString get_text() override {
        CDocLock l(m_doc);
        return NNode::GetText(m_node);
    }
    void put_text(const CString& text) override {
        CDocLock l(m_doc);
        NNode::PutText(m_node, text);
    }
    CString get_xml() override {
        CDocLock l(m_doc);
        return NNode::Xml(m_node);
    }
    CString get_namespaceURI() override {
        CDocLock l(m_doc);
        return (m_node->type == XML_ELEMENT_NODE || m_node->type == XML_ATTRIBUTE_NODE) && m_node->ns
                   ? Text(m_node->ns->href)
                   : CString();
    }
    CString get_baseName() override {
        CDocLock l(m_doc);
        return m_node->type == XML_ELEMENT_NODE || m_node->type == XML_ATTRIBUTE_NODE ? Text(m_node->name) : CString();
    }
    IXMLDOMNodePtr get_parentNode() override {
        CDocLock l(m_doc);
        return m_node->type == XML_ATTRIBUTE_NODE ? IXMLDOMNodePtr() : Wrap(m_node->parent);
    }
    IXMLDOMDocumentPtr get_ownerDocument() override;
    IXMLDOMNodeListPtr get_childNodes() override {
        CDocLock l(m_doc);
        return NNode::ChildNodes(m_node);
    }
    IXMLDOMNodePtr get_firstChild() override {
        CDocLock l(m_doc);
        return Wrap(IsLeaf() ? nullptr : m_node->children);
    }
    IXMLDOMNodePtr get_lastChild() override {
        CDocLock l(m_doc);
        return Wrap(IsLeaf() ? nullptr : m_node->last);
    }
    IXMLDOMNodePtr get_previousSibling() override {
        CDocLock l(m_doc);
        return m_node->type == XML_ATTRIBUTE_NODE || m_node->type == XML_DOCUMENT_NODE ? IXMLDOMNodePtr()
                                                                                       : Wrap(m_node->prev);
    }
    IXMLDOMNodePtr get_nextSibling() override {
        CDocLock l(m_doc);
        return m_node->type == XML_ATTRIBUTE_NODE || m_node->type == XML_DOCUMENT_NODE ? IXMLDOMNodePtr()
                                                                                       : Wrap(m_node->next);
    }
    IXMLDOMNamedNodeMapPtr get_attributes() override {
        CDocLock l(m_doc);
        return NNode::Attributes(this, m_node);
    }
    bool hasChildNodes() override {
        CDocLock l(m_doc);
        return !IsLeaf() && m_node->children != nullptr;
    }
    // A node of another document comes in as a copy.
    IXMLDOMNodePtr appendChild(IXMLDOMNode* child) override {
        const IXMLDOMNodePtr own = NNode::Import(m_doc, child);
        CDocLock l(m_doc);
        return NNode::AppendChild(m_node, own, nullptr);
    }
    IXMLDOMNodePtr insertBefore(IXMLDOMNode* child, IXMLDOMNode* reference) override {
        const IXMLDOMNodePtr own = NNode::Import(m_doc, child);
        CDocLock l(m_doc);
        return NNode::AppendChild(m_node, own, reference);
    }
    IXMLDOMNodePtr removeChild(IXMLDOMNode* child) override {
        CDocLock l(m_doc);
        return NNode::RemoveChild(m_node, child);
    }
    IXMLDOMNodePtr cloneNode(bool deep) override {
        CDocLock l(m_doc);
        return NNode::CloneNode(m_node, deep);
    }
    IXMLDOMNodePtr selectSingleNode(const CString& xpath) override { return selectNodes(xpath)->get_item(0); }
    IXMLDOMNodeListPtr selectNodes(const CString& xpath) override {
        CDocLock l(m_doc);
        return NNode::Select(m_node, xpath);
    }
    void transformNodeToObject(IXMLDOMNode* stylesheet, IXMLDOMDocument* output) override {
        NNode::Transform(m_node, stylesheet, output);
    }

protected:
    // Attributes keep their value text below them, which the DOM does not show.
    bool IsLeaf() const { return m_node->type == XML_ATTRIBUTE_NODE; }
};

// What a load found wrong.
struct CParseErrorData {
    HRESULT code = S_OK;
    CString url;
    CString reason;
    CString srcText;
    long line = 0;
    long linepos = 0;
    long filepos = 0;
};

IXMLDOMParseErrorPtr MakeParseError(const CParseErrorData& data);

// The schema side of a validating load (xmlschema.cpp): checks the tree
// against the collection's schema for the namespace of its root element,
// when there is one; false with the error filled when it is not valid.
bool ValidateAgainst(IXMLDOMSchemaCollection* schemas, xmlDocPtr doc, CParseErrorData* error);

// How a tree is read (xmldocument.cpp).
struct CParseOptions {
    bool validate = false;
    bool resolveExternals = false;
    bool preserveWhiteSpace = false;
    IXMLDOMSchemaCollection* schemas = nullptr;
};

// Parses bytes into a new tree; null with the error filled on failure.
// encoding forces a character set (null: what the document declares).
xmlDocPtr ParseBytes(const std::string& bytes, const CString& url, const char* encoding, const CParseOptions& options,
                     CParseErrorData* error);

// The document: the document node, its settings and its tree.
class CDocument : public TNode<IXMLDOMDocument2> {
public:
    explicit CDocument(bool freeThreaded);
    ~CDocument() override;

    std::recursive_mutex& Mutex() { return m_mutex; }
    xmlDocPtr Tree() const { return reinterpret_cast<xmlDocPtr>(m_node); }
    // Takes a new tree; the old one stays until the document goes, as
    // node objects may still point into it.
    void ReplaceTree(xmlDocPtr tree);
    CParseOptions Options() const;
    void SetParseError(const CParseErrorData& error);
    const std::vector<std::pair<std::string, std::string>>& SelectionNamespaces() const { return m_namespaces; }
    // A new document of this kind and with these settings around a tree.
    IXMLDOMDocument2Ptr NewLike(xmlDocPtr tree);
    // Loads bytes; the tree is replaced only on success.
    bool LoadBytes(const std::string& bytes, const CString& url, const char* encoding, bool keepWhiteSpace);

    IXMLDOMDocumentPtr get_ownerDocument() override { return IXMLDOMDocumentPtr(); }
    void put_text(const CString&) override;

    IXMLDOMElementPtr get_documentElement() override;
    void putref_documentElement(IXMLDOMElement* element) override;
    IXMLDOMElementPtr createElement(const CString& tagName) override;
    IXMLDOMTextPtr createTextNode(const CString& data) override;
    IXMLDOMCDATASectionPtr createCDATASection(const CString& data) override;
    IXMLDOMCommentPtr createComment(const CString& data) override;
    IXMLDOMAttributePtr createAttribute(const CString& name) override;
    IXMLDOMNodePtr createNode(DOMNodeType type, const CString& name, const CString& namespaceURI) override;
    bool load(const CString& path) override;
    bool loadXML(const CString& text) override;
    void save(const CString& path) override;
    IXMLDOMParseErrorPtr get_parseError() override;
    bool get_async() override { return m_async; }
    void put_async(bool async) override { m_async = async; }
    bool get_validateOnParse() override { return m_validate; }
    void put_validateOnParse(bool validate) override { m_validate = validate; }
    bool get_resolveExternals() override { return m_resolveExternals; }
    void put_resolveExternals(bool resolve) override { m_resolveExternals = resolve; }
    bool get_preserveWhiteSpace() override { return m_preserveWhiteSpace; }
    void put_preserveWhiteSpace(bool preserve) override { m_preserveWhiteSpace = preserve; }
    CString GetClassID() override;
    void setProperty(const CString& name, const CString& value) override;
    void setProperty(const CString& name, bool value) override;
    using IXMLDOMDocument2::setProperty;
    CString getProperty(const CString& name) override;
    IXMLDOMSchemaCollectionPtr get_schemas() override;
    void putref_schemas(IXMLDOMSchemaCollection* schemas) override;

private:
    IXMLDOMNodePtr NewChild(xmlNodePtr node);

    std::recursive_mutex m_mutex;
    std::vector<xmlDocPtr> m_retired;
    bool m_freeThreaded;
    bool m_async = true;
    bool m_validate = true;
    bool m_resolveExternals = true;
    bool m_preserveWhiteSpace = false;
    bool m_newParser = false;
    CString m_selectionLanguage = L"XPath";
    CString m_selectionNamespaces;
    std::vector<std::pair<std::string, std::string>> m_namespaces;
    IXMLDOMSchemaCollectionPtr m_schemas;
    CParseErrorData m_parseError;
};

inline CDocLock::CDocLock(CDocument* doc) : m_mutex(doc->Mutex()) { m_mutex.lock(); }
inline CDocLock::~CDocLock() { m_mutex.unlock(); }

template <class I>
IXMLDOMDocumentPtr TNode<I>::get_ownerDocument() {
    return IXMLDOMDocumentPtr(static_cast<IXMLDOMDocument*>(m_doc));
}

// Parses the value of "SelectionNamespaces" into prefix bindings; false
// when it is malformed (xmlxpath.cpp).
bool ParseSelectionNamespaces(const CString& text, std::vector<std::pair<std::string, std::string>>* bindings);

} // namespace NXmlImpl
