#include "basecraft/schemacache.h"

#include "basecraft/comstream.h"
#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"
#include "platform/processors.h"
#include "platform/syncobjects.h"

#include <cwctype>

namespace {

// The namespace of schemas that name none: a fixed base of ours followed
// by the file name.
constexpr const wchar_t* kDefaultNamespaceBase = L"http://www.lumivue.org/schemas/";

CCriticalSection s_section;
std::unique_ptr<CGXMLSchemaCache> s_instance;

void LogError(int id, const NGEventLog::CMessage& message) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error)) NGEventLog::Log(NGEventLog::Error, id, message);
}

CString StripLongPathPrefix(const CString& path) {
    if (path.GetLength() < 6 || path.Left(4) != L"\\\\?\\") return path;
    return path[5] == L':' ? path.Mid(4) : L"\\\\" + path.Mid(4);
}

// A binding goes into the documents' "SelectionNamespaces" as
// xmlns:prefix='uri': a prefix that is no XML name, or a uri with a single
// quote, would make that text unreadable for every document.
bool IsUsableBinding(const CString& prefix, const CString& uri) {
    if (prefix.IsEmpty() || uri.Find(L'\'') >= 0) return false;
    const wchar_t first = prefix[0];
    if (!(std::iswalpha(static_cast<wint_t>(first)) || first == L'_')) return false;
    for (int i = 1; i < prefix.GetLength(); ++i) {
        const wchar_t c = prefix[i];
        if (!(std::iswalnum(static_cast<wint_t>(c)) || c == L'_' || c == L'-' || c == L'.')) return false;
    }
    return true;
}

} // namespace

CGXMLSchemaCache* CGXMLSchemaCache::Instance() {
    // Always under the lock: an unlocked first test would be a data race.
    CCritSecLock lock(s_section);
    if (!s_instance) s_instance = std::make_unique<CGXMLSchemaCache>();
    return s_instance.get();
}

void CGXMLSchemaCache::StartLoading() {
    static std::once_flag s_once;
    std::call_once(s_once, [] { NPlat::RunDetached([] { Instance(); }); });
}

CGXMLSchemaCache::CGXMLSchemaCache() {
    CGTerminateMgr::Register(this);
    Init();
}

CGXMLSchemaCache::~CGXMLSchemaCache() = default;

void CGXMLSchemaCache::Init() {
    try {
        const HRESULT hr = NPlat::CreateSchemaCollection(&m_pCache);
        if (FAILED(hr) || !m_pCache) {
            LogError(10668, NGEventLog::CMessage(L"error creating XML Schema Cache"));
            return;
        }
        const CString location = NGUserInfo::GetApplicationDataURL();
        if (NGEventLog::IsBeingLogged(NGEventLog::Information))
            NGEventLog::Log(NGEventLog::Information, 10669,
                            NGEventLog::CMessage(L"Application Data URL: %1") << location);
        RG<CString> files;
        NGFileUtils::GetFileList(&files, location + L"\\*Schema.xml", true, false);
        for (const CString& file : files) AddXDR(file);
        files.RemoveAll();
        NGFileUtils::GetFileList(&files, location + L"\\*.xsd", true, false);
        for (const CString& file : files) AddXSD(file);
    } catch (_com_error& e) {
        LogError(10670, NGEventLog::CMessage(L"com error creating XML Schema Cache: %1") << e);
    }
}

IXMLDOMSchemaCollectionPtr CGXMLSchemaCache::GetCache() {
    std::lock_guard lock(m_mutex);
    return m_pCache;
}

void CGXMLSchemaCache::ApplyTo(IXMLDOMDocument2* document, bool withoutSchemas) {
    std::lock_guard lock(m_mutex);
    document->setProperty(L"SelectionLanguage", L"XPath");
    document->setProperty(L"SelectionNamespaces", m_strNamespaces);
    if (!withoutSchemas && m_pCache) document->putref_schemas(m_pCache);
}

bool CGXMLSchemaCache::AddXDR(CString path) {
    const CString name = NGFileUtils::GetLeaf(path);
    CString lower = name;
    lower.MakeLower();
    const int at = lower.Find(L"schema.xml");
    const CString prefix = at < 0 ? CString() : lower.Left(at);
    return AddSchema(path, L"x-schema:" + name, prefix);
}

bool CGXMLSchemaCache::AddXSD(CString path) {
    IXMLDOMDocument2Ptr document;
    try {
        document = NGXml::CreateDocumentX(path, true, true, false);
    } catch (_com_error&) {
        return false; // the load failure is logged
    }
    IXMLDOMElementPtr root = document->get_documentElement();
    if (!root) {
        LogError(12908, NGEventLog::CMessage(L"could not get root element of schema %1") << path);
        return false;
    }
    CString uri = NGXml::GetAttribute(root, L"targetNamespace", true);
    if (uri.IsEmpty()) {
        uri = kDefaultNamespaceBase + NGFileUtils::GetLeaf(path);
        uri.MakeLower();
        LogError(12909, NGEventLog::CMessage(L"no target namespace found in %1, using %2") << path << uri);
    }
    const CString prefix = NGFileUtils::RemoveExtension(NGFileUtils::GetLeaf(uri));
    return AddSchema(path, uri, prefix);
}

bool CGXMLSchemaCache::AddSchema(CString path, CString uri, CString prefix) {
    std::lock_guard lock(m_mutex);
    if (!m_pCache) {
        LogError(10671, NGEventLog::CMessage(L"error adding URI: %1 (%2) to XML Schema Cache") << uri << path);
        return false;
    }
    try {
        m_pCache->add(uri, StripLongPathPrefix(path));
    } catch (_com_error& e) {
        LogError(10672, NGEventLog::CMessage(L"could not load XML schema (%1); reason: %2") << path << e);
        return false;
    }
    AppendToStrNamespaces(prefix, uri, path);
    return true;
}

void CGXMLSchemaCache::AppendToStrNamespaces(CString prefix, CString uri, CString path) {
    // The schema still checks documents of its namespace; only the prefix
    // (from a URN, say) cannot be offered to path expressions.
    if (!IsUsableBinding(prefix, uri)) {
        LogError(10671, NGEventLog::CMessage(L"error adding URI: %1 (%2) to XML Schema Cache") << uri << path);
        return;
    }
    if (m_strNamespaces.Find(L"xmlns:" + prefix + L"=") >= 0) {
        LogError(12910,
                 NGEventLog::CMessage(
                     L"Schema file: %1 not added to XML Schema Cache because it's prefix (%2) is already defined")
                     << path << prefix);
        return;
    }
    if (NGEventLog::IsBeingLogged(NGEventLog::Information))
        NGEventLog::Log(NGEventLog::Information, 10673,
                        NGEventLog::CMessage(L"added URI: %1 (%2) to XML Schema Cache") << uri << path);
    m_strNamespaces += L"xmlns:" + prefix + L"='" + uri + L"' ";
}

bool CGXMLSchemaCache::AddNamespace(CString prefix, CString uri) {
    std::lock_guard lock(m_mutex);
    const CString declaration = L"xmlns:" + prefix + L"='";
    const int at = m_strNamespaces.Find(declaration);
    if (at < 0) {
        AppendToStrNamespaces(prefix, uri, CString());
        return IsUsableBinding(prefix, uri);
    }
    const CString existing = declaration + uri + L"'";
    return m_strNamespaces.Mid(at, existing.GetLength()) == existing;
}

CString CGXMLSchemaCache::GetNamespaces() {
    std::lock_guard lock(m_mutex);
    return m_strNamespaces;
}

void CGXMLSchemaCache::Terminate() {
    std::lock_guard lock(m_mutex);
    m_pCache.Release();
    m_strNamespaces.Empty();
}
