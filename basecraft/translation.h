// CLocaleDb: user-interface texts and menus translated through a translation
// memory file (TMX: translation units with one variant per language). Each
// text has an identifier; a lookup gives the text of the current language,
// or the identifier itself when there is none. One instance per process.
#pragma once

#include "platform/cstring.h"
#include "platform/fileops.h"
#include "platform/xmldom.h"

#include <memory>
#include <mutex>

class CMenu;

class CLocaleDb {
public:
    // The identifier of a text, for LoadStringW.
    class CLocaleDbID {
    public:
        CLocaleDbID(const CString& id) : m_id(id) {}
        CLocaleDbID(const wchar_t* id) : m_id(id) {}
        const CString& GetId() const { return m_id; }

    private:
        CString m_id;
    };

    static CLocaleDb* Instance();

    // The language code matched against each variant's "lang" attribute;
    // empty means no translation.
    void SetLocale(CString locale) { m_strLocale = locale; }
    const CString& GetLocale() const { return m_strLocale; }
    // Put, with a ".", in front of every identifier looked up.
    void SetDefaultPrefix(CString prefix);
    const CString& GetDefaultPrefix() const { return m_strDefaultPrefix; }

    // Loads a TMX file in place of the current document; with flag set as
    // an apartment document, otherwise as a free-threaded one. False, and no
    // document, when it cannot be loaded. The document loaded last from the
    // same file, in the same way, is kept while the file is unchanged: each
    // new window of a control loads it again.
    bool LoadXMLDb(CString path, bool flag);
    // Takes a document the caller has loaded; false when it is none.
    bool SetXMLDb(IXmlUnknown* document);
    // A document is held and a locale set.
    bool IsReady() const { return m_spDocument && !m_strLocale.IsEmpty(); }
    void Terminate() { m_spDocument.Release(); }

    // The translation of id: true with it in text; false with id in text
    // when there is none. With no locale set, id itself and true.
    bool FindString(CString id, CString& text) const;
    // Translates the texts of a menu and its submenus, each looked up as
    // menuId + "." + the item's text (submenus with their item's text added
    // to menuId); an item without translation shows that key. True when
    // every item was found.
    bool TranslateMenu(CString menuId, CMenu* menu) const;

    // The translation, or the identifier itself.
    static CString LoadStringW(CLocaleDbID id);

private:
    CLocaleDb() = default;

    CString m_strLocale;
    CString m_strDefaultPrefix;
    IXMLDOMDocumentPtr m_spDocument;
    // Where the document came from, when LoadXMLDb loaded it.
    struct SLoaded {
        CString path;
        bool flag = false;
        NPlat::SFileFacts facts;
    };
    std::unique_ptr<SLoaded> m_loaded;

    static std::unique_ptr<CLocaleDb> s_qtype;
    static std::mutex s_sect;
};
