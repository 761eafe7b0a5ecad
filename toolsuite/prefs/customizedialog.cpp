/*
 * Shows a property sheet without an Apply button and keeps the pages handed to AddOwnedPage alive
 * until its window is gone.
 */
#include "toolsuite/prefs/customizedialog.h"

#include "widgetry/wndutils.h"

CCustomizeDialog::CCustomizeDialog(UINT captionId, CWnd* parent, UINT selectPage)
    : SECToolBarSheet(captionId, parent, selectPage) {
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
}

CCustomizeDialog::~CCustomizeDialog() {
    // The window goes first, because the sheet still holds plain pointers to the pages that
    // clear() deletes.
    if (GetSafeHwnd()) DestroyWindow();
    m_owned.clear();
}

void CCustomizeDialog::AddOwnedPage(std::unique_ptr<CPropertyPage> page) {
    if (!page) return;
    AddPage(page.get());
    m_owned.push_back(std::move(page));
}

BOOL CCustomizeDialog::OnInitDialog() {
    const BOOL result = SECToolBarSheet::OnInitDialog();
    NUIWndUtils::InitScaleAndFont(this, true);
    CenterWindow();
    // Laid out again at the sheet's new scale.
    SetActivePage(GetActiveIndex());
    return result;
}
