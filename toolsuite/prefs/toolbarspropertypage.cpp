/*
 * Wraps the kit's toolbar page so that changes made to one desktop window's toolbars also reach
 * the other windows. The constructor records layout and look before anything can be changed, and
 * OnCancel plays that record back. The handlers ending in Sync run the kit's own action first,
 * then pass manager settings on where needed and call Synchronize. Restoring or saving defaults
 * only sets a flag and locks the controls; OnOK does the work. EnableWindows switches input
 * between the monitor window and its desktop window as the page is activated and left.
 */
#include "toolsuite/prefs/toolbarspropertypage.h"

#include "toolsuite/prefs/dlgsecnewtoolbar.h"

#include "basecraft/gkey.h"
#include "basecraft/security.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/framework/monitorwnd.h"
#include "paneforge/framework/uitoolbarmgr.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/toolbarmgr.h"
#include "platform/ui/winapp.h"
#include "widgetry/messageboxes.h"
#include "widgetry/wndutils.h"

namespace {

// Message box types: Yes and No with No as default, and OK, each with the exclamation icon.
constexpr UINT kYesNoExclamationSecond = 0x4 | 0x30 | 0x100;
constexpr UINT kOkExclamation = 0x30;

// The kit's controls and the page's own that the two one-way buttons lock.
constexpr UINT kLockedControls[] = {SECToolBarsPage::IDC_TOOLBAR_NEW,       SECToolBarsPage::IDC_TOOLBAR_LIST,
                                    SECToolBarsPage::IDC_TOOLBAR_RESET,     SECToolBarsPage::IDC_TOOLBAR_DELETE,
                                    SECToolBarsPage::IDC_TOOLBAR_COOLLOOK,  SECToolBarsPage::IDC_TOOLBAR_LARGEBTNS,
                                    CToolBarsPropertyPage::IDC_RESTORE_DEFAULTS,
                                    CToolBarsPropertyPage::IDC_SAVE_AS_DEFAULT,
                                    // Rename and the second reset change the toolbars as well.
                                    SECToolBarsPage::IDC_TOOLBAR_RENAME, CToolBarsPropertyPage::IDC_RESET_SAME};

// The menu bar is left out explicitly, so OnCheckChangeSync never resets it for having no buttons.
bool IsPredefined(UINT id) { return id < SECToolBarManager::kFirstUserToolBarId && id != CToolBarsPropertyPage::kMenuBarId; }

} // namespace

CToolBarsPropertyPage::CToolBarsPropertyPage(CUIDeskTopWnd* wnd) : SECToolBarsPage(kTemplateId), m_pDeskTopWnd(wnd) {
    SECToolBarManager* manager = wnd ? wnd->GetControlBarManager() : nullptr;
    // Titles are brought up to date before RecordDockState, since OnCancel later compares toolbar
    // names with the recorded ones.
    if (auto* own = dynamic_cast<CUIToolBarMgr*>(manager)) own->UpdateTitles();
    SetManager(manager);
    if (wnd) wnd->RecordDockState(&m_savedLayout);
    // Without a window or manager the look members keep their defaults; OnCancel does not use them
    // then, as it checks for the manager too.
    if (manager) {
        m_bSavedCoolLook = manager->CoolLookEnabled();
        m_bSavedLargeBtns = manager->LargeBtnsEnabled();
        m_bSavedToolTips = manager->ToolTipsEnabled();
    }
}

CToolBarsPropertyPage::~CToolBarsPropertyPage() = default;

BOOL CToolBarsPropertyPage::OnInitDialog() {
    NUIWndUtils::InitScaleAndFont(this, true);
    const BOOL result = SECToolBarsPage::OnInitDialog();
    // Greyed for users who are not administrators; OnSaveAsDefault tests the right again.
    if (CWnd* save = GetDlgItem(static_cast<int>(IDC_SAVE_AS_DEFAULT)))
        save->EnableWindow(CGSecurity::IsAdministrator() ? TRUE : FALSE);
    return result;
}

// Looks up the window through the sheet's owner at each call, as the monitor window may show
// another desktop window than the one the page was made for. The casts give null for a missing or
// different owner, which leads to the fallback.
CUIDeskTopWnd* CToolBarsPropertyPage::OwnerDeskTopWnd() const {
    CWnd* sheet = GetParent();
    auto* monitor = dynamic_cast<CUIMonitorWnd*>(sheet ? sheet->GetOwner() : nullptr);
    if (monitor && monitor->GetDeskTopWnd()) return monitor->GetDeskTopWnd();
    return m_pDeskTopWnd;
}

void CToolBarsPropertyPage::EnableWindows(bool active) {
    CWnd* sheet = GetParent();
    if (auto* monitor = dynamic_cast<CUIMonitorWnd*>(sheet ? sheet->GetOwner() : nullptr);
        monitor && monitor->GetSafeHwnd()) {
        monitor->EnableWindow(active ? TRUE : FALSE);
        if (CUIDeskTopWnd* desktop = monitor->GetDeskTopWnd(); desktop && desktop->GetSafeHwnd()) {
            desktop->EnableWindow(active ? FALSE : TRUE);
            // The kit's activation gives the frame of the toolbars its input
            // back, and a window's children take input only with it: the
            // working area beside the bars is locked on its own.
            for (CWnd* child = desktop->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
                if (!dynamic_cast<CControlBar*>(child)) child->EnableWindow(active ? FALSE : TRUE);
        }
    }
    // Comes last and ignores active, so the sheet can be used whichever of the windows behind it
    // is locked.
    if (sheet) sheet->EnableWindow(TRUE);
}

BOOL CToolBarsPropertyPage::OnSetActive() {
    // Runs on each activation, so returning from another page of the sheet locks the desktop
    // window again.
    EnableWindows(true);
    return SECToolBarsPage::OnSetActive();
}

BOOL CToolBarsPropertyPage::OnKillActive() {
    const BOOL result = SECToolBarsPage::OnKillActive();
    // Follows the base class's handling, so that its own switching of windows cannot undo this
    // state.
    EnableWindows(false);
    return result;
}

void CToolBarsPropertyPage::OnReset() {
    SECToolBarsPage::OnReset();
    EnableWindows(false);
    // The layer's page does not run the cancel operation from its reset.
    OnCancel();
}

void CToolBarsPropertyPage::OnCancel() {
    // The look first: the layout's sizes are those of the look it was recorded with.
    if (SECToolBarManager* manager = GetManager()) {
        // Compared before the setting is put back, because the answer is needed again below.
        // Opened with small buttons and now large, it is true: the size is reset and the
        // comboboxes are placed anew.
        const bool resized = manager->LargeBtnsEnabled() != m_bSavedLargeBtns;
        if (manager->CoolLookEnabled() != m_bSavedCoolLook) manager->EnableCoolLook(m_bSavedCoolLook);
        if (resized) manager->EnableLargeBtns(m_bSavedLargeBtns);
        manager->EnableToolTips(m_bSavedToolTips);
        // The other windows received the changed look while the page was open, so they need the
        // old one back as well.
        ShareManagerSettings();
        if (CUIDeskTop* desktop = m_pDeskTopWnd ? m_pDeskTopWnd->GetDeskTop() : nullptr; desktop && resized)
            desktop->RepositionComboboxes();
    }
    // Restored in the window that was recorded, which is m_pDeskTopWnd and not necessarily the one
    // OwnerDeskTopWnd finds.
    if (m_pDeskTopWnd) m_pDeskTopWnd->DoSetDockState(&m_savedLayout);
    // A toolbar renamed meanwhile takes its name back; the layout keeps names only for the toolbars it makes.
    if (SECToolBarManager* manager = GetManager()) {
        for (const SECControlBarInfo& info : m_savedLayout.m_arrBarInfo) {
            const auto* ex = dynamic_cast<const SECToolBarInfoEx*>(info.m_pBarInfoEx.get());
            // Entries without toolbar data, or flagged as no toolbar, give null, as does an id the
            // manager no longer finds; the next line skips them.
            SECCustomToolBar* toolbar = ex && ex->m_bToolBar ? manager->ToolBarFromID(info.m_nBarID) : nullptr;
            if (!toolbar || !toolbar->GetSafeHwnd()) continue;
            CString now;
            toolbar->GetWindowText(now);
            if (now != ex->m_strTitle) ApplyTitle(toolbar, ex->m_strTitle);
        }
    }
    // Last, so that the other windows take over the restored layout and names rather than a
    // half-restored state.
    Synchronize();
}

void CToolBarsPropertyPage::ApplyTitle(SECCustomToolBar* toolbar, const CString& name) {
    toolbar->SetWindowText(name);
    // A docked toolbar has no frame caption of its own; a floating one shows its title on the
    // frames around it, which would keep the old name.
    if (toolbar->IsFloating()) {
        if (CWnd* parent = toolbar->GetParent()) parent->SetWindowText(name);
        if (CWnd* docking = toolbar->GetDockingFrame()) docking->SetWindowText(name);
    }
}

void CToolBarsPropertyPage::Synchronize() {
    CUIDeskTopWnd* wnd = OwnerDeskTopWnd();
    if (CUIDeskTop* desktop = wnd ? wnd->GetDeskTop() : nullptr) desktop->SyncStates(wnd);
}

// Ids without a control on the page are skipped. Both one-way buttons are in the list, so after a
// click on one the other cannot be clicked.
void CToolBarsPropertyPage::DisableControls() {
    for (UINT id : kLockedControls)
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->EnableWindow(FALSE);
}

void CToolBarsPropertyPage::OnNewToolBarNamed() {
    SECToolBarManager* manager = GetManager();
    auto* frame = manager ? dynamic_cast<SECFrameWnd*>(manager->GetFrameWnd()) : nullptr;
    if (!frame) return;
    manager->DisableMainFrame();
    CDlgSecNewToolBar dialog(this, CString());
    const INT_PTR answer = dialog.DoModal();
    // The frame is released before the answer is looked at; returning earlier on Cancel would
    // leave it disabled.
    manager->EnableMainFrame();
    if (answer != IDOK) return;
    // The name is cut to kMaxName characters here, whatever length the dialog returns.
    SECCustomToolBar* toolbar = manager->CreateUserToolBar(dialog.GetName().Left(CDlgSecNewToolBar::kMaxName));
    if (!toolbar) return;
    frame->DockControlBar(toolbar, 0);
    AddToolBarRow(toolbar);
    Synchronize();
}

void CToolBarsPropertyPage::OnCheckChangeSync() {
    // The kit's handler shows or hides the toolbar first; the visibility read below is the state
    // after the click.
    OnToolBarCheckChange();
    SECToolBarManager* manager = GetManager();
    if (SECCustomToolBar* current = GetCurBar(); manager && current) {
        const UINT id = static_cast<UINT>(current->GetDlgCtrlID());
        SECControlBarInfo info;
        // A failed GetBarInfo counts as hidden, so the toolbar is not reset.
        const bool visible = current->GetBarInfo(&info) && info.m_bVisible;
        // A predefined toolbar that lost all its buttons shows its defaults again.
        if (IsPredefined(id) && visible && current->GetBtnCount() == 0) OnResetToolBar();
    }
    Synchronize();
}

void CToolBarsPropertyPage::OnResetSync() {
    OnResetToolBar();
    Synchronize();
}

// Copies this window's manager settings to the managers of the desktop's other windows, leaving
// out its own. Managers that are not a CUIToolBarMgr are passed over.
void CToolBarsPropertyPage::ShareManagerSettings() {
    auto* mine = dynamic_cast<CUIToolBarMgr*>(GetManager());
    CUIDeskTop* desktop = m_pDeskTopWnd ? m_pDeskTopWnd->GetDeskTop() : nullptr;
    if (!mine || !desktop) return;
    for (int i = 0; i < desktop->GetDeskTopWndCount(); ++i)
        if (CUIDeskTopWnd* wnd = desktop->GetDeskTopWnd(i))
            if (auto* other = dynamic_cast<CUIToolBarMgr*>(wnd->GetControlBarManager()); other && other != mine)
                other->SyncManager(mine);
}

void CToolBarsPropertyPage::OnCoolLookSync() {
    OnCoolLook();
    ShareManagerSettings();
    Synchronize();
}

void CToolBarsPropertyPage::OnLargeButtonsSync() {
    OnLargeButtons();
    ShareManagerSettings();
    // The comboboxes are placed after all managers have the new button size, and before
    // Synchronize hands the layout on.
    if (CUIDeskTop* desktop = m_pDeskTopWnd ? m_pDeskTopWnd->GetDeskTop() : nullptr) desktop->RepositionComboboxes();
    Synchronize();
}

void CToolBarsPropertyPage::OnRenameToolBar() {
    SECCustomToolBar* toolbar = GetCurBar();
    SECToolBarManager* manager = GetManager();
    if (!toolbar || !manager) return;
    CString title;
    toolbar->GetWindowText(title);
    manager->DisableMainFrame();
    CDlgSecNewToolBar dialog(this, title);
    const INT_PTR answer = dialog.DoModal();
    manager->EnableMainFrame();
    if (answer != IDOK) return;
    const CString name = dialog.GetName().Left(CDlgSecNewToolBar::kMaxName);
    ApplyTitle(toolbar, name);
    CCheckListBox& list = GetToolBarList();
    const int row = list.GetCurSel();
    // The toolbar already has its new name here; without a selected row only the list entry stays
    // as it was.
    if (row < 0) return;
    const int check = list.GetCheck(row);
    const DWORD_PTR data = list.GetItemData(row);
    // The row's text is changed by deleting and inserting it at the same index. That loses the
    // check mark, item data and selection, so they are read beforehand and set again afterwards.
    list.DeleteString(static_cast<UINT>(row));
    list.InsertString(row, name);
    list.SetCheck(row, check);
    list.SetItemData(row, data);
    list.SetCurSel(row);
}

// Nothing is deleted yet: the flag takes effect in OnOK, so Cancel still leaves the stored layouts
// alone. Any answer but Yes changes nothing.
void CToolBarsPropertyPage::OnRestoreDefaults() {
    if (NUIWndUtils::MessageBoxW(kTextRestoreDefaults, kCaptionRestoreDefaults, kYesNoExclamationSecond, this) != IDYES)
        return;
    m_bRestoreDefaults = 1;
    DisableControls();
}

void CToolBarsPropertyPage::OnSaveAsDefault() {
    // The button is for administrators only; a click sent to it otherwise changes nothing.
    if (!CGSecurity::IsAdministrator()) return;
    m_bSaveAsDefault = 1;
    DisableControls();
}

// True also covers the cases with nothing to delete: no user key, no application name or no stored
// subkey. Only a failed deletion gives false.
bool CToolBarsPropertyPage::DeleteUserLayouts() {
    CGKey key;
    if (!key.OpenUser(L"DockedWindows", true)) return true;
    CWinApp* app = AfxGetApp();
    const CString name = app ? app->GetAppName() : CString();
    // Nothing stored for the application: nothing to delete, the defaults apply already.
    CGKey stored;
    if (name.IsEmpty() || !stored.OpenIfExists(key, name)) return true;
    // The subkey was opened only to see whether it exists and is closed before it is deleted.
    stored.Close();
    return key.DeleteSubKey(name, true);
}

// At most one of three outcomes is carried out, restoring first. That branch stands before the
// desktop check because deleting the stored layouts needs no desktop.
void CToolBarsPropertyPage::OnOK() {
    CUIDeskTop* desktop = m_pDeskTopWnd ? m_pDeskTopWnd->GetDeskTop() : nullptr;
    if (m_bRestoreDefaults) {
        // When the deletion fails, the method stops here: saving stays allowed and no success
        // message appears.
        if (!DeleteUserLayouts()) return;
        // The layout in use must not be written back when the desktops close.
        for (CUIDeskTop* each = desktop; each; each = each->GetParent()) each->SetAllowSavingAllDockedStates(0);
        NUIWndUtils::MessageBoxW(kTextDefaultsRestored, kCaptionDefaultsRestored, kOkExclamation, this);
        return;
    }
    if (!desktop) return;
    if (m_bSaveAsDefault) {
        desktop->SaveWindowPositionsAsDefault();
        // Returns without the user's own save below; the positions go out as the default only.
        return;
    }
    desktop->SaveAllToolbarMgrStates(m_pDeskTopWnd);
    desktop->SaveAllStatesPermanent(false);
}

// These entries are found before those of the base class, so a handler that wants the kit's action
// has to call it itself. Both reset buttons share OnResetSync.
BEGIN_MESSAGE_MAP(CToolBarsPropertyPage, SECToolBarsPage)
ON_BN_CLICKED(SECToolBarsPage::IDC_TOOLBAR_NEW, OnNewToolBarNamed)
ON_CONTROL(CLBN_CHKCHANGE, SECToolBarsPage::IDC_TOOLBAR_LIST, OnCheckChangeSync)
ON_BN_CLICKED(SECToolBarsPage::IDC_TOOLBAR_RESET, OnResetSync)
ON_BN_CLICKED(CToolBarsPropertyPage::IDC_RESET_SAME, OnResetSync)
ON_BN_CLICKED(SECToolBarsPage::IDC_TOOLBAR_COOLLOOK, OnCoolLookSync)
ON_BN_CLICKED(SECToolBarsPage::IDC_TOOLBAR_LARGEBTNS, OnLargeButtonsSync)
ON_BN_CLICKED(SECToolBarsPage::IDC_TOOLBAR_RENAME, OnRenameToolBar)
ON_BN_CLICKED(CToolBarsPropertyPage::IDC_RESTORE_DEFAULTS, OnRestoreDefaults)
ON_BN_CLICKED(CToolBarsPropertyPage::IDC_SAVE_AS_DEFAULT, OnSaveAsDefault)
END_MESSAGE_MAP()
