/*
 * Carries the work shared by the configuration pages: moving data between fields and controls,
 * filling drop-downs and browsing for files. A derived page binds and fills its controls first and
 * then calls FinishInit, which loads the fields into them. Leaving the page or finishing pulls the
 * values back, and a failed transfer stops either.
 */
#include "reports/config/cfgpage.h"

#include "basecraft/gkey.h"
#include "basecraft/strutil.h"
#include "platform/ui/filedialog.h"

CReportsCfgPage::CReportsCfgPage(UINT templateId) : CUIPropertyPageEx(templateId, 0) {}

CReportsCfgPage::~CReportsCfgPage() {
    // The controls are unhooked before the page's window goes.
    if (m_hWnd) DestroyWindow();
}

BOOL CReportsCfgPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CReportsCfgPage::OnWizardFinish() {
    if (!UpdateData(TRUE)) return FALSE;
    return CUIPropertyPageEx::OnWizardFinish();
}

CString CReportsCfgPage::JoinLines(const RG<CString>& lines) { return NGStrUtil::Join(lines, L"\r\n"); }

RG<CString> CReportsCfgPage::SplitLines(const CString& text) {
    RG<CString> lines;
    if (text.IsEmpty()) return lines;
    NGStrUtil::Split(&lines, text, L"\r\n");
    return lines;
}

void CReportsCfgPage::Fill(CComboBox& list, std::initializer_list<const wchar_t*> texts) {
    // Each entry's position is what DDX_CBIndex later stores, so old entries must go first.
    list.ResetContent();
    for (const wchar_t* text : texts) list.AddString(text);
}

BOOL CReportsCfgPage::FinishInit() {
    const BOOL result = CUIPropertyPageEx::OnInitDialog();
    for (const SSizing& s : m_sizing) s.control->InitSizing(s.left, s.top, s.right, s.bottom);
    return result;
}

void CReportsCfgPage::BrowseFile(CString* field, const wchar_t* title) {
    // Takes pending edits first; otherwise the UpdateData(FALSE) at the end would overwrite them
    // with old field values.
    UpdateData(TRUE);
    CFileDialog dialog(TRUE, nullptr, *field, 0, nullptr, this);
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK) return;
    CString path = dialog.GetPathName();
    CGKey::CollapseString(&path);
    *field = path;
    UpdateData(FALSE);
}

void CReportsCfgPage::PostWizardButtons(LPARAM buttons) {
    // Posted, so the sheet handles it after the current notification has returned.
    if (CWnd* sheet = GetParent()) sheet->PostMessage(PSM_SETWIZBUTTONS, 0, buttons);
}

BEGIN_MESSAGE_MAP(CReportsCfgPage, CUIPropertyPageEx)
END_MESSAGE_MAP()
