#include "widgetry/parsedcombobox.h"

#include <string>

void CUIParsedComboBox::SetTemplate(const CString& format) {
    if (EnsureEdit()) m_edit.SetStyle(format);
}

bool CUIParsedComboBox::EnsureEdit() {
    if (m_edit.GetSafeHwnd()) return true;
    if (!m_hWnd || (GetStyle() & 0x3) == CBS_DROPDOWNLIST) return false;
    CRect client;
    GetClientRect(&client);
    if (!m_edit.CEdit::Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, client, this, kEditId)) return false;
    // The edit part starts with what the box showed so far.
    CString text;
    const int length = static_cast<int>(CComboBox::WindowProc(WM_GETTEXTLENGTH, 0, 0));
    if (length > 0) {
        std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
        CComboBox::WindowProc(WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
        text = CString(buffer.c_str());
    }
    SetEditText(text);
    return true;
}

void CUIParsedComboBox::SetEditText(const CString& text) {
    m_bSettingText = true;
    m_edit.SetWindowText(text.Str().c_str());
    m_bSettingText = false;
}

LRESULT CUIParsedComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_edit.GetSafeHwnd()) {
        if (message != CB_LIMITTEXT || !EnsureEdit()) return CUIControl<CComboBox>::WindowProc(message, wParam, lParam);
    }
    switch (message) {
    case CB_LIMITTEXT: m_edit.SetLimitText(static_cast<UINT>(wParam)); return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        // The box's text is what its edit part holds, read through its format.
        return m_edit.SendMessage(message, wParam, lParam);
    case WM_SETTEXT: {
        const LRESULT result = CUIControl<CComboBox>::WindowProc(message, wParam, lParam);
        SetEditText(lParam ? CString(reinterpret_cast<const wchar_t*>(lParam)) : CString());
        return result;
    }
    case CB_SETCURSEL: {
        // A chosen item, by the program or in the dropped list, shows in the edit part.
        const LRESULT result = CUIControl<CComboBox>::WindowProc(message, wParam, lParam);
        CString text;
        if (result != CB_ERR) GetLBText(static_cast<int>(result), text);
        SetEditText(text);
        return result;
    }
    case WM_SETFOCUS:
        // The typing happens in the edit part.
        m_edit.SetFocus();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE && !m_bSettingText) {
            if (CWnd* parent = GetParent())
                parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), CBN_EDITCHANGE),
                                    reinterpret_cast<LPARAM>(m_hWnd));
            return 0;
        }
        break;
    default: break;
    }
    return CUIControl<CComboBox>::WindowProc(message, wParam, lParam);
}
