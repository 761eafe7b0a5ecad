/*
 * Keeps registry-like configuration in an XML document, where keys are nested "key" elements and
 * values are "tag" elements with a name and a type. CXmlDocMgr holds the current document; the
 * configuration source loads it, saves it and creates CXmlConfig objects on it, or registry ones
 * while there is none. A CXmlConfig turns its path into an XPath expression, finds its element
 * once on opening, and reads and writes tags below that element. All keys share one recursive
 * document lock, which is taken before the manager's section wherever both are held.
 */
#include "basecraft/xmlconfig.h"

#include "basecraft/comstream.h"
#include "basecraft/eventlog.h"
#include "basecraft/registry.h"
#include "basecraft/registryconfig.h"
#include "basecraft/strutil.h"
#include "basecraft/xmlregistry.h"
#include "basecraft/xmlutil.h"
#include "platform/syncobjects.h"

#include <memory>

namespace {

// Guards the s_manager pointer only; the document itself has its own lock.
CCriticalSection s_managerSection;
std::unique_ptr<CXmlDocMgr> s_manager;

using CLock = std::lock_guard<std::recursive_mutex>;

void LogXmlConfigError(int id, const NGEventLog::CMessage& message) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error)) NGEventLog::Log(NGEventLog::Error, id, message);
}

// A name as an XPath string literal, whatever quotes it holds.
CString Literal(const CString& text) {
    // A name without double quotes goes between double quotes, and one without single quotes
    // between single ones. XPath 1.0 has no escape for a quote inside a literal, so a name with
    // both kinds is pieced together: a"b'c becomes concat("a", '"', "b'c").
    if (text.Find(L'"') < 0) return L"\"" + text + L"\"";
    if (text.Find(L'\'') < 0) return L"'" + text + L"'";
    CString parts = L"concat(";
    int start = 0;
    for (int quote; (quote = text.Find(L'"', start)) >= 0; start = quote + 1)
        parts += L"\"" + text.Mid(start, quote - start) + L"\", '\"', ";
    return parts + L"\"" + text.Mid(start) + L"\")";
}

// XPath compares strings by exact case, so the name must already be in upper case, as the stored
// key names are.
CString KeyStep(const CString& name) { return L"key[@name=" + Literal(name) + L"]"; }

// Whether a key path already starts with the root's short name (any case).
bool StartsWithRoot(const CString& path, const CString& rootName) {
    const int n = rootName.GetLength();
    // The name must end there or be followed by a backslash: with the root name HKLM,
    // HKLM\Software matches and HKLMX does not. A path shorter than the name fails the comparison,
    // so path[n] is not reached.
    return path.Left(n).CompareNoCase(rootName) == 0 && (path.GetLength() == n || path[n] == L'\\');
}

// Multi-strings as the registry holds them in bytes.
void LinesToBytes(const RG<CString>& lines, RG<BYTE>* bytes) {
    // Each line is UTF-16LE with a zero character after it, and one more zero character ends the
    // list: "a" and "b" give 61 00 00 00 62 00 00 00 00 00.
    std::string all;
    for (const CString& line : lines) all += line.ToUtf16LE() + std::string(2, '\0');
    all += std::string(2, '\0');
    bytes->RemoveAll();
    for (char c : all) bytes->Add(static_cast<BYTE>(c));
}

void BytesToLines(const RG<BYTE>& bytes, RG<CString>* lines) {
    lines->RemoveAll();
    // An odd last byte is half a character and is dropped: 7 bytes are read as 6.
    const CString text =
        CString::FromUtf16LE(bytes.GetData(), static_cast<std::size_t>(bytes.GetSize()) & ~std::size_t{1});
    int start = 0;
    for (int nul; (nul = text.Find(L'\0', start)) >= 0; start = nul + 1) {
        if (nul == start) return; // the empty string that ends the list
        lines->Add(text.Mid(start, nul - start));
    }
    // A last line without a terminator still counts.
    if (start < text.GetLength()) lines->Add(text.Mid(start));
}

CString BytesToText(const RG<BYTE>& bytes, DWORD type) {
    CString text = CString::FromUtf16LE(bytes.GetData(), static_cast<std::size_t>(bytes.GetSize()) & ~std::size_t{1});
    // Registry strings carry their terminator, which no XML text can hold.
    if (type == REG_SZ || type == REG_EXPAND_SZ)
        while (!text.IsEmpty() && text[text.GetLength() - 1] == L'\0') text = text.Left(text.GetLength() - 1);
    return text;
}

// The configuration source that CGRegKey asks for new keys.
class CXmlConfigSource : public IConfigDocumentSource {
public:
    bool IsLoaded() const override { return static_cast<bool>(CXmlDocMgr::PeekDocument()); }

    // Uses the document that is current at the time of the call; a key made earlier stays on the
    // source it was given. Without a separate root, the key handle itself serves as the root. The
    // caller receives a new object.
    CConfiguration* CreateConfiguration(bool withHandle, HKEY key, const CString& name, HKEY root) override {
        IXMLDOMDocument2Ptr document = CXmlDocMgr::PeekDocument();
        if (!document) return withHandle ? new CRegistryConfig(key, name, root) : new CRegistryConfig();
        if (!withHandle) return new CXmlConfig(document);
        return new CXmlConfig(document, root ? root : key, name);
    }

    bool Load(const CString& path) override {
        try {
            IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(path, false, false, false);
            // The signature is checked before the document is installed, so a failed load leaves
            // the previous document in use.
            if (!NGXml::CheckHashCode(document, L"//signature")) {
                LogXmlConfigError(13558, NGEventLog::CMessage(L"Error verifying configuration source integrity (%1)")
                                             << path);
                return false;
            }
            CXmlDocMgr::Instance()->SetDocument(document);
            return true;
        } catch (_com_error& e) {
            LogXmlConfigError(13559, NGEventLog::CMessage(L"Error setting configuration source (%1)") << e);
            return false;
        }
    }

    bool Save(const CString& path) override {
        IXMLDOMDocument2Ptr document = CXmlDocMgr::PeekDocument();
        if (!document) return false;
        try {
            // Waits for a transaction on another thread to end, so that its half-done changes are
            // not written to the file.
            CLock lock(CXmlDocMgr::DocumentLock());
            document->save(path);
            return true;
        } catch (_com_error&) {
            return false;
        }
    }
};

CXmlConfigSource& Source() {
    static auto* source = new CXmlConfigSource; // outlives every key
    return *source;
}

// Offered to the keys as soon as the library is loaded.
[[maybe_unused]] const bool g_sourceRegistered = (CGRegKey::SetConfigDocumentSource(&Source()), true);

} // namespace

// ---- the document manager ---------------------------------------------------------------

CXmlDocMgr::CXmlDocMgr() { CGTerminateMgr::Register(this); }

CXmlDocMgr::~CXmlDocMgr() {
    CLock lock(DocumentLock());
    m_pDocument.Release();
}

// Creates the manager on demand, unlike PeekDocument, which only looks for one.
CXmlDocMgr* CXmlDocMgr::Instance() {
    CCritSecLock lock(s_managerSection);
    if (!s_manager) s_manager.reset(new CXmlDocMgr());
    return s_manager.get();
}

IXMLDOMDocument2Ptr CXmlDocMgr::PeekDocument() {
    // The document's lock first, as a transaction over the document holds
    // it while it opens keys, which peek here.
    CLock document(DocumentLock());
    CCritSecLock lock(s_managerSection);
    return s_manager ? s_manager->GetDocument() : IXMLDOMDocument2Ptr();
}

std::recursive_mutex& CXmlDocMgr::DocumentLock() {
    static auto* lock = new std::recursive_mutex; // outlives static destruction
    return *lock;
}

// Keys that are already open hold their own pointer to the earlier document and go on working on
// that one.
void CXmlDocMgr::SetDocument(IXMLDOMDocument2Ptr document) {
    CLock lock(DocumentLock());
    m_pDocument = std::move(document);
}

IXMLDOMDocument2Ptr CXmlDocMgr::GetDocument() {
    CLock lock(DocumentLock());
    return m_pDocument;
}

// Ends the manager's life: afterwards PeekDocument returns null, and new keys come from the
// registry again, until someone calls Instance and sets a document.
void CXmlDocMgr::Terminate() {
    std::unique_ptr<CXmlDocMgr> self;
    {
        CCritSecLock lock(s_managerSection);
        // Moved out here and destroyed only after the section is released, because the destructor
        // takes the document lock. Taking that lock inside the section would reverse the order
        // used by PeekDocument and could deadlock with it.
        if (s_manager.get() == this) self = std::move(s_manager);
    }
    // self goes here, and this object with it.
}

// ---- keys on the document -------------------------------------------------------------

CXmlConfig::CXmlConfig(IXMLDOMDocument2Ptr document) : m_pDocument(std::move(document)) {}

// A path that does not exist leaves the key closed rather than raising an error; IsOpen tells.
CXmlConfig::CXmlConfig(IXMLDOMDocument2Ptr document, HKEY root, const CString& path)
    : m_pDocument(std::move(document)) {
    OpenPath(root, path, false);
}

CXmlConfig::~CXmlConfig() {
    // The nodes are shared with the keys of other threads, so even letting go of them happens
    // under the lock.
    CLock lock(CXmlDocMgr::DocumentLock());
    m_pNode.Release();
    m_pDocument.Release();
}

// Key names are put in upper case and value names in lower case, the same way they are written,
// which makes lookups ignore case. The path Software\App with the value Size gives
// key[@name="SOFTWARE"]/key[@name="APP"]/tag[@name="size"]. Empty components are skipped, and with
// nothing left the result is ".", the current element.
CString CXmlConfig::MakeRelativePath(CString keyPath, const wchar_t* valueName) {
    keyPath.MakeUpper();
    RG<CString> components;
    NGStrUtil::Split(&components, keyPath, L"\\");
    CString expression;
    auto add = [&expression](const CString& step) { expression += (expression.IsEmpty() ? L"" : L"/") + step; };
    for (const CString& c : components)
        if (!c.IsEmpty()) add(KeyStep(c));
    if (valueName) {
        CString name(valueName);
        name.MakeLower();
        add(L"tag[@name=" + Literal(name) + L"]");
    }
    return expression.IsEmpty() ? CString(L".") : expression;
}

// Accepts the path with or without the root name in front: for the root name HKLM, HKLM\Software
// becomes /registry/key[@name="HKLM"]/key[@name="SOFTWARE"].
CString CXmlConfig::MakeKeyPath(HKEY root, const CString& path) {
    const CString rootName = CGRegKey::NameFromHKeyRoot(root);
    const CString full = StartsWithRoot(path, rootName) ? path : CGRegKey::StrKeyConcat(rootName, path);
    return L"/registry/" + MakeRelativePath(full, nullptr);
}

namespace {

// The content of a key's element as a transaction over it found it.
class CXmlUndo : public CConfigurationUndo {
public:
    explicit CXmlUndo(IXMLDOMNodePtr node) : m_lock(CXmlDocMgr::DocumentLock()), m_node(std::move(node)) {
        // A deep copy, taken once the lock is held, so no other thread can change the element in
        // between.
        m_copy = m_node->cloneNode(true);
    }
    ~CXmlUndo() override {
        m_copy.Release();
        m_node.Release();
    }
    CXmlUndo(const CXmlUndo&) = delete;
    CXmlUndo& operator=(const CXmlUndo&) = delete;

    void Restore() override {
        // The element itself stays, so that the keys open on it stay valid.
        while (IXMLDOMNodePtr child = m_node->get_firstChild()) m_node->removeChild(child);
        // Clones are appended, not the children themselves: appending would move a child out of
        // the copy, and the walk over its siblings would be lost. The copy also stays whole.
        for (IXMLDOMNodePtr child = m_copy->get_firstChild(); child; child = child->get_nextSibling())
            m_node->appendChild(child->cloneNode(true));
    }

private:
    // Other threads' keys wait until the transaction ends, and never see
    // a part of it.
    std::unique_lock<std::recursive_mutex> m_lock;
    IXMLDOMNodePtr m_node;
    IXMLDOMNodePtr m_copy;
};

} // namespace

// The returned object keeps the document lock for as long as it lives, so it must be destroyed on
// the thread that called this, and soon, as other threads' keys wait for it. Null when the key is
// not open.
std::unique_ptr<CConfigurationUndo> CXmlConfig::KeepForUndo() const {
    CLock lock(CXmlDocMgr::DocumentLock());
    if (!m_pNode) return nullptr;
    return std::make_unique<CXmlUndo>(m_pNode);
}

bool CXmlConfig::IsOpen() const {
    CLock lock(CXmlDocMgr::DocumentLock());
    return static_cast<bool>(m_pNode);
}

// A key in the document has no system handle behind it, so there is nothing to attach to.
bool CXmlConfig::Attach(HKEY) { return false; }

// The clone points to the same element, not to a copy of it: a value written through one key is
// seen through the other. The caller owns the result.
CConfiguration* CXmlConfig::Clone() const {
    CLock lock(CXmlDocMgr::DocumentLock());
    auto* copy = new CXmlConfig(m_pDocument);
    copy->m_hRoot = m_hRoot;
    copy->m_strPath = m_strPath;
    copy->m_pNode = m_pNode;
    return copy;
}

// Answers with the path as it was given, not in upper case as the document has it. The leaf of
// A\B\C is C.
CString CXmlConfig::GetName(bool leafOnly) const {
    CLock lock(CXmlDocMgr::DocumentLock());
    if (!leafOnly) return m_strPath;
    const int slash = m_strPath.ReverseFind(L'\\');
    return slash < 0 ? m_strPath : m_strPath.Mid(slash + 1);
}

bool CXmlConfig::OpenPath(HKEY root, const CString& path, bool create) {
    CLock lock(CXmlDocMgr::DocumentLock());
    m_pNode.Release();
    // Root and path are recorded before the lookup, so GetName still tells what was asked for
    // after a failed open.
    m_hRoot = root;
    m_strPath = path;
    if (!m_pDocument) return false;
    try {
        if (create) {
            const CString rootName = CGRegKey::NameFromHKeyRoot(root);
            return CreatePath(StartsWithRoot(path, rootName) ? path : CGRegKey::StrKeyConcat(rootName, path));
        }
        m_pNode = m_pDocument->selectSingleNode(MakeKeyPath(root, path));
        return static_cast<bool>(m_pNode);
    } catch (_com_error&) {
        m_pNode.Release();
        return false;
    }
}

// Walks down from the document element and adds each level that is missing. Lookups start at
// /registry, so the document element has to be "registry" for the new keys to be found again. The
// caller holds the lock and handles a _com_error.
bool CXmlConfig::CreatePath(const CString& fullPath) {
    CString upper = fullPath;
    upper.MakeUpper();
    RG<CString> components;
    NGStrUtil::Split(&components, upper, L"\\");
    IXMLDOMNodePtr current = m_pDocument->get_documentElement();
    if (!current) return false;
    for (const CString& c : components) {
        if (c.IsEmpty()) continue;
        IXMLDOMNodePtr child = current->selectSingleNode(KeyStep(c));
        if (!child) {
            IXMLDOMElementPtr element = m_pDocument->createElement(L"key");
            current->appendChild(element);
            NGXml::SetAttribute(element, L"name", c);
            child = element;
        }
        current = child;
    }
    // Set only when the whole path exists, so the key does not end up on an intermediate level.
    m_pNode = current;
    return true;
}

// Uses the parent's root and path, not its element, so the path is looked up again from the top.
// The unnamed DWORD has no effect in any of these overloads.
bool CXmlConfig::Open(const CGRegKey& parent, CString path, DWORD, bool create) {
    return OpenPath(parent.GetHandleRoot(), CGRegKey::StrKeyConcat(parent.GetName(false), path), create);
}

bool CXmlConfig::Open(HKEY root, CString path, DWORD, bool create) { return OpenPath(root, path, create); }

// The part before the first backslash names the root. If it is unknown, the key is closed, so it
// does not stay on its former element.
bool CXmlConfig::Open(CString fullPath, DWORD, bool create) {
    const int slash = fullPath.Find(L'\\');
    const HKEY root = CGRegKey::HKeyRootFromName(slash < 0 ? fullPath : fullPath.Left(slash));
    if (!root) {
        Close();
        return false;
    }
    // The root is looked up and created under its short name, however it was written.
    return OpenPath(root, slash < 0 ? CString() : fullPath.Mid(slash + 1), create);
}

bool CXmlConfig::Close() {
    CLock lock(CXmlDocMgr::DocumentLock());
    m_pNode.Release();
    m_hRoot = nullptr;
    m_strPath.Empty();
    return true;
}

bool CXmlConfig::DeleteKey(CString subKey, bool recursive) {
    CLock lock(CXmlDocMgr::DocumentLock());
    if (!m_pNode) return false;
    try {
        IXMLDOMNodePtr sub = m_pNode->selectSingleNode(MakeRelativePath(subKey, nullptr));
        // An empty path selects this key's own element, which must not be deleted from here.
        if (!sub || sub == m_pNode) return false;
        // Only child keys stop a non-recursive delete; values go along with their key.
        if (!recursive && sub->selectSingleNode(L"key")) return false;
        // The path may span several levels, so the element is removed from its own parent, which
        // need not be this key.
        return static_cast<bool>(sub->get_parentNode()->removeChild(sub));
    } catch (_com_error&) {
        return false;
    }
}

bool CXmlConfig::DeleteValue(const wchar_t* name) {
    CLock lock(CXmlDocMgr::DocumentLock());
    if (!m_pNode) return false;
    CString lower(name);
    lower.MakeLower();
    return RemoveTag(lower);
}

// The caller holds the lock and has checked that the key is open. False also when there is no such
// tag, which WriteTag ignores.
bool CXmlConfig::RemoveTag(const CString& lowerName) {
    try {
        IXMLDOMNodePtr tag = m_pNode->selectSingleNode(MakeRelativePath(CString(), lowerName));
        return tag && m_pNode->removeChild(tag);
    } catch (_com_error&) {
        return false;
    }
}

namespace {

// Takes the node by reference so that a key's m_pNode is read after the lock is taken, not before.
// Names come back in the case in which they are stored. A closed key leaves the list untouched.
bool EnumNames(const IXMLDOMNodePtr& node, const wchar_t* expression, RG<CString>* names) {
    CLock lock(CXmlDocMgr::DocumentLock());
    if (!node) return false;
    try {
        names->RemoveAll();
        IXMLDOMNodeListPtr list = node->selectNodes(expression);
        for (IXMLDOMNodePtr item = list->nextNode(); item; item = list->nextNode())
            names->Add(NGXml::GetAttribute(item, L"name", false));
        return true;
    } catch (_com_error&) {
        return false;
    }
}

} // namespace

bool CXmlConfig::EnumKeys(RG<CString>* names) const { return EnumNames(m_pNode, L"./key", names); }

bool CXmlConfig::EnumValues(RG<CString>* names) const { return EnumNames(m_pNode, L"./tag", names); }

// The caller holds the lock. A closed key and a failing query both look like a missing tag.
IXMLDOMElementPtr CXmlConfig::FindTag(const wchar_t* name) const {
    if (!m_pNode) return IXMLDOMElementPtr();
    try {
        return IXMLDOMElementPtr(m_pNode->selectSingleNode(MakeRelativePath(CString(), name ? name : L"")));
    } catch (_com_error&) {
        return IXMLDOMElementPtr();
    }
}

// The -1 for a missing tag matches no registry type, so the typed readers need just one comparison
// to refuse both a missing value and one of another type.
int CXmlConfig::TagType(const IXMLDOMElementPtr& tag) const {
    return tag ? NGXMLRegDoc::TextToType(NGXml::GetAttribute(tag, L"type", false)) : -1;
}

bool CXmlConfig::GetType(DWORD* type, const wchar_t* name) const {
    CLock lock(CXmlDocMgr::DocumentLock());
    IXMLDOMElementPtr tag = FindTag(name);
    if (!tag) return false;
    *type = static_cast<DWORD>(TagType(tag));
    return true;
}

bool CXmlConfig::GetValue(RG<CString>* values, const wchar_t* name) const {
    CLock lock(CXmlDocMgr::DocumentLock());
    IXMLDOMElementPtr tag = FindTag(name);
    if (TagType(tag) != REG_MULTI_SZ) return false;
    try {
        values->RemoveAll();
        IXMLDOMNodeListPtr lines = tag->selectNodes(L"./line");
        for (IXMLDOMNodePtr line = lines->nextNode(); line; line = lines->nextNode()) values->Add(line->get_text());
        return true;
    } catch (_com_error&) {
        return false;
    }
}

// Reads REG_SZ only; a REG_EXPAND_SZ value is refused here and is available through the overload
// that returns bytes.
bool CXmlConfig::GetValue(CString* value, const wchar_t* name) const {
    CLock lock(CXmlDocMgr::DocumentLock());
    IXMLDOMElementPtr tag = FindTag(name);
    if (TagType(tag) != REG_SZ) return false;
    try {
        *value = tag->get_text();
        return true;
    } catch (_com_error&) {
        return false;
    }
}

bool CXmlConfig::GetValue(DWORD* value, const wchar_t* name) const {
    CLock lock(CXmlDocMgr::DocumentLock());
    IXMLDOMElementPtr tag = FindTag(name);
    if (TagType(tag) != REG_DWORD) return false;
    try {
        *value = NGXMLRegDoc::TextToDword(tag->get_text());
        return true;
    } catch (_com_error&) {
        return false;
    }
}

// Gives any type as bytes, in the form the registry uses for numbers and multi-strings. The type
// is stored before the conversion, so it may be set even when the result is false.
bool CXmlConfig::GetValue(RG<BYTE>* data, DWORD* type, const wchar_t* name) const {
    CLock lock(CXmlDocMgr::DocumentLock());
    IXMLDOMElementPtr tag = FindTag(name);
    const int t = TagType(tag);
    if (t < 0) return false;
    try {
        *type = static_cast<DWORD>(t);
        if (t == REG_BINARY) {
            NGXMLRegDoc::TextToBinary(tag->get_text(), data);
        } else if (t == REG_MULTI_SZ) {
            RG<CString> lines;
            if (!GetValue(&lines, name)) return false;
            LinesToBytes(lines, data);
        } else if (t == REG_DWORD) {
            // Lowest byte first, whatever the machine's byte order: 0x01020304 becomes 04 03 02
            // 01.
            const DWORD v = NGXMLRegDoc::TextToDword(tag->get_text());
            *data = RG<BYTE>{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                             static_cast<BYTE>(v >> 24)};
        } else {
            // Plain text goes out as UTF-16LE without a terminating zero character.
            const std::string bytes = tag->get_text().ToUtf16LE();
            data->RemoveAll();
            for (char c : bytes) data->Add(static_cast<BYTE>(c));
        }
        return true;
    } catch (_com_error&) {
        return false;
    }
}

// Falls back to the default text, one value per line, when the value is missing or not a
// multi-string. The lock covers both the read and the store, so no other thread can write the
// value in between.
void CXmlConfig::GetValue(RG<CString>* values, const wchar_t* name, const wchar_t* defaultText, bool store) {
    CLock lock(CXmlDocMgr::DocumentLock());
    if (GetValue(values, name)) return;
    NGStrUtil::Split(values, defaultText, L"\n");
    if (!store) return;
    // This method is const and cannot call SetValue on itself, so a second key on the same path
    // does the writing. It does not create the path, and a failed store is not reported.
    CXmlConfig writer(m_pDocument);
    if (writer.OpenPath(m_hRoot, m_strPath, false)) writer.SetValue(name, *values);
}

// The common path of the setters: fill puts the content into a new tag that already has its name
// and type. It runs under the document lock.
template <class F>
bool CXmlConfig::WriteTag(const wchar_t* name, DWORD type, F&& fill) {
    CLock lock(CXmlDocMgr::DocumentLock());
    if (!m_pNode || !m_pDocument) return false;
    try {
        CString lower(name ? name : L"");
        lower.MakeLower();
        // The old tag goes first, so a name has one tag even when its type changes. The new one is
        // appended at the end, which moves a rewritten value to the end of EnumValues.
        RemoveTag(lower);
        IXMLDOMElementPtr tag = m_pDocument->createElement(L"tag");
        NGXml::SetAttribute(tag, L"name", lower);
        // The type is written as a decimal number, so REG_DWORD is "4".
        NGXml::SetAttribute(tag, L"type", FormatString(L"%u", type));
        // Filled before it is appended, so a half-built tag does not enter the document if this
        // throws.
        fill(tag);
        return static_cast<bool>(m_pNode->appendChild(tag));
    } catch (_com_error&) {
        return false;
    }
}

bool CXmlConfig::SetValue(const wchar_t* name, const RG<CString>& values) {
    return WriteTag(name, REG_MULTI_SZ, [this, &values](const IXMLDOMElementPtr& tag) {
        for (const CString& value : values) {
            IXMLDOMElementPtr line = m_pDocument->createElement(L"line");
            // As CDATA, characters such as < and & stand in the file as they are.
            line->appendChild(m_pDocument->createCDATASection(value));
            tag->appendChild(line);
        }
    });
}

bool CXmlConfig::SetValue(const wchar_t* name, const CString& value) {
    return WriteTag(name, REG_SZ, [&value](const IXMLDOMElementPtr& tag) { tag->put_text(value); });
}

bool CXmlConfig::SetValue(const wchar_t* name, DWORD value) {
    return WriteTag(name, REG_DWORD,
                    [value](const IXMLDOMElementPtr& tag) { tag->put_text(NGXMLRegDoc::DwordToText(value)); });
}

bool CXmlConfig::SetValue(const wchar_t* name, const RG<BYTE>& data, DWORD type) {
    // Multi-strings and four-byte numbers go through the typed setters, so their tags look the
    // same whether the value came as bytes or not. The bytes 01 02 00 00 make the number 513.
    if (type == REG_MULTI_SZ) {
        RG<CString> lines;
        BytesToLines(data, &lines);
        return SetValue(name, lines);
    }
    if (type == REG_DWORD && data.GetSize() == 4)
        return SetValue(name,
                        static_cast<DWORD>(data[0] | data[1] << 8 | data[2] << 16 | static_cast<DWORD>(data[3]) << 24));
    return WriteTag(name, type, [&data, type](const IXMLDOMElementPtr& tag) {
        tag->put_text(type == REG_BINARY ? NGXMLRegDoc::BinaryToText(data) : BytesToText(data, type));
    });
}

bool CXmlConfig::Copy(const CGRegKey& source, bool recursive) {
    // Held over the whole copy, so other threads do not see a partly copied tree; the calls inside
    // take it again, which the recursive mutex allows.
    CLock lock(CXmlDocMgr::DocumentLock());
    if (!m_pNode) return false;
    return CopyTree(source, recursive);
}

// Opens by the full path from the root and creates what is missing on the way. Null when that
// fails.
std::unique_ptr<CConfiguration> CXmlConfig::CreateSubKey(const CString& name) {
    auto sub = std::make_unique<CXmlConfig>(m_pDocument);
    if (!sub->OpenPath(m_hRoot, CGRegKey::StrKeyConcat(m_strPath, name), true)) return nullptr;
    return sub;
}
