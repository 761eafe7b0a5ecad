#include "widgetry/propsheetex.h"

#include "widgetry/messageboxes.h"
#include "widgetry/monitorsystem.h"

#include <cmath>

namespace {

// The factor of the window's monitor group; 1 when it stands on none.
double GroupFactor(const CWnd* wnd) {
    try {
        if (const CCtlMonitorGroup* group = CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(wnd))
            return group->GetRescaleFactor() / 100.0;
    } catch (const CCtlMonitorException&) {}
    return 1.0;
}

LONG RoundHalfUp(double v) { return static_cast<LONG>(std::floor(v + 0.5)); }

} // namespace

// Pages.

CUIPropertyPageEx::CUIPropertyPageEx(UINT templateId, UINT captionId) { Construct(templateId, captionId); }

CRect CUIPropertyPageEx::ScaleRect(const CRect& rect, double factor) {
    return CRect(RoundHalfUp(rect.left * factor), RoundHalfUp(rect.top * factor), RoundHalfUp(rect.right * factor),
                 RoundHalfUp(rect.bottom * factor));
}

BOOL CUIPropertyPageEx::OnInitDialog() {
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    CRect r;
    GetWindowRect(&r);
    m_nTemplateWidth = static_cast<int>(r.Width() / GetScaleFactor());
    m_nTemplateHeight = static_cast<int>(r.Height() / GetScaleFactor());
    return CPropertyPage::OnInitDialog();
}

LRESULT CUIPropertyPageEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CUIControl<CPropertyPage>::WindowProc(message, wParam, lParam);
    if (message == WM_INITDIALOG && m_hWnd) PerformRescale();
    return result;
}

BOOL CUIPropertyPageEx::OnSetActive() {
    auto* sheet = dynamic_cast<CUIPropertySheetEx*>(GetParent());
    if (sheet && sheet->HasWizardMode()) {
        // The framework puts a wizard page back at its template size on every activation.
        CRect r;
        GetWindowRect(&r);
        sheet->ScreenToClient(&r);
        const CRect scaled = ScaleRect(r, GroupFactor(this));
        MoveWindow(&scaled, TRUE);
    }
    if (sheet && sheet->RunAllPages()) {
        const int index = sheet->GetActiveIndex();
        LPARAM buttons = index == sheet->GetPageCount() - 1 ? PSWIZB_FINISH : PSWIZB_NEXT;
        if (index != 0) buttons |= PSWIZB_BACK;
        sheet->PostMessage(PSM_SETWIZBUTTONS, 0, buttons);
        if (CWnd* cancel = sheet->GetDlgItem(IDCANCEL)) cancel->ShowWindow(SW_HIDE);
    }
    return CPropertyPage::OnSetActive();
}

BOOL CUIPropertyPageEx::OnQueryCancel() {
    auto* sheet = dynamic_cast<CUIPropertySheetEx*>(GetParent());
    if (!sheet || !sheet->RunAllPages()) return CPropertyPage::OnQueryCancel();
    NUIWndUtils::MessageBoxW(sheet->GetCancelErrorMessage(), CString(), 0x10, sheet, true);
    return FALSE;
}

void CUIPropertyPageEx::OnGetMinMaxInfo(MINMAXINFO* info) {
    if (m_nTemplateWidth <= 0 || m_nTemplateHeight <= 0) return;
    info->ptMinTrackSize.x = RoundHalfUp(GetScaleFactor() * m_nTemplateWidth);
    info->ptMinTrackSize.y = RoundHalfUp(GetScaleFactor() * m_nTemplateHeight);
}

BEGIN_MESSAGE_MAP(CUIPropertyPageEx, CPropertyPage)
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

// Sheets.

CUIPropertySheetEx::CUIPropertySheetEx(const wchar_t* caption, CWnd* parent, UINT selectPage)
    : CUIControl<CPropertySheet>(caption, parent, selectPage) {}

CUIPropertySheetEx::~CUIPropertySheetEx() {
    if (m_hWnd) DestroyWindow();
    for (int i = 0; i < m_anchoredButtons.GetSize(); ++i) delete m_anchoredButtons[i];
}

void CUIPropertySheetEx::SetWizardMode(bool runAllPages, const CString& cancelMessage) {
    m_bRunAllPages = runAllPages;
    m_strCancelMessage = cancelMessage;
    SetWizardMode();
}

BOOL CUIPropertySheetEx::OnInitDialog() {
    if (!HasWizardMode()) ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    CRect r;
    GetWindowRect(&r);
    m_nTemplateWidth = static_cast<int>(r.Width() / GetScaleFactor());
    m_nTemplateHeight = static_cast<int>(r.Height() / GetScaleFactor());
    const BOOL result = CPropertySheet::OnInitDialog();
    m_pTabCtrl = std::make_unique<CUIControl<CTabCtrl>>();
    if (m_pTabCtrl->SubclassDlgItem(AFX_IDC_TAB_CONTROL, this)) {
        m_pTabCtrl->InitSizing(0, 0, 100, 100);
        m_pTabCtrl->ShowWindow(HasWizardMode() ? SW_HIDE : SW_SHOW);
    }
    const struct {
        UINT id;
        int left;
    } anchored[] = {{IDOK, 100},       {IDCANCEL, 100},    {ID_APPLY_NOW, 100},       {9, 100},
                    {ID_WIZNEXT, 100}, {ID_WIZFINISH, 100}, {ID_WIZBACK, 100}, {AFX_IDC_WIZARD_LINE, 0}};
    for (const auto& a : anchored) {
        if (!GetDlgItem(static_cast<int>(a.id))) continue;
        auto* button = new CUIControl<CButton>;
        if (!button->SubclassDlgItem(a.id, this)) {
            delete button;
            continue;
        }
        button->InitSizing(a.left, 100, 100, 100);
        m_anchoredButtons.Add(button);
    }
    return result;
}

LRESULT CUIPropertySheetEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CUIControl<CPropertySheet>::WindowProc(message, wParam, lParam);
    if (message == WM_INITDIALOG && m_hWnd && IsModal()) {
        PerformRescale();
        CPropertyPage* page = GetActivePage();
        if (!HasWizardMode() && page && page->m_hWnd && m_pTabCtrl && m_pTabCtrl->m_hWnd) {
            CRect r;
            m_pTabCtrl->GetWindowRect(&r);
            ScreenToClient(&r);
            m_pTabCtrl->AdjustRect(FALSE, &r);
            page->MoveWindow(&r, TRUE);
        }
    }
    return result;
}

void CUIPropertySheetEx::OnGetMinMaxInfo(MINMAXINFO* info) {
    if (m_nTemplateWidth <= 0 || m_nTemplateHeight <= 0) return;
    info->ptMinTrackSize.x = static_cast<LONG>(m_nTemplateWidth * GetScaleFactor());
    info->ptMinTrackSize.y = static_cast<LONG>(m_nTemplateHeight * GetScaleFactor());
}

BEGIN_MESSAGE_MAP(CUIPropertySheetEx, CPropertySheet)
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()
