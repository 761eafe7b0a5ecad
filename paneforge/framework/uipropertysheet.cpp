/*
 * Ties each added page to the sheet, dresses the tab control once the dialog exists, and releases
 * the machine key on destruction if it is no longer HKEY_LOCAL_MACHINE.
 */
#include "paneforge/framework/uipropertysheet.h"

#include "paneforge/framework/uipropertypage.h"

CUIPropertySheetWithDefault::CUIPropertySheetWithDefault(const wchar_t* caption, CWnd* parent)
    : CPropertySheet(caption, parent, 0), m_hMachine(HKEY_LOCAL_MACHINE) {
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
}

CUIPropertySheetWithDefault::~CUIPropertySheetWithDefault() { CloseMachine(); }

void CUIPropertySheetWithDefault::AddPage(CUIPropertyPage* page) {
    CPropertySheet::AddPage(page);
    if (page) page->SetSheet(this);
}

BOOL CUIPropertySheetWithDefault::OpenMachine() {
    m_hMachine = HKEY_LOCAL_MACHINE;
    return TRUE;
}

void CUIPropertySheetWithDefault::CloseMachine() {
    // The predefined key doubles as the mark that nothing is open, which is why the reset below
    // makes a repeated call do nothing.
    if (m_hMachine == HKEY_LOCAL_MACHINE) return;
    NPlat::RegCloseKey(m_hMachine);
    m_hMachine = HKEY_LOCAL_MACHINE;
}

BOOL CUIPropertySheetWithDefault::OnInitDialog() {
    CPropertySheet::OnInitDialog();
    LOGFONTW lf{};
    if (CTabCtrl* tab = GetTabControl(); tab && tab->GetFont() && tab->GetFont()->GetLogFont(&lf)) {
        // The tab control keeps the font's handle without copying it, so the font has to be a
        // member that outlives this call.
        CUIPropertyPage::MakePageFont(&m_tabFont, lf);
        tab->SetFont(&m_tabFont, TRUE);
    }
    if (m_psh.dwFlags & PSH_NOAPPLYNOW)
        if (CWnd* apply = GetDlgItem(static_cast<int>(ID_APPLY_NOW))) apply->DestroyWindow();
    return 0;
}
