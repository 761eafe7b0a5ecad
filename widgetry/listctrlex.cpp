#include "widgetry/listctrlex.h"

#include "basecraft/gkey.h"

#include <cwchar>

void CUIListCtrl::SetSizes(const CString& keyPath, const CString& valueName) {
    m_strKeyPath = keyPath;
    m_strValueName = valueName;
    CGKey key;
    if (!key.OpenRemote(HKEY_LOCAL_MACHINE, keyPath)) return;
    CString widths;
    if (!key.GetTagCString(&widths, valueName, true)) return;
    // Each entry before a ";" and a last one without it; a text without a number counts as 0.
    int column = 0;
    for (int start = 0; start < widths.GetLength();) {
        int end = widths.Find(L';', start);
        if (end < 0) end = widths.GetLength();
        const CString entry = widths.Mid(start, end - start);
        SetColumnWidth(column++, static_cast<int>(std::wcstol(entry.Str().c_str(), nullptr, 10)));
        start = end + 1;
    }
}

void CUIListCtrl::StoreSizes() {
    CString widths;
    for (int column = 0;; ++column) {
        LVCOLUMNW info;
        info.mask = LVCF_WIDTH;
        if (!GetColumn(column, &info)) break;
        widths += CString(std::to_wstring(info.cx)) + L";";
    }
    CGKey key;
    if (!key.OpenRemote(HKEY_LOCAL_MACHINE, m_strKeyPath, true)) return;
    key.SetTagCString(m_strValueName, widths);
}

LRESULT CUIListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY && !m_strValueName.IsEmpty()) StoreSizes();
    return CListCtrl::DefWindowProc(message, wParam, lParam);
}

BEGIN_MESSAGE_MAP(CUIListCtrl, CListCtrl)
END_MESSAGE_MAP()
