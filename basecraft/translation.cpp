// Lookups in a TMX translation memory and the translation of menus.
#include "basecraft/translation.h"

#include "basecraft/xmlutil.h"

// Holds one translation document per process and answers lookups by running an XPath query on it.
// LoadXMLDb or SetXMLDb supplies the document; FindString then combines prefix, identifier and
// locale into the query and falls back to the identifier. The mutex covers only the creation of
// the instance, not later calls on it.
std::unique_ptr<CLocaleDb> CLocaleDb::s_qtype;
std::mutex CLocaleDb::s_sect;

namespace {

// text as an XPath string literal. XPath has no escapes: a text holding
// both kinds of quote is joined from pieces with concat().
CString XPathLiteral(const CString& text) {
    if (text.Find(L'\'') < 0) return L"'" + text + L"'";
    if (text.Find(L'"') < 0) return L"\"" + text + L"\"";
    // For a'b"c this yields concat('a', "'", 'b"c').
    CString joined = L"concat(";
    int start = 0;
    for (int quote; (quote = text.Find(L'\'', start)) >= 0; start = quote + 1)
        joined += L"'" + text.Mid(start, quote - start) + L"', \"'\", ";
    return joined + L"'" + text.Mid(start) + L"')";
}

} // namespace

CLocaleDb* CLocaleDb::Instance() {
    std::lock_guard<std::mutex> lock(s_sect);
    if (!s_qtype) s_qtype.reset(new CLocaleDb);
    return s_qtype.get();
}

// "Main" is stored as "Main."; an empty prefix gets no dot.
void CLocaleDb::SetDefaultPrefix(CString prefix) { m_strDefaultPrefix = prefix.IsEmpty() ? prefix : prefix + L"."; }

bool CLocaleDb::LoadXMLDb(CString path, bool flag) {
    NPlat::SFileFacts facts;
    // Facts are taken before loading, so a change made meanwhile causes a reload next time.
    const bool known = NPlat::GetFileFacts(path.ToUtf8(), &facts) && facts.IsRegular();
    // m_spDocument is tested as well because Terminate() releases it but leaves m_loaded.
    if (known && m_spDocument && m_loaded && m_loaded->path == path && m_loaded->flag == flag &&
        m_loaded->facts.Unchanged(facts))
        return true;
    m_spDocument.Release();
    m_loaded.reset();
    try {
        IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, !flag, false);
        // Loading must finish before load() returns, or its result would say nothing.
        document->put_async(false);
        document->put_validateOnParse(false);
        document->put_resolveExternals(false);
        if (!document->load(path)) return false;
        m_spDocument = document;
        if (known) m_loaded = std::make_unique<SLoaded>(SLoaded{path, flag, facts});
        return true;
    } catch (const _com_error&) {
        m_spDocument.Release();
        return false;
    }
}

bool CLocaleDb::SetXMLDb(IXmlUnknown* document) {
    IXMLDOMDocumentPtr dom(document);
    if (!dom) return false;
    m_spDocument = dom;
    // Otherwise LoadXMLDb could mistake this document for its own file's.
    m_loaded.reset();
    return true;
}

bool CLocaleDb::FindString(CString id, CString& text) const {
    if (m_strLocale.IsEmpty()) {
        text = id;
        return true;
    }
    try {
        // TMX 1.4 names the language xml:lang, older files lang.
        const CString locale = XPathLiteral(m_strLocale);
        const CString xpath = L"/tmx/body/tu[@tuid = " + XPathLiteral(m_strDefaultPrefix + id) + L"]/tuv[@lang = " +
                              locale + L" or @xml:lang = " + locale + L"]";
        IXMLDOMNodePtr node = m_spDocument->selectSingleNode(xpath);
        if (node) {
            text = node->get_text();
            return true;
        }
    } catch (const _com_error&) {}
    // The fallback is the bare id, without the prefix.
    text = id;
    return false;
}

CString CLocaleDb::LoadStringW(CLocaleDbID id) {
    CString text;
    Instance()->FindString(id.GetId(), text);
    return text;
}
