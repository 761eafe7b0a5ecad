/*
 * Edits a blank-separated text through the ticks of a check list box. Data exchange looks up each
 * known keyword in the text and, when saving, changes the text only where tick and text disagree.
 * The text is never rebuilt from the list, which is why unknown words and the order of the words
 * survive.
 */
#include "paneforge/framework/configkeywords.h"

#include "paneforge/framework/uipropertypage.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

#include <cwctype>

namespace {

// Places before the first and after the last character count as blank, so a word at either end of
// the text is still whole.
bool IsBlank(const CString& text, int at) {
    return at < 0 || at >= text.GetLength() || std::iswspace(static_cast<wint_t>(text.GetAt(at)));
}

} // namespace

CUIConfigZeroOrMoreOf::CUIConfigZeroOrMoreOf(CUIPropertyPage* page, const CGKey& key, CString tag,
                                             unsigned int controlId, unsigned int companionId, LEVEL level,
                                             const wchar_t* defaultValue, const wchar_t* const* keywords)
    : CUIConfigItem(page, key, std::move(tag), controlId, companionId, level), m_ppKeywords(keywords),
      m_pDefault(defaultValue) {}

// In "LOGFILE FILE" the search for "FILE" first hits 3, where "G" stands before it, goes on from 4
// and returns 8.
int CUIConfigZeroOrMoreOf::FindWord(const CString& text, const CString& word) {
    if (word.IsEmpty()) return -1;
    // A keyword inside a longer word ("FILE" in "LOGFILE") is not that keyword.
    for (int at = text.Find(word.GetString()); at >= 0; at = text.Find(word.GetString(), at + 1))
        if (IsBlank(text, at - 1) && IsBlank(text, at + word.GetLength())) return at;
    return -1;
}

CString CUIConfigZeroOrMoreOf::RemoveWordAt(const CString& text, int at, int length) {
    // The word and the blank that follows it, as the value was built by appending " " and the word.
    CString rest = text;
    // In "A FILE B" the word at 2 is followed by more text, so 5 characters go and "A B" is left.
    // In "A FILE" it ends the text, so only its 4 characters go and the blank before it stays.
    const int count = at + length < text.GetLength() ? length + 1 : length;
    rest.Delete(at, count);
    return rest;
}

void CUIConfigZeroOrMoreOf::InitDisplay(LEVEL userLevel) {
    CWnd* list = GetPage() ? GetPage()->GetDlgItem(static_cast<int>(GetControlId())) : nullptr;
    CUIConfigItem::InitDisplay(userLevel);
    if (!list || !m_ppKeywords) return;
    for (const wchar_t* const* keyword = m_ppKeywords; *keyword; ++keyword)
        list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(*keyword));
}

void CUIConfigZeroOrMoreOf::DoDataExchange(CDataExchange* dx) {
    HWND hwnd = dx->PrepareCtrl(static_cast<int>(GetControlId()));
    if (!hwnd || !m_ppKeywords) return;
    CWnd* list = CWnd::FromHandle(hwnd);
    // The keyword's index is also its entry in the list box, so the box must keep the order in
    // which InitDisplay added them.
    for (int i = 0; m_ppKeywords[i]; ++i) {
        const CString keyword = m_ppKeywords[i];
        // Looked up afresh for each keyword, because an earlier pass of the loop may have shifted
        // the words.
        const int at = FindWord(m_strValue, keyword);
        const bool chosen = at >= 0;
        if (!dx->m_bSaveAndValidate) {
            list->SendMessage(LB_SETCHECK_LV, static_cast<WPARAM>(i), chosen ? BST_CHECKED : BST_UNCHECKED);
            continue;
        }
        const bool ticked = list->SendMessage(LB_GETCHECK_LV, static_cast<WPARAM>(i)) == BST_CHECKED;
        if (ticked == chosen) continue;
        m_strValue = ticked ? m_strValue + L" " + keyword : RemoveWordAt(m_strValue, at, keyword.GetLength());
        SetModified(true);
    }
}

void CUIConfigZeroOrMoreOf::BasicFromRegistry() {
    m_strValue = Key().GetTagCString(GetTag(), m_pDefault ? CString(m_pDefault) : CString(), true, false);
}

void CUIConfigZeroOrMoreOf::BasicToRegistry() {
    if (!Key().SetTagCString(GetTag(), m_strValue, false)) ThrowWriteFailed();
}
