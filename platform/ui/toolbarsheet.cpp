/*
 * Runs the dialog page where the user shows, hides, creates, resets and deletes a frame's
 * toolbars, and the property sheet that can hold that page. A list row carries only a bar id, and
 * the toolbar is looked up through the manager when needed, so a row can stand for a toolbar that
 * does not exist yet. Notifications reach the handlers through the message map, and UpdateChecks
 * and UpdateButtons bring the controls back in line after a change. Page and sheet each keep their
 * own flag for having put the manager into configuration mode, and each ends the mode under that
 * flag.
 */
#include "platform/ui/toolbarsheet.h"

#include "platform/ui/dlgtemplate.h"
#include "platform/ui/resources.h"
#include "platform/ui/toolbarmgr.h"
#include "platform/ui/winapp.h"

namespace {

// The static initialised by the lambda makes the registration run once per process, however many
// pages are constructed.
void RegisterPageTemplate() {
    static const bool registered = [] {
        CDialogTemplate t;
        t.style = WS_CHILD | DS_CONTROL;
        t.rect = CRect(0, 0, 230, 140);
        t.caption = L"Toolbars";
        const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
        // An auto check box flips itself before it reports the click, so the click handlers read
        // the new state.
        const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
        t.items = {
            {WC_CHECKLISTBOX, SECToolBarsPage::IDC_TOOLBAR_LIST, L"",
             LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 0, CRect(7, 7, 150, 92)},
            {WC_BUTTON, SECToolBarsPage::IDC_TOOLBAR_NEW, L"&New...", push, 0, CRect(157, 7, 223, 21)},
            {WC_BUTTON, SECToolBarsPage::IDC_TOOLBAR_RENAME, L"Re&name...", push, 0, CRect(157, 25, 223, 39)},
            {WC_BUTTON, SECToolBarsPage::IDC_TOOLBAR_DELETE, L"&Delete", push, 0, CRect(157, 43, 223, 57)},
            {WC_BUTTON, SECToolBarsPage::IDC_TOOLBAR_RESET, L"&Reset", push, 0, CRect(157, 61, 223, 75)},
            {WC_BUTTON, SECToolBarsPage::IDC_TOOLBAR_RESET_ALL, L"Reset &all", push, 0, CRect(157, 79, 223, 93)},
            {WC_BUTTON, SECToolBarsPage::IDC_TOOLBAR_TOOLTIPS, L"Show &tool tips", check, 0, CRect(7, 98, 150, 108)},
            {WC_BUTTON, SECToolBarsPage::IDC_TOOLBAR_COOLLOOK, L"&Cool look", check, 0, CRect(7, 111, 150, 121)},
            {WC_BUTTON, SECToolBarsPage::IDC_TOOLBAR_LARGEBTNS, L"&Large buttons", check, 0,
             CRect(7, 124, 150, 134)},
        };
        NUi::RegisterDialogTemplate(SECToolBarsPage::kTemplateId, std::move(t));
        return true;
    }();
    (void)registered;
}

// Gives null both without a manager and when its frame is of another class. A non-null result
// therefore also proves the manager non-null, which handlers rely on when they test only the
// frame.
SECFrameWnd* FrameOf(const SECToolBarManager* manager) {
    return manager ? dynamic_cast<SECFrameWnd*>(manager->GetFrameWnd()) : nullptr;
}

// A null toolbar counts as hidden, so callers can pass a failed lookup straight in.
bool IsShown(SECCustomToolBar* toolbar) {
    SECControlBarInfo info;
    return toolbar && toolbar->GetBarInfo(&info) && info.m_bVisible;
}

} // namespace

// ---- SECToolBarsBase ----

SECToolBarsBase::~SECToolBarsBase() = default;

// Returns 0 for "no bar": before the list has a window, and for a row out of range. GetCurSel
// gives -1 without a selection, so callers can pass its result unchecked.
UINT SECToolBarsBase::RowBarId(int row) const {
    if (!m_toolbarList.GetSafeHwnd() || row < 0 || row >= m_toolbarList.GetCount()) return 0;
    return static_cast<UINT>(m_toolbarList.GetItemData(row));
}

// Null has several causes: no list window, no selection, no manager, or a row whose toolbar is not
// made. Code that must tell these apart has to look at RowBarId as well.
SECCustomToolBar* SECToolBarsBase::GetCurBar() const {
    const UINT id = m_toolbarList.GetSafeHwnd() ? RowBarId(m_toolbarList.GetCurSel()) : 0;
    return id && m_pManager ? m_pManager->ToolBarFromID(id) : nullptr;
}

std::vector<UINT> SECToolBarsBase::ListedToolBars() const {
    std::vector<UINT> ids;
    const int count = m_toolbarList.GetSafeHwnd() ? m_toolbarList.GetCount() : 0;
    for (int i = 0; i < count; ++i) ids.push_back(RowBarId(i));
    return ids;
}

// Rebuilds the list from nothing, so the selection is lost and the caller has to set it again.
// Without a manager the list is left empty.
void SECToolBarsBase::FillToolBarList() {
    if (!m_toolbarList.GetSafeHwnd()) return;
    m_toolbarList.ResetContent();
    if (!m_pManager) return;
    const auto add = [&](UINT id, const CString& title, SECCustomToolBar* toolbar) {
        const int row = m_toolbarList.AddString(title);
        m_toolbarList.SetItemData(row, id);
        m_toolbarList.SetCheck(row, IsShown(toolbar) ? BST_CHECKED : BST_UNCHECKED);
    };
    for (const SECDefaultToolBar& def : m_pManager->GetDefaultToolBars()) {
        SECCustomToolBar* toolbar = m_pManager->ToolBarFromID(def.m_nID);
        // Only an existing toolbar can ask to be left out; a defined one that is not made yet is
        // still listed, unchecked, so that the user can switch it on.
        if (toolbar && !toolbar->IsShownInToolBarsList()) continue;
        CString title = def.m_strTitle;
        // The window's current text wins over the defined title, which serves only while there is
        // no window.
        if (toolbar && toolbar->GetSafeHwnd()) toolbar->GetWindowText(title);
        add(def.m_nID, title, toolbar);
    }
    // User toolbars are picked out of the frame's control bars by their id range. The range test
    // also keeps the defined toolbars added above from appearing twice.
    if (SECFrameWnd* frame = FrameOf(m_pManager))
        for (CControlBar* bar : frame->GetControlBars()) {
            auto* toolbar = dynamic_cast<SECCustomToolBar*>(bar);
            if (!toolbar || !toolbar->GetSafeHwnd() || !toolbar->IsShownInToolBarsList() ||
                !SECToolBarManager::IsUserToolBarId(static_cast<UINT>(toolbar->GetDlgCtrlID())))
                continue;
            CString title;
            toolbar->GetWindowText(title);
            add(static_cast<UINT>(toolbar->GetDlgCtrlID()), title, toolbar);
        }
}

// Corrects the boxes in place, so unlike a refill it keeps the rows and the selection. Only boxes
// that differ are set.
void SECToolBarsBase::UpdateChecks() {
    if (!m_toolbarList.GetSafeHwnd() || !m_pManager) return;
    for (int i = 0; i < m_toolbarList.GetCount(); ++i) {
        const int check = IsShown(m_pManager->ToolBarFromID(RowBarId(i))) ? BST_CHECKED : BST_UNCHECKED;
        if (m_toolbarList.GetCheck(i) != check) m_toolbarList.SetCheck(i, check);
    }
}

// ---- SECToolBarsPage ----

SECToolBarsPage::SECToolBarsPage(UINT templateId) {
    // The template must be registered before Construct is given an id that may refer to it.
    RegisterPageTemplate();
    Construct(templateId);
}

SECToolBarsPage::SECToolBarsPage(SECToolBarManager* manager) : SECToolBarsPage(kTemplateId) { SetManager(manager); }

// Covers a page destroyed while still active. The manager is used here if the mode is still on, so
// it has to outlive the page.
SECToolBarsPage::~SECToolBarsPage() { EndConfigMode(); }

// The number is assigned at run time and is the same for every caller registering this string, so
// receivers must compare against this result and not a constant.
UINT SECToolBarsPage::ToolBarStyleChangingMessage() {
    static const UINT message = RegisterWindowMessageW(L"WM_TOOLBARSTYLECHANGING");
    return message;
}

BOOL SECToolBarsPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // The list control exists only after the base call has run, and the fill needs the list
    // attached.
    m_toolbarList.SubclassDlgItem(IDC_TOOLBAR_LIST, this);
    FillToolBarList();
    if (m_toolbarList.GetCount() > 0) m_toolbarList.SetCurSel(0);
    if (m_pManager) {
        CheckDlgButton(static_cast<int>(IDC_TOOLBAR_COOLLOOK), m_pManager->CoolLookEnabled() ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(static_cast<int>(IDC_TOOLBAR_LARGEBTNS),
                       m_pManager->LargeBtnsEnabled() ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(static_cast<int>(IDC_TOOLBAR_TOOLTIPS),
                       m_pManager->ToolTipsEnabled() ? BST_CHECKED : BST_UNCHECKED);
    }
    // Comes last because the button states depend on the row selected above.
    UpdateButtons();
    return TRUE;
}

BOOL SECToolBarsPage::OnSetActive() {
    // The flag is set only when the mode was really switched on here, so a manager that refuses
    // customising is never told to leave it.
    if (m_pManager && m_pManager->CanCustomize()) {
        m_pManager->EnableConfigMode(TRUE);
        m_pManager->EnableMainFrame();
        m_pManager->SetNoDropWnd(GetParent());
        m_bConfiguring = true;
    }
    // Another page may have shown or hidden toolbars meanwhile.
    UpdateChecks();
    return CPropertyPage::OnSetActive();
}

BOOL SECToolBarsPage::OnKillActive() {
    EndConfigMode();
    return CPropertyPage::OnKillActive();
}

void SECToolBarsPage::OnReset() {
    EndConfigMode();
    CPropertyPage::OnReset();
}

// Reached from deactivation, cancelling and destruction, in whatever combination occurs; clearing
// the flag first makes every call after the first do nothing.
void SECToolBarsPage::EndConfigMode() {
    if (!m_bConfiguring) return;
    m_bConfiguring = false;
    if (!m_pManager) return;
    m_pManager->EnableConfigMode(FALSE);
    m_pManager->SetNoDropWnd(nullptr);
}

// Appends one row instead of refilling, so the other rows stay as they are. The id comes from the
// window, so the toolbar must already be created.
void SECToolBarsPage::AddToolBarRow(SECCustomToolBar* toolbar) {
    if (!toolbar || !m_toolbarList.GetSafeHwnd()) return;
    CString title;
    toolbar->GetWindowText(title);
    const int row = m_toolbarList.AddString(title);
    m_toolbarList.SetItemData(row, static_cast<UINT>(toolbar->GetDlgCtrlID()));
    m_toolbarList.SetCheck(row, IsShown(toolbar) ? BST_CHECKED : BST_UNCHECKED);
    m_toolbarList.SetCurSel(row);
    UpdateButtons();
}

void SECToolBarsPage::OnNewToolBar() {
    SECFrameWnd* frame = FrameOf(m_pManager);
    if (!frame) return;
    int number = 1;
    // The number is one more than the user toolbars listed: with two of them the title becomes
    // "Toolbar 3".
    for (UINT id : ListedToolBars()) number += SECToolBarManager::IsUserToolBarId(id) ? 1 : 0;
    CString title;
    title.Format(L"Toolbar %d", number);
    SECCustomToolBar* toolbar = m_pManager->CreateUserToolBar(title);
    if (!toolbar) return;
    frame->DockControlBar(toolbar, AFX_IDW_DOCKBAR_TOP);
    AddToolBarRow(toolbar);
}

// The notification does not say which row changed, so every row's box is compared with the real
// visibility and only the rows that differ are acted on.
void SECToolBarsPage::OnToolBarCheckChange() {
    SECFrameWnd* frame = FrameOf(m_pManager);
    if (!frame) return;
    for (int i = 0; i < m_toolbarList.GetCount(); ++i) {
        const UINT id = RowBarId(i);
        const bool wanted = m_toolbarList.GetCheck(i) == BST_CHECKED;
        SECCustomToolBar* toolbar = m_pManager->ToolBarFromID(id);
        if (IsShown(toolbar) == wanted) continue;
        // A defined toolbar not made yet looks up as null and counts as hidden. Checking its box
        // makes it through ResetToolBar, and the second lookup fetches the new object for the show
        // below.
        if (!toolbar && wanted && m_pManager->ResetToolBar(id)) toolbar = m_pManager->ToolBarFromID(id);
        if (toolbar) frame->ShowControlBar(toolbar, wanted ? TRUE : FALSE, FALSE);
        m_toolbarList.SetCurSel(i);
    }
    // The bars are shown or hidden first and the frame is laid out once for all of them.
    frame->RecalcLayout();
    UpdateButtons();
}

void SECToolBarsPage::OnSelChangeToolBarList() { UpdateButtons(); }

// Without a selection the id is 0 and nothing is reset. The checks are refreshed because a reset
// can change which toolbars are visible.
void SECToolBarsPage::OnResetToolBar() {
    const UINT id = RowBarId(m_toolbarList.GetCurSel());
    if (m_pManager && id) m_pManager->ResetToolBar(id);
    UpdateChecks();
}

void SECToolBarsPage::OnResetAll() {
    if (m_pManager) m_pManager->ResetAllToolBars();
    UpdateChecks();
}

// The id test keeps defined toolbars from being destroyed here, even if the handler is reached
// with one of them selected.
void SECToolBarsPage::OnDeleteToolBar() {
    const int row = m_toolbarList.GetCurSel();
    SECCustomToolBar* toolbar = GetCurBar();
    SECFrameWnd* frame = FrameOf(m_pManager);
    if (!toolbar || !frame || !SECToolBarManager::IsUserToolBarId(RowBarId(row))) return;
    toolbar->DestroyWindow();
    m_toolbarList.DeleteString(static_cast<UINT>(row));
    // Selects the row that moved up into the gap, or the new last one: deleting row 2 of 3 leaves
    // two rows, so row 1 is selected. An emptied list gives -1, which means no selection.
    m_toolbarList.SetCurSel(row < m_toolbarList.GetCount() ? row : m_toolbarList.GetCount() - 1);
    frame->RecalcLayout();
    UpdateButtons();
}

void SECToolBarsPage::OnCoolLook() {
    if (!m_pManager) return;
    m_pManager->EnableCoolLook(IsDlgButtonChecked(static_cast<int>(IDC_TOOLBAR_COOLLOOK)) == BST_CHECKED);
    BroadcastStyleChange(2);
}

void SECToolBarsPage::OnLargeButtons() {
    if (!m_pManager) return;
    m_pManager->EnableLargeBtns(IsDlgButtonChecked(static_cast<int>(IDC_TOOLBAR_LARGEBTNS)) == BST_CHECKED);
    // The layout is redone before the other pages are told, since larger or smaller buttons change
    // the room the bars need.
    if (SECFrameWnd* frame = FrameOf(m_pManager)) frame->RecalcLayout();
    BroadcastStyleChange(1);
}

void SECToolBarsPage::OnToolTips() {
    if (m_pManager) m_pManager->EnableToolTips(IsDlgButtonChecked(static_cast<int>(IDC_TOOLBAR_TOOLTIPS)) == BST_CHECKED);
}

// SendMessage returns only after a page has handled the message, so the pages have reacted by the
// time this ends. Pages whose window has not been created are passed over.
void SECToolBarsPage::BroadcastStyleChange(WPARAM what) {
    CPropertySheet* sheet = GetSheet();
    if (!sheet) return;
    for (int i = 0; i < sheet->GetPageCount(); ++i)
        if (CPropertyPage* page = sheet->GetPage(i); page && page != this && page->GetSafeHwnd())
            page->SendMessage(ToolBarStyleChangingMessage(), what, 0);
}

// Must follow every change of selection or of the selected toolbar's existence. For a defined
// toolbar not made yet, Rename and Delete are off while Reset can still be on.
void SECToolBarsPage::UpdateButtons() {
    const UINT id = RowBarId(m_toolbarList.GetCurSel());
    const bool user = SECToolBarManager::IsUserToolBarId(id) && GetCurBar();
    if (CWnd* rename = GetDlgItem(static_cast<int>(IDC_TOOLBAR_RENAME))) rename->EnableWindow(GetCurBar() != nullptr);
    if (CWnd* remove = GetDlgItem(static_cast<int>(IDC_TOOLBAR_DELETE))) remove->EnableWindow(user);
    // Reset needs only default buttons for the id, not a live toolbar; the null argument shows
    // that just the result is wanted.
    if (CWnd* reset = GetDlgItem(static_cast<int>(IDC_TOOLBAR_RESET)))
        reset->EnableWindow(id != 0 && m_pManager && m_pManager->GetDefaultBtns(id, nullptr));
}

BEGIN_MESSAGE_MAP(SECToolBarsPage, CPropertyPage)
ON_BN_CLICKED(SECToolBarsPage::IDC_TOOLBAR_NEW, OnNewToolBar)
ON_CONTROL(CLBN_CHKCHANGE, SECToolBarsPage::IDC_TOOLBAR_LIST, OnToolBarCheckChange)
ON_LBN_SELCHANGE(SECToolBarsPage::IDC_TOOLBAR_LIST, OnSelChangeToolBarList)
ON_BN_CLICKED(SECToolBarsPage::IDC_TOOLBAR_RESET, OnResetToolBar)
ON_BN_CLICKED(SECToolBarsPage::IDC_TOOLBAR_RESET_ALL, OnResetAll)
ON_BN_CLICKED(SECToolBarsPage::IDC_TOOLBAR_DELETE, OnDeleteToolBar)
ON_BN_CLICKED(SECToolBarsPage::IDC_TOOLBAR_COOLLOOK, OnCoolLook)
ON_BN_CLICKED(SECToolBarsPage::IDC_TOOLBAR_LARGEBTNS, OnLargeButtons)
ON_BN_CLICKED(SECToolBarsPage::IDC_TOOLBAR_TOOLTIPS, OnToolTips)
END_MESSAGE_MAP()

// ---- SECToolBarSheet ----

SECToolBarSheet::SECToolBarSheet(SECToolBarManager* manager, CWnd* parent, const wchar_t* caption)
    : CPropertySheet(caption, parent), m_pManager(manager), m_page(std::make_unique<SECToolBarsPage>(manager)) {
    // The sheet's page list gets a plain pointer; m_page keeps the ownership.
    AddPage(m_page.get());
}

namespace {
// Lets the constructor below load the caption inside its initialiser list, where the base class
// already needs it.
CString LoadedCaption(UINT id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text;
}
} // namespace

// Leaves m_pManager null and m_page empty, so GetToolBarsPage must not be called on such a sheet,
// and configuration mode is left to the pages the caller adds.
SECToolBarSheet::SECToolBarSheet(UINT captionId, CWnd* parent, UINT selectPage)
    : CPropertySheet(LoadedCaption(captionId), parent, selectPage) {}

SECToolBarSheet::~SECToolBarSheet() = default;

// The base call comes first so that the sheet's window is complete before the manager is told
// about it.
BOOL SECToolBarSheet::OnInitDialog() {
    const BOOL result = CPropertySheet::OnInitDialog();
    if (m_pManager && m_pManager->CanCustomize()) {
        m_pManager->EnableConfigMode(TRUE);
        m_pManager->EnableMainFrame();
        m_pManager->SetNoDropWnd(this);
        m_bConfiguring = true;
    }
    return result;
}

// The flag is set only where the manager was non-null, so no second test is needed. The mode ends
// before the base handles the destruction, while the sheet is still the manager's no-drop window.
void SECToolBarSheet::OnDestroy() {
    if (m_bConfiguring) {
        m_pManager->EnableConfigMode(FALSE);
        m_pManager->SetNoDropWnd(nullptr);
        m_bConfiguring = false;
    }
    CPropertySheet::OnDestroy();
}

BEGIN_MESSAGE_MAP(SECToolBarSheet, CPropertySheet)
ON_WM_DESTROY()
END_MESSAGE_MAP()
