// CUIConfigZeroOrMoreOf: a set of keywords chosen in a check list box and
// kept as one blank-separated text. A keyword is chosen when the text holds
// it as a whole word; unticking removes that word and ticking appends it,
// so words the list does not know stay as they were stored.
#pragma once

#include "paneforge/framework/configitem.h"

class CUIConfigZeroOrMoreOf : public CUIConfigItem {
public:
    // keywords: null-terminated, not owned; they must outlive the item.
    CUIConfigZeroOrMoreOf(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                          unsigned int companionId, LEVEL level, const wchar_t* defaultValue,
                          const wchar_t* const* keywords);

    // Fills the check list box with the keywords.
    void InitDisplay(LEVEL userLevel) override;
    void DoDataExchange(CDataExchange* dx) override;
    void BasicFromRegistry() override;
    void BasicToRegistry() override;
    CString GetValue() const { return m_strValue; }

    // Where the keyword stands in the text as a whole blank-separated word, or -1.
    static int FindWord(const CString& text, const CString& word);
    // The text without the word at that place and one blank beside it.
    static CString RemoveWordAt(const CString& text, int at, int length);

private:
    const wchar_t* const* m_ppKeywords;
    CString m_strValue;
    const wchar_t* m_pDefault;
};
