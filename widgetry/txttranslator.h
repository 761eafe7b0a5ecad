// CTxtTranslator: the process-wide dictionary that shows names kept in the
// configuration (filter sets, window/level types, worklists, product types)
// in the user's language and turns them back, per category. It reads
// "TxtTranslate_<language>.xml" (TMX) from the application data folder and
// reloads when the user's language changes.
#pragma once

#include "basecraft/messages.h"
#include "platform/cstring.h"

#include <map>

class CGUserInfo;

class CTxtTranslator final : public TIObserver<CGUserInfo> {
public:
    static CTxtTranslator* Instance();
    // Follows the given user information (tests give their own).
    explicit CTxtTranslator(CGUserInfo* userInfo);
    ~CTxtTranslator();
    CTxtTranslator(const CTxtTranslator&) = delete;
    CTxtTranslator& operator=(const CTxtTranslator&) = delete;

    bool GetDisplayString(CString* display, const CString& text, const CString& category) const;
    // The display text, or the text itself when the dictionary has none.
    CString GetDisplayString(const CString& text, const CString& category) const;
    // The internal text of the first entry in key order whose display text
    // is exactly the given one within the category.
    bool GetInternalString(CString* text, const CString& display, const CString& category) const;
    CString GetInternalString(const CString& display, const CString& category) const;
    // Lasts until the next load; ignored when either text is empty.
    void AddTranslation(const CString& text, const CString& display, const CString& category);
    bool SetLanguage(const CString& language);

    // The file of a language in the application data folder; empty for a
    // text that is no language code, so that no path is built from it.
    static CString FileOf(const CString& language);

private:
    void OnNotify(const CGUserInfo& info) override;
    // True when the file was read to its end; the dictionary is empty when not.
    bool Load(const CString& language);

    CGUserInfo* m_userInfo;
    std::map<CString, CString> m_dictionary; // "category.text" -> display text
};
