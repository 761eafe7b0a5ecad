// Our MSXML stand-in: the DOM documents, nodes, node lists, parse errors and
// schema collections that the system's XML code works with, in the shape of
// MSXML's type-library wrappers: every method reports failure by throwing a
// _com_error, objects are reference-counted and held by the *Ptr types.
// Behind it stand libxml2 (parsing, XPath, XSD) and libxslt (transforms).
#pragma once

#include "platform/com.h"
#include "platform/cstring.h"
#include "platform/types.h"

#include <cstddef>
#include <utility>

// COM codes our COM stand-in does not carry yet.

// A counted reference to an interface. Built from a pointer of another
// interface it asks the object for this one and stays empty when the object
// does not have it.
template <class I>
class _com_ptr_t {
public:
    _com_ptr_t() = default;
    _com_ptr_t(std::nullptr_t) {}
    // Adds a reference of its own.
    _com_ptr_t(I* p) : m_p(p) {
        if (m_p) m_p->AddRef();
    }
    template <class J>
    _com_ptr_t(J* p) : _com_ptr_t(p ? dynamic_cast<I*>(p) : nullptr) {}
    template <class J>
    _com_ptr_t(const _com_ptr_t<J>& p) : _com_ptr_t(p.GetInterfacePtr()) {}
    _com_ptr_t(const _com_ptr_t& o) : _com_ptr_t(o.m_p) {}
    _com_ptr_t(_com_ptr_t&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ~_com_ptr_t() { Release(); }
    _com_ptr_t& operator=(_com_ptr_t o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }

    // Takes over a reference the caller owns.
    void Attach(I* p) {
        Release();
        m_p = p;
    }
    I* Detach() { return std::exchange(m_p, nullptr); }
    void Release() {
        if (I* p = std::exchange(m_p, nullptr)) p->Release();
    }

    I* GetInterfacePtr() const { return m_p; }
    operator I*() const { return m_p; }
    I* operator->() const {
        if (!m_p) throw _com_error(E_POINTER);
        return m_p;
    }
    I& operator*() const { return *operator->(); }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator!() const { return m_p == nullptr; }
    friend bool operator==(const _com_ptr_t& a, std::nullptr_t) { return a.m_p == nullptr; }

private:
    I* m_p = nullptr;
};

enum DOMNodeType {
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_ENTITY_REFERENCE = 5,
    NODE_ENTITY = 6,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
    NODE_DOCUMENT_TYPE = 10,
    NODE_DOCUMENT_FRAGMENT = 11,
    NODE_NOTATION = 12,
};

class IXMLDOMDocument;
class IXMLDOMDocument2;
class IXMLDOMNode;
class IXMLDOMNodeList;
class IXMLDOMNamedNodeMap;
class IXMLDOMParseError;
class IXMLDOMSchemaCollection;

class IXmlUnknown {
public:
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;

protected:
    virtual ~IXmlUnknown() = default;
};

using IXMLDOMNodePtr = _com_ptr_t<IXMLDOMNode>;
using IXMLDOMNodeListPtr = _com_ptr_t<IXMLDOMNodeList>;
using IXMLDOMNamedNodeMapPtr = _com_ptr_t<IXMLDOMNamedNodeMap>;
using IXMLDOMDocumentPtr = _com_ptr_t<IXMLDOMDocument>;
using IXMLDOMDocument2Ptr = _com_ptr_t<IXMLDOMDocument2>;
using IXMLDOMParseErrorPtr = _com_ptr_t<IXMLDOMParseError>;
using IXMLDOMSchemaCollectionPtr = _com_ptr_t<IXMLDOMSchemaCollection>;

class IXMLDOMNode : public IXmlUnknown {
public:
    // "#text", "#cdata-section", "#comment", "#document", or the qualified name.
    virtual CString get_nodeName() = 0;
    virtual DOMNodeType get_nodeType() = 0;
    // The text of the node and all its descendants (text and CDATA), unchanged.
    virtual CString get_text() = 0;
    // An element or attribute loses its children for one text node.
    virtual void put_text(const CString& text) = 0;
    // The node serialised as XML (a document without the declaration).
    virtual CString get_xml() = 0;
    virtual CString get_namespaceURI() = 0;
    virtual CString get_baseName() = 0;

    virtual IXMLDOMNodePtr get_parentNode() = 0;
    virtual IXMLDOMDocumentPtr get_ownerDocument() = 0;
    virtual IXMLDOMNodeListPtr get_childNodes() = 0;
    virtual IXMLDOMNodePtr get_firstChild() = 0;
    virtual IXMLDOMNodePtr get_lastChild() = 0;
    virtual IXMLDOMNodePtr get_previousSibling() = 0;
    virtual IXMLDOMNodePtr get_nextSibling() = 0;
    // Empty for nodes that cannot have attributes.
    virtual IXMLDOMNamedNodeMapPtr get_attributes() = 0;
    virtual bool hasChildNodes() = 0;

    // A node of another document is copied into this one; the result is the
    // node that now stands in the tree.
    virtual IXMLDOMNodePtr appendChild(IXMLDOMNode* child) = 0;
    virtual IXMLDOMNodePtr insertBefore(IXMLDOMNode* child, IXMLDOMNode* reference) = 0;
    virtual IXMLDOMNodePtr removeChild(IXMLDOMNode* child) = 0;
    virtual IXMLDOMNodePtr cloneNode(bool deep) = 0;

    // XPath 1.0 with the owner document's "SelectionNamespaces".
    virtual IXMLDOMNodePtr selectSingleNode(const CString& xpath) = 0;
    virtual IXMLDOMNodeListPtr selectNodes(const CString& xpath) = 0;

    // Transforms this node (and what lies below it) with an XSLT 1.0
    // stylesheet into the output document, replacing its content.
    virtual void transformNodeToObject(IXMLDOMNode* stylesheet, IXMLDOMDocument* output) = 0;
};

class IXMLDOMElement : public IXMLDOMNode {
public:
    virtual CString get_tagName() = 0;
    // False, with the value emptied, when there is no such attribute.
    virtual bool getAttribute(const CString& name, CString* value) = 0;
    virtual void setAttribute(const CString& name, const CString& value) = 0;
    virtual void removeAttribute(const CString& name) = 0;
};

class IXMLDOMAttribute : public IXMLDOMNode {
public:
    virtual CString get_name() = 0;
    virtual CString get_value() = 0;
    virtual void put_value(const CString& value) = 0;
};

class IXMLDOMCharacterData : public IXMLDOMNode {
public:
    virtual CString get_data() = 0;
    virtual void put_data(const CString& data) = 0;
};

class IXMLDOMText : public IXMLDOMCharacterData {};
class IXMLDOMCDATASection : public IXMLDOMText {};
class IXMLDOMComment : public IXMLDOMCharacterData {};
class IXMLDOMProcessingInstruction : public IXMLDOMNode {};

class IXMLDOMNodeList : public IXmlUnknown {
public:
    virtual long get_length() = 0;
    // Empty past the end.
    virtual IXMLDOMNodePtr get_item(long index) = 0;
    // Walks the list; empty after the last node.
    virtual IXMLDOMNodePtr nextNode() = 0;
    virtual void reset() = 0;
};

// The attributes of an element, namespace declarations included.
class IXMLDOMNamedNodeMap : public IXmlUnknown {
public:
    virtual long get_length() = 0;
    virtual IXMLDOMNodePtr get_item(long index) = 0;
    virtual IXMLDOMNodePtr getNamedItem(const CString& name) = 0;
    // Puts an attribute node in, replacing one of the same name.
    virtual IXMLDOMNodePtr setNamedItem(IXMLDOMNode* attribute) = 0;
    virtual IXMLDOMNodePtr removeNamedItem(const CString& name) = 0;
};

class IXMLDOMParseError : public IXmlUnknown {
public:
    // 0 when the last load succeeded.
    virtual HRESULT get_errorCode() = 0;
    virtual CString get_url() = 0;
    virtual CString get_reason() = 0;
    virtual CString get_srcText() = 0;
    virtual long get_line() = 0;
    virtual long get_linepos() = 0;
    virtual long get_filepos() = 0;
};

using IXMLDOMElementPtr = _com_ptr_t<IXMLDOMElement>;
using IXMLDOMAttributePtr = _com_ptr_t<IXMLDOMAttribute>;
using IXMLDOMTextPtr = _com_ptr_t<IXMLDOMText>;
using IXMLDOMCDATASectionPtr = _com_ptr_t<IXMLDOMCDATASection>;
using IXMLDOMCommentPtr = _com_ptr_t<IXMLDOMComment>;

class IXMLDOMDocument : public IXMLDOMNode {
public:
    virtual IXMLDOMElementPtr get_documentElement() = 0;
    virtual void putref_documentElement(IXMLDOMElement* element) = 0;

    virtual IXMLDOMElementPtr createElement(const CString& tagName) = 0;
    virtual IXMLDOMTextPtr createTextNode(const CString& data) = 0;
    virtual IXMLDOMCDATASectionPtr createCDATASection(const CString& data) = 0;
    virtual IXMLDOMCommentPtr createComment(const CString& data) = 0;
    virtual IXMLDOMAttributePtr createAttribute(const CString& name) = 0;
    // Elements, attributes, text, CDATA sections and comments.
    virtual IXMLDOMNodePtr createNode(DOMNodeType type, const CString& name, const CString& namespaceURI) = 0;

    // False, with the parse error set and the document left empty, when the
    // file cannot be read, is not well-formed or (validating) is not valid.
    virtual bool load(const CString& path) = 0;
    virtual bool loadXML(const CString& text) = 0;
    // Writes the document as UTF-8 with an XML declaration; the file is
    // replaced whole or not at all.
    virtual void save(const CString& path) = 0;
    virtual IXMLDOMParseErrorPtr get_parseError() = 0;

    virtual bool get_async() = 0;
    virtual void put_async(bool async) = 0;
    virtual bool get_validateOnParse() = 0;
    virtual void put_validateOnParse(bool validate) = 0;
    virtual bool get_resolveExternals() = 0;
    virtual void put_resolveExternals(bool resolve) = 0;
    // Without it, text nodes of white space only are dropped on loading.
    virtual bool get_preserveWhiteSpace() = 0;
    virtual void put_preserveWhiteSpace(bool preserve) = 0;

    // The class id of the document's kind, in registry form ("{...}").
    virtual CString GetClassID() = 0;
};

class IXMLDOMDocument2 : public IXMLDOMDocument {
public:
    // "SelectionLanguage" ("XPath"), "SelectionNamespaces" (declarations
    // xmlns:p='uri' separated by blanks) and "NewParser" (true or false);
    // another name or a malformed value throws E_INVALIDARG.
    virtual void setProperty(const CString& name, const CString& value) = 0;
    virtual void setProperty(const CString& name, bool value) = 0;
    // A literal text is a text, not a truth value.
    void setProperty(const CString& name, const wchar_t* value) { setProperty(name, CString(value)); }
    virtual CString getProperty(const CString& name) = 0;
    // The schemas that a validating load checks the document against.
    virtual IXMLDOMSchemaCollectionPtr get_schemas() = 0;
    virtual void putref_schemas(IXMLDOMSchemaCollection* schemas) = 0;
};

class IXMLDOMSchemaCollection : public IXmlUnknown {
public:
    // Compiles the schema file at location under the namespace uri; an XSD
    // that does not compile throws with the reason. XDR schemas (root
    // "Schema" of urn:schemas-microsoft-com:xml-data) are taken in as
    // namespace entries that no document is checked against.
    virtual void add(const CString& namespaceURI, const CString& location) = 0;
    virtual long get_length() = 0;
    virtual CString get_namespaceURI(long index) = 0;
};

// The class ids of the document kinds (GetClassID).
inline constexpr const wchar_t* CLSID_DOMDocument_Text = L"{F6D90F11-9C73-11D3-B32E-00C04F990BB4}";
inline constexpr const wchar_t* CLSID_FreeThreadedDOMDocument_Text = L"{F6D90F12-9C73-11D3-B32E-00C04F990BB4}";

namespace NPlat {

// A new empty document: free-threaded documents may be used from several
// threads; every document serialises its own operations.
HRESULT CreateDOMDocument(bool freeThreaded, IXMLDOMDocument2Ptr* document);
HRESULT CreateSchemaCollection(IXMLDOMSchemaCollectionPtr* collection);

// Throws a _com_error whose error information carries the description.
[[noreturn]] void ThrowComError(HRESULT hr, const CString& description);

} // namespace NPlat
