#include "paneforge/framework/setgetdialog.h"

#include "platform/ui/controls.h"

#include <algorithm>

LRESULT CSetGetDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT:
        SetWindowTextW(reinterpret_cast<const wchar_t*>(lParam));
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<wchar_t*>(lParam);
        if (!buffer || wParam == 0) return 0;
        CString text;
        GetWindowTextW(text);
        // Truncated to the buffer, always terminated.
        const int n = std::min(static_cast<int>(wParam) - 1, text.GetLength());
        std::copy_n(text.Str().c_str(), n, buffer);
        buffer[n] = L'\0';
        return n;
    }
    case WM_GETTEXTLENGTH: {
        CString text;
        GetWindowTextW(text);
        return text.GetLength();
    }
    case WM_SETFONT: {
        const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
        m_pFont = GetFont();
        return result;
    }
    default: return CDialog::WindowProc(message, wParam, lParam);
    }
}

void CSetGetDialog::SendEnChange() {
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), static_cast<WORD>(EN_CHANGE)),
                            reinterpret_cast<LPARAM>(m_hWnd));
}
