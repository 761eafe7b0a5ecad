// The node objects of the DOM stand-in: one object per libxml2 node while
// anyone holds it, tree edits that never let libxml2 free a node someone
// still holds, attribute maps and namespace declarations seen as attributes.
#include "platform/xmlimpl.h"

#include <libxml/xmlsave.h>

#include <new>
#include <vector>

namespace NXmlImpl {

namespace {

bool IsDocumentNode(xmlNodePtr n) { return n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE; }

// Whether a node object still points into the subtree (attributes included).
bool HasMarks(xmlNodePtr top) {
    std::vector<xmlNodePtr> stack{top};
    while (!stack.empty()) {
        xmlNodePtr n = stack.back();
        stack.pop_back();
        if (n->_private) return true;
        if (n->type == XML_ELEMENT_NODE)
            for (xmlAttrPtr a = n->properties; a; a = a->next)
                if (a->_private) return true;
        if (n->type != XML_ATTRIBUTE_NODE && n->type != XML_ENTITY_REF_NODE)
            for (xmlNodePtr c = n->children; c; c = c->next) stack.push_back(c);
    }
    return false;
}

// Takes a node out of the tree, keeping the namespaces it uses valid.
void Detach(xmlNodePtr node) {
    xmlNodePtr oldParent = node->parent;
    if (!oldParent) return;
    if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->doc) {
        if (xmlDOMWrapRemoveNode(nullptr, node->doc, node, 0) != 0) xmlUnlinkNode(node);
    } else {
        xmlUnlinkNode(node);
    }
    // A subtree that was already detached may now hold nothing anyone wants.
    FreeIfUnreferenced(oldParent);
}

// Gives the elements of no namespace below (and at) node an empty default
// declaration (xmlns=""), as MSXML writes it, where they would otherwise
// take the default namespace that their new ancestors declare: the text
// must say what the tree holds. Below an element that declares a default
// namespace of its own nothing has changed.
void UndeclareInheritedDefault(xmlNodePtr node) {
    for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next)
        if (!ns->prefix) return;
    if (!node->ns) {
        if (!xmlNewNs(node, reinterpret_cast<const xmlChar*>(""), nullptr)) throw std::bad_alloc();
        return;
    }
    for (xmlNodePtr c = node->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) UndeclareInheritedDefault(c);
}

// Links a detached node below parent, before another child or at the end.
// No merging of neighbouring text: libxml2 would free the node.
void Link(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr before) {
    child->parent = parent;
    if (before) {
        child->next = before;
        child->prev = before->prev;
        if (before->prev)
            before->prev->next = child;
        else
            parent->children = child;
        before->prev = child;
    } else {
        child->next = nullptr;
        child->prev = parent->last;
        if (parent->last)
            parent->last->next = child;
        else
            parent->children = child;
        parent->last = child;
    }
    // A declaration that the new parent already has in scope is dropped
    // (libxml2's XML_DOM_RECONNS_REMOVEREDUND, which its headers do not
    // name), as MSXML does not write it again.
    constexpr int kRemoveRedundant = 1;
    if (child->type != XML_ELEMENT_NODE) return;
    // First, while the subtree's own default declarations are all there.
    if (parent->type == XML_ELEMENT_NODE) {
        const xmlNsPtr inherited = xmlSearchNs(parent->doc, parent, nullptr);
        if (inherited && inherited->href && *inherited->href) UndeclareInheritedDefault(child);
    }
    xmlDOMWrapReconcileNamespaces(nullptr, child, kRemoveRedundant);
}

const wchar_t* TypeName(xmlNodePtr n) {
    switch (n->type) {
    case XML_ELEMENT_NODE: return L"element";
    case XML_ATTRIBUTE_NODE: return L"attribute";
    case XML_TEXT_NODE: return L"text";
    case XML_CDATA_SECTION_NODE: return L"cdatasection";
    case XML_COMMENT_NODE: return L"comment";
    case XML_PI_NODE: return L"processinginstruction";
    case XML_DOCUMENT_NODE: return L"document";
    default: return L"node";
    }
}

CString QualifiedName(const xmlChar* prefix, const xmlChar* name) {
    CString n = Text(name);
    if (prefix && *prefix) return Text(prefix) + L":" + n;
    return n;
}

// The attribute of an element with that qualified name.
xmlAttrPtr FindAttribute(xmlNodePtr element, const CString& name) {
    for (xmlAttrPtr a = element->properties; a; a = a->next)
        if (QualifiedName(a->ns ? a->ns->prefix : nullptr, a->name) == name) return a;
    return nullptr;
}

// The namespace declaration of an element written as that attribute name.
xmlNsPtr FindDeclaration(xmlNodePtr element, const CString& name) {
    for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next)
        if (QualifiedName(ns->prefix ? reinterpret_cast<const xmlChar*>("xmlns") : nullptr,
                          ns->prefix ? ns->prefix : reinterpret_cast<const xmlChar*>("xmlns")) == name)
            return ns;
    return nullptr;
}

void SetAttributeText(xmlAttrPtr attr, const CString& value) {
    xmlFreeNodeList(attr->children);
    attr->children = attr->last = nullptr;
    const std::string v = Utf8(value);
    if (v.empty()) return;
    xmlNodePtr text = xmlNewDocText(attr->doc, X(v));
    text->parent = reinterpret_cast<xmlNodePtr>(attr);
    attr->children = attr->last = text;
}

CString AttributeValue(xmlAttrPtr attr) {
    xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attr));
    CString text = Text(v);
    xmlFree(v);
    return text;
}

// A detached deep copy of a node in another tree.
xmlNodePtr CopyInto(xmlNodePtr node, xmlDocPtr doc) {
    xmlNodePtr copy = nullptr;
    if (node->type == XML_ATTRIBUTE_NODE) {
        xmlAttrPtr a = xmlNewDocProp(doc, node->name, nullptr);
        if (a) {
            xmlChar* value = xmlNodeGetContent(node);
            if (value && *value) {
                xmlNodePtr text = xmlNewDocText(doc, value);
                text->parent = reinterpret_cast<xmlNodePtr>(a);
                a->children = a->last = text;
            }
            xmlFree(value);
        }
        copy = reinterpret_cast<xmlNodePtr>(a);
    } else {
        copy = xmlDocCopyNode(node, doc, 1);
    }
    if (!copy) Throw(E_OUTOFMEMORY, CString());
    return copy;
}

void FreeDetached(xmlNodePtr node) {
    if (node->type == XML_ATTRIBUTE_NODE)
        xmlFreeProp(reinterpret_cast<xmlAttrPtr>(node));
    else
        xmlFreeNode(node);
}

void ThrowHierarchy(const wchar_t* what) { Throw(E_FAIL, CString(L"This operation cannot be performed: ") + what); }

// ---- node classes ----------------------------------------------------------

class CGenericNode : public TNode<IXMLDOMNode> {
public:
    using TNode::TNode;
};

class CElement : public TNode<IXMLDOMElement> {
public:
    using TNode::TNode;

    CString get_tagName() override { return get_nodeName(); }

    bool getAttribute(const CString& name, CString* value) override {
        CDocLock l(m_doc);
        value->Empty();
        if (xmlAttrPtr a = FindAttribute(m_node, name)) {
            *value = AttributeValue(a);
            return true;
        }
        if (xmlNsPtr ns = FindDeclaration(m_node, name)) {
            *value = Text(ns->href);
            return true;
        }
        return false;
    }

    void setAttribute(const CString& name, const CString& value) override {
        CDocLock l(m_doc);
        if (name.IsEmpty()) Throw(E_INVALIDARG, L"An attribute needs a name.");
        if (name == L"xmlns" || name.Left(6) == L"xmlns:") {
            if (xmlNsPtr ns = FindDeclaration(m_node, name)) {
                if (Text(ns->href) != value) Throw(E_FAIL, L"A namespace declaration cannot be changed.");
                return;
            }
            const std::string prefix = Utf8(name.GetLength() > 6 ? name.Mid(6) : CString());
            xmlNewNs(m_node, X(Utf8(value)), prefix.empty() ? nullptr : X(prefix));
            return;
        }
        if (xmlAttrPtr a = FindAttribute(m_node, name)) {
            SetAttributeText(a, value);
            return;
        }
        const int colon = name.Find(L':');
        xmlNsPtr ns = nullptr;
        if (colon > 0) ns = xmlSearchNs(m_node->doc, m_node, X(Utf8(name.Left(colon))));
        const std::string v = Utf8(value);
        if (ns)
            xmlNewNsProp(m_node, ns, X(Utf8(name.Mid(colon + 1))), X(v));
        else
            xmlNewProp(m_node, X(Utf8(name)), X(v));
    }

    void removeAttribute(const CString& name) override {
        CDocLock l(m_doc);
        if (xmlAttrPtr a = FindAttribute(m_node, name)) {
            Detach(reinterpret_cast<xmlNodePtr>(a));
            FreeIfUnreferenced(reinterpret_cast<xmlNodePtr>(a));
        }
    }
};

class CAttribute : public TNode<IXMLDOMAttribute> {
public:
    using TNode::TNode;
    CString get_name() override { return get_nodeName(); }
    CString get_value() override { return get_text(); }
    void put_value(const CString& value) override { put_text(value); }
};

template <class I>
class TCharacterData : public TNode<I> {
public:
    using TNode<I>::TNode;
    CString get_data() override { return this->get_text(); }
    void put_data(const CString& data) override { this->put_text(data); }
};

class CProcessingInstruction : public TNode<IXMLDOMProcessingInstruction> {
public:
    using TNode::TNode;
};

// A namespace declaration seen as an attribute ("xmlns" or "xmlns:p").
class CDeclaration : public TUnknown<IXMLDOMAttribute> {
public:
    CDeclaration(IXMLDOMNodePtr owner, xmlNsPtr ns) : m_owner(std::move(owner)), m_ns(ns) {}

    CString get_name() override { return get_nodeName(); }
    CString get_value() override { return Text(m_ns->href); }
    void put_value(const CString&) override { Refuse(); }
    CString get_nodeName() override { return m_ns->prefix ? L"xmlns:" + Text(m_ns->prefix) : CString(L"xmlns"); }
    DOMNodeType get_nodeType() override { return NODE_ATTRIBUTE; }
    CString get_text() override { return get_value(); }
    void put_text(const CString&) override { Refuse(); }
    CString get_xml() override {
        CString v = get_value();
        v.Replace(L"&", L"&amp;");
        v.Replace(L"\"", L"&quot;");
        v.Replace(L"<", L"&lt;");
        return get_nodeName() + L"=\"" + v + L"\"";
    }
    CString get_namespaceURI() override { return L"http://www.w3.org/2000/xmlns/"; }
    CString get_baseName() override { return m_ns->prefix ? Text(m_ns->prefix) : CString(L"xmlns"); }
    IXMLDOMNodePtr get_parentNode() override { return IXMLDOMNodePtr(); }
    IXMLDOMDocumentPtr get_ownerDocument() override { return m_owner->get_ownerDocument(); }
    IXMLDOMNodeListPtr get_childNodes() override {
        IXMLDOMNodeListPtr list(new CNodeList({}));
        return list;
    }
    IXMLDOMNodePtr get_firstChild() override { return IXMLDOMNodePtr(); }
    IXMLDOMNodePtr get_lastChild() override { return IXMLDOMNodePtr(); }
    IXMLDOMNodePtr get_previousSibling() override { return IXMLDOMNodePtr(); }
    IXMLDOMNodePtr get_nextSibling() override { return IXMLDOMNodePtr(); }
    IXMLDOMNamedNodeMapPtr get_attributes() override { return IXMLDOMNamedNodeMapPtr(); }
    bool hasChildNodes() override { return false; }
    IXMLDOMNodePtr appendChild(IXMLDOMNode*) override { Refuse(); }
    IXMLDOMNodePtr insertBefore(IXMLDOMNode*, IXMLDOMNode*) override { Refuse(); }
    IXMLDOMNodePtr removeChild(IXMLDOMNode*) override { Refuse(); }
    IXMLDOMNodePtr cloneNode(bool) override { Refuse(); }
    IXMLDOMNodePtr selectSingleNode(const CString&) override { Refuse(); }
    IXMLDOMNodeListPtr selectNodes(const CString&) override { Refuse(); }
    void transformNodeToObject(IXMLDOMNode*, IXMLDOMDocument*) override { Refuse(); }

private:
    [[noreturn]] static void Refuse() { Throw(E_FAIL, L"This operation is not supported on a namespace declaration."); }

    IXMLDOMNodePtr m_owner;
    xmlNsPtr m_ns;
};

// The attributes of an element: namespace declarations first, then the
// attributes in document order.
class CAttributeMap : public TUnknown<IXMLDOMNamedNodeMap> {
public:
    CAttributeMap(IXMLDOMNodePtr owner, CDocument* doc, xmlNodePtr element)
        : m_owner(std::move(owner)), m_doc(doc), m_element(element) {}

    long get_length() override {
        CDocLock l(m_doc);
        long n = 0;
        for (xmlNsPtr ns = m_element->nsDef; ns; ns = ns->next) ++n;
        for (xmlAttrPtr a = m_element->properties; a; a = a->next) ++n;
        return n;
    }

    IXMLDOMNodePtr get_item(long index) override {
        CDocLock l(m_doc);
        if (index < 0) return IXMLDOMNodePtr();
        for (xmlNsPtr ns = m_element->nsDef; ns; ns = ns->next)
            if (index-- == 0) return Declaration(ns);
        for (xmlAttrPtr a = m_element->properties; a; a = a->next)
            if (index-- == 0) return Wrap(reinterpret_cast<xmlNodePtr>(a));
        return IXMLDOMNodePtr();
    }

    IXMLDOMNodePtr getNamedItem(const CString& name) override {
        CDocLock l(m_doc);
        if (xmlAttrPtr a = FindAttribute(m_element, name)) return Wrap(reinterpret_cast<xmlNodePtr>(a));
        if (xmlNsPtr ns = FindDeclaration(m_element, name)) return Declaration(ns);
        return IXMLDOMNodePtr();
    }

    IXMLDOMNodePtr setNamedItem(IXMLDOMNode* attribute) override {
        const IXMLDOMNodePtr own = NNode::Import(m_doc, attribute);
        CDocLock l(m_doc);
        xmlNodePtr a = Unwrap(own);
        if (a->type != XML_ATTRIBUTE_NODE) Throw(E_INVALIDARG, L"Only attributes can be put into an attribute map.");
        if (a->parent == m_element) return Wrap(a);
        if (a->parent) Throw(E_FAIL, L"The attribute belongs to another element; remove it there first.");
        if (a->doc != m_element->doc) Throw(E_INVALIDARG, L"The attribute belongs to another document.");
        const CString name = QualifiedName(a->ns ? a->ns->prefix : nullptr, a->name);
        if (xmlAttrPtr old = FindAttribute(m_element, name)) {
            Detach(reinterpret_cast<xmlNodePtr>(old));
            FreeIfUnreferenced(reinterpret_cast<xmlNodePtr>(old));
        }
        auto* attr = reinterpret_cast<xmlAttrPtr>(a);
        attr->parent = m_element;
        attr->next = nullptr;
        attr->prev = nullptr;
        if (!m_element->properties) {
            m_element->properties = attr;
        } else {
            xmlAttrPtr last = m_element->properties;
            while (last->next) last = last->next;
            last->next = attr;
            attr->prev = last;
        }
        return Wrap(a);
    }

    IXMLDOMNodePtr removeNamedItem(const CString& name) override {
        CDocLock l(m_doc);
        xmlAttrPtr a = FindAttribute(m_element, name);
        if (!a) return IXMLDOMNodePtr();
        IXMLDOMNodePtr removed = Wrap(reinterpret_cast<xmlNodePtr>(a));
        Detach(reinterpret_cast<xmlNodePtr>(a));
        return removed;
    }

private:
    IXMLDOMNodePtr Declaration(xmlNsPtr ns) { return IXMLDOMNodePtr(new CDeclaration(m_owner, ns)); }

    IXMLDOMNodePtr m_owner;
    CDocument* m_doc;
    xmlNodePtr m_element;
};

} // namespace

// ---- node objects and the tree -------------------------------------------------

CNodeCore::CNodeCore(CDocument* doc, xmlNodePtr node, bool holdsDocument)
    : m_doc(doc), m_node(node), m_holdsDocument(holdsDocument) {
    if (m_holdsDocument) m_doc->AddRef();
}

CNodeCore::~CNodeCore() {
    if (m_holdsDocument) m_doc->Release();
}

void CNodeCore::Dispose() {
    if (m_holdsDocument) {
        CDocLock l(m_doc);
        if (m_node->_private == this) m_node->_private = nullptr;
        FreeIfUnreferenced(m_node);
    }
    delete this;
}

CDocument* DocumentOf(xmlNodePtr node) {
    xmlDocPtr tree = node->doc ? node->doc : reinterpret_cast<xmlDocPtr>(node);
    return static_cast<CDocument*>(static_cast<CNodeCore*>(tree->_private));
}

IXMLDOMNodePtr Wrap(xmlNodePtr node) {
    if (!node || node->type == XML_NAMESPACE_DECL) return IXMLDOMNodePtr();
    if (auto* core = static_cast<CNodeCore*>(node->_private); core && core->TryAddRef()) {
        IXMLDOMNodePtr p;
        p.Attach(core->Interface());
        return p;
    }
    CDocument* doc = DocumentOf(node);
    CNodeCore* object = nullptr;
    switch (node->type) {
    case XML_ELEMENT_NODE: object = new CElement(doc, node); break;
    case XML_ATTRIBUTE_NODE: object = new CAttribute(doc, node); break;
    case XML_TEXT_NODE: object = new TCharacterData<IXMLDOMText>(doc, node); break;
    case XML_CDATA_SECTION_NODE: object = new TCharacterData<IXMLDOMCDATASection>(doc, node); break;
    case XML_COMMENT_NODE: object = new TCharacterData<IXMLDOMComment>(doc, node); break;
    case XML_PI_NODE: object = new CProcessingInstruction(doc, node); break;
    default: object = new CGenericNode(doc, node); break;
    }
    node->_private = object;
    return IXMLDOMNodePtr(object->Interface());
}

xmlNodePtr Unwrap(IXMLDOMNode* node) {
    auto* core = dynamic_cast<CNodeCore*>(node);
    if (!core) Throw(E_INVALIDARG, L"The node is not a node of this document implementation.");
    return core->Node();
}

void FreeIfUnreferenced(xmlNodePtr node) {
    xmlNodePtr top = node;
    while (top->parent) top = top->parent;
    if (IsDocumentNode(top) || HasMarks(top)) return;
    FreeDetached(top);
}

void ClearMarks(xmlNodePtr node) {
    std::vector<xmlNodePtr> stack{node};
    while (!stack.empty()) {
        xmlNodePtr n = stack.back();
        stack.pop_back();
        n->_private = nullptr;
        if (n->type == XML_ELEMENT_NODE)
            for (xmlAttrPtr a = n->properties; a; a = a->next) a->_private = nullptr;
        if (n->type != XML_ENTITY_REF_NODE && n->type != XML_ATTRIBUTE_NODE)
            for (xmlNodePtr c = n->children; c; c = c->next) stack.push_back(c);
    }
}

namespace NNode {

CString Name(xmlNodePtr n) {
    switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: return QualifiedName(n->ns ? n->ns->prefix : nullptr, n->name);
    case XML_TEXT_NODE: return L"#text";
    case XML_CDATA_SECTION_NODE: return L"#cdata-section";
    case XML_COMMENT_NODE: return L"#comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return L"#document";
    case XML_DOCUMENT_FRAG_NODE: return L"#document-fragment";
    default: return Text(n->name);
    }
}

DOMNodeType Type(xmlNodePtr n) {
    switch (n->type) {
    case XML_HTML_DOCUMENT_NODE: return NODE_DOCUMENT;
    case XML_DTD_NODE: return NODE_DOCUMENT_TYPE;
    default:
        return n->type >= XML_ELEMENT_NODE && n->type <= XML_NOTATION_NODE ? static_cast<DOMNodeType>(n->type)
                                                                           : NODE_INVALID;
    }
}

CString GetText(xmlNodePtr n) {
    switch (n->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return Text(n->content);
    default: {
        xmlChar* content = xmlNodeGetContent(n);
        CString text = Text(content);
        xmlFree(content);
        return text;
    }
    }
}

void PutText(xmlNodePtr n, const CString& text) {
    const std::string v = Utf8(text);
    switch (n->type) {
    case XML_ELEMENT_NODE: {
        while (xmlNodePtr c = n->children) {
            Detach(c);
            FreeIfUnreferenced(c);
        }
        if (!v.empty()) Link(n, xmlNewDocText(n->doc, X(v)), nullptr);
        return;
    }
    case XML_ATTRIBUTE_NODE: SetAttributeText(reinterpret_cast<xmlAttrPtr>(n), text); return;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: xmlNodeSetContent(n, X(v)); return;
    default: ThrowHierarchy(L"the text of this node cannot be set");
    }
}

CString Xml(xmlNodePtr n) {
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer) Throw(E_OUTOFMEMORY, CString());
    if (IsDocumentNode(n)) {
        for (xmlNodePtr c = n->children; c; c = c->next) {
            xmlNodeDump(buffer, n->doc ? n->doc : reinterpret_cast<xmlDocPtr>(n), c, 0, 0);
            if (c->next) xmlBufferCCat(buffer, "\n");
        }
    } else {
        xmlNodeDump(buffer, n->doc, n, 0, 0);
    }
    CString text = Text(xmlBufferContent(buffer));
    xmlBufferFree(buffer);
    if (n->type == XML_ATTRIBUTE_NODE) text.TrimLeft();
    return text;
}

IXMLDOMNodePtr AppendChild(xmlNodePtr parent, IXMLDOMNode* child, IXMLDOMNode* reference) {
    if (!child) Throw(E_INVALIDARG, L"No node given.");
    xmlNodePtr c = Unwrap(child);
    xmlNodePtr before = reference ? Unwrap(reference) : nullptr;
    if (before && before->parent != parent) Throw(E_INVALIDARG, L"The reference node is not a child of this node.");
    if (parent->type != XML_ELEMENT_NODE && !IsDocumentNode(parent) && parent->type != XML_DOCUMENT_FRAG_NODE)
        ThrowHierarchy(CString(L"a ") + TypeName(parent) + L" node cannot have children");
    if (c->type == XML_ATTRIBUTE_NODE || IsDocumentNode(c))
        ThrowHierarchy(CString(L"a ") + TypeName(c) + L" node cannot be inserted as a child");
    if (IsDocumentNode(parent)) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
            ThrowHierarchy(L"text cannot be put at the top level of a document");
        if (c->type == XML_ELEMENT_NODE)
            for (xmlNodePtr s = parent->children; s; s = s->next)
                if (s->type == XML_ELEMENT_NODE && s != c)
                    ThrowHierarchy(L"only one top level element is allowed in an XML document");
    }
    if (c == before) return Wrap(c);
    if (c->doc != parent->doc) Throw(E_INVALIDARG, L"The node belongs to another document.");
    for (xmlNodePtr p = parent; p; p = p->parent)
        if (p == c) ThrowHierarchy(L"a node cannot be inserted below itself");
    // Hold the node while it moves, so that leaving a detached subtree does not free it.
    IXMLDOMNodePtr result = Wrap(c);
    Detach(c);
    Link(parent, c, before);
    return result;
}

IXMLDOMNodePtr Import(CDocument* target, IXMLDOMNode* node) {
    if (!node || dynamic_cast<CDocument*>(node)) return IXMLDOMNodePtr(node);
    xmlNodePtr n = Unwrap(node);
    CDocument* source = DocumentOf(n);
    if (source == target) return IXMLDOMNodePtr(node);
    // Through a tree of its own, so that no two documents are ever locked at once.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> middle(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")), xmlFreeDoc);
    if (!middle) Throw(E_OUTOFMEMORY, CString());
    xmlNodePtr carried = nullptr;
    {
        CDocLock lock(source);
        carried = CopyInto(n, middle.get());
    }
    CDocLock lock(target);
    xmlNodePtr copy = CopyInto(carried, target->Tree());
    FreeDetached(carried);
    ClearMarks(copy);
    return Wrap(copy);
}

IXMLDOMNodePtr RemoveChild(xmlNodePtr parent, IXMLDOMNode* child) {
    if (!child) Throw(E_INVALIDARG, L"No node given.");
    xmlNodePtr c = Unwrap(child);
    if (c->parent != parent || c->type == XML_ATTRIBUTE_NODE)
        Throw(E_INVALIDARG, L"The node to remove is not a child of this node.");
    IXMLDOMNodePtr result = Wrap(c);
    Detach(c);
    return result;
}

IXMLDOMNodePtr CloneNode(xmlNodePtr n, bool deep) {
    if (IsDocumentNode(n)) {
        xmlDocPtr copy = xmlCopyDoc(reinterpret_cast<xmlDocPtr>(n), deep ? 1 : 0);
        if (!copy) Throw(E_OUTOFMEMORY, CString());
        ClearMarks(reinterpret_cast<xmlNodePtr>(copy));
        return IXMLDOMNodePtr(DocumentOf(n)->NewLike(copy));
    }
    xmlNodePtr copy = nullptr;
    if (n->type == XML_ATTRIBUTE_NODE) {
        xmlAttrPtr a = xmlNewDocProp(n->doc, X(Utf8(Name(n))), nullptr);
        if (a) SetAttributeText(a, GetText(n));
        copy = reinterpret_cast<xmlNodePtr>(a);
    } else {
        copy = xmlDocCopyNode(n, n->doc, deep ? 1 : 2);
    }
    if (!copy) Throw(E_OUTOFMEMORY, CString());
    ClearMarks(copy);
    return Wrap(copy);
}

IXMLDOMNodeListPtr ChildNodes(xmlNodePtr n) {
    std::vector<IXMLDOMNodePtr> nodes;
    if (n->type != XML_ATTRIBUTE_NODE && n->type != XML_ENTITY_REF_NODE)
        for (xmlNodePtr c = n->children; c; c = c->next) nodes.push_back(Wrap(c));
    return IXMLDOMNodeListPtr(new CNodeList(std::move(nodes)));
}

IXMLDOMNamedNodeMapPtr Attributes(IXMLDOMNode* self, xmlNodePtr n) {
    if (n->type != XML_ELEMENT_NODE) return IXMLDOMNamedNodeMapPtr();
    return IXMLDOMNamedNodeMapPtr(new CAttributeMap(IXMLDOMNodePtr(self), DocumentOf(n), n));
}

} // namespace NNode

} // namespace NXmlImpl
