/*
 * Runs a template dialog as a form inside another window. OnInitDialog measures the window once
 * and stores its size with the scale divided out; OnGetMinMaxInfo multiplies it by whatever scale
 * holds when Windows asks.
 */
#include "widgetry/childwndex.h"

#include "widgetry/monitorsystem.h"

#include <string>

namespace {

CCtlFontInfo DefaultFontInfo() {
    CCtlFontInfo info(L"Arial", 140, 0, true);
    info = CCtlMonitor::GetDefaultFontInfo();
    return info;
}

} // namespace

CUIChildWndEx::CUIChildWndEx() : m_fontInfo(DefaultFontInfo()) {}

CUIChildWndEx::CUIChildWndEx(UINT templateId, CWnd* parent)
    : CUIControl<CDialog>(templateId, parent), m_fontInfo(DefaultFontInfo()) {}

BOOL CUIChildWndEx::PreTranslateMessage(MSG* msg) {
    // Shortcuts are tried first, so a key that matches one never reaches the dialog's own key
    // handling.
    if (TryAccelerator(this, msg)) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

BOOL CUIChildWndEx::OnInitDialog() {
    // Tab moves into nested forms.
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    CRect r;
    GetWindowRect(&r);
    const double scale = GetScaleFactor();
    // At scale 1.5 a window 600 pixels wide is stored as 400; at scale 2.0 its minimum width is
    // then 800. Fractions are dropped.
    m_nTemplateWidth = static_cast<int>(r.Width() / scale);
    m_nTemplateHeight = static_cast<int>(r.Height() / scale);
    InitAccelTable(this);
    const BOOL result = CDialog::OnInitDialog();
    // A form embedded in another window is named by its template.
    if (m_hWnd && !(GetStyle() & WS_DLGFRAME)) SetWindowText(std::to_wstring(GetTemplateId()).c_str());
    return result;
}

void CUIChildWndEx::OnGetMinMaxInfo(MINMAXINFO* info) {
    // Windows can ask before OnInitDialog has measured the form; its default limits then stand.
    if (!info || m_nTemplateWidth <= 0 || m_nTemplateHeight <= 0) return;
    const double scale = GetScaleFactor();
    info->ptMinTrackSize.x = static_cast<LONG>(m_nTemplateWidth * scale);
    info->ptMinTrackSize.y = static_cast<LONG>(m_nTemplateHeight * scale);
}

BEGIN_MESSAGE_MAP(CUIChildWndEx, CDialog)
ON_WM_GETMINMAXINFO()
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
END_MESSAGE_MAP()
