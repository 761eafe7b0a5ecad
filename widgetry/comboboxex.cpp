/*
 * Keeps a number with each combo box item and searches by it. Both ways of adding go through
 * InsertString, which attaches the data at the index the box reports.
 */
#include "widgetry/comboboxex.h"

int CUIComboBoxEx::InsertString(int index, const CString& text, DWORD data) {
    // CB_INSERTSTRING never sorts.
    const int at = CComboBox::InsertString(index, text.Str().c_str());
    if (at < 0) return -1;
    SetItemData(at, data);
    return at;
}

int CUIComboBoxEx::AddString(const CString& text, DWORD data) { return InsertString(GetCount(), text, data); }

int CUIComboBoxEx::FindItemData(DWORD data, int start) const {
    // A negative start counts as 0. If items 1 and 4 both hold 7, a search for 7 from 2 finds item
    // 4.
    for (int i = start < 0 ? 0 : start, n = GetCount(); i < n; ++i)
        if (static_cast<DWORD>(GetItemData(i)) == data) return i;
    return -1;
}

int CUIComboBoxEx::SelectData(DWORD data, int start) {
    const int index = FindItemData(data, start);
    if (index >= 0) SetCurSel(index);
    return index;
}

BOOL CUIComboBoxEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message != WM_COMMAND) return TUIComboBoxBase<CComboBox>::OnChildNotify(message, wParam, lParam, result);
    switch (HIWORD(wParam)) {
    case CBN_SETFOCUS: DoOnSetFocus(); break;
    case CBN_SELENDCANCEL: DoOnSelEndCancel(); break;
    case CBN_CLOSEUP: DoOnCloseUp(CWnd::GetFocus()); break;
    default: break;
    }
    // FALSE marks the notification as not handled, which lets it go on to the parent after the
    // hook has run.
    return FALSE;
}
