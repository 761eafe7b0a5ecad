/*
 * Runs the two dialogs around a smart-card log-on. Continue and Configuration both end the first
 * with IDOK, so a caller must also read IsConfigurationOnly() to tell them apart.
 */
#include "gatekeep/dlgspinelogon.h"

#include "basecraft/security.h"
#include "gatekeep/gatekeepbundle.h"
#include "platform/ui/controls.h"

// kExit is not IDCANCEL, so it has to be mapped to OnCancel() here.
BEGIN_MESSAGE_MAP(CDlgSpineLogOn, CUIDialogEx)
ON_BN_CLICKED(CDlgSpineLogOn::kContinue, OnContinue)
ON_BN_CLICKED(CDlgSpineLogOn::kExit, OnCancel)
ON_BN_CLICKED(CDlgSpineLogOn::kConfiguration, OnConfiguration)
END_MESSAGE_MAP()

CDlgSpineLogOn::CDlgSpineLogOn(CWnd* parent) : CUIDialogEx(kTemplate, parent) { NGateKeepBundle::Install(); }

BOOL CDlgSpineLogOn::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    // Only an administrator has the configuration text and button shown here.
    if (CGSecurity::IsAdministrator()) {
        if (CWnd* text = GetDlgItem(kConfigurationText)) text->ShowWindow(SW_SHOW);
        if (CWnd* button = GetDlgItem(kConfiguration)) button->ShowWindow(SW_SHOW);
    }
    return TRUE;
}

void CDlgSpineLogOn::OnContinue() {
    m_configurationOnly = false;
    EndDialog(IDOK);
}

void CDlgSpineLogOn::OnConfiguration() {
    m_configurationOnly = true;
    EndDialog(IDOK);
}

CDlgSpineLogoff::CDlgSpineLogoff(CWnd* parent) : CUIDialogEx(kTemplate, parent) { NGateKeepBundle::Install(); }

// The notice may still be on screen when its owner drops it, so the window goes first.
CDlgSpineLogoff::~CDlgSpineLogoff() {
    if (GetSafeHwnd()) DestroyWindow();
}
