#include "platform/ui/toolbarsheet.h"

#include "platform/ui/dlgtemplate.h"
#include "platform/ui/toolbarmgr.h"

namespace {

void RegisterPageTemplate() {
    static const bool registered = [] {
        CDialogTemplate t;
        t.style = WS_CHILD | DS_CONTROL;
        t.rect = CRect(0, 0, 220, 120);
        t.caption = L"Toolbars";
        t.items = {
            {WC_LISTBOX, SECToolBarsPage::IDC_TOOLBAR_LIST, L"", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP |
             WS_VISIBLE, 0, CRect(7, 7, 150, 113)},
            {WC_BUTTON, SECToolBarsPage::IDC_TOOLBAR_RESET, L"&Reset", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0,
             CRect(157, 7, 213, 21)},
            {WC_BUTTON, SECToolBarsPage::IDC_TOOLBAR_RESET_ALL, L"Reset &all", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE,
             0, CRect(157, 25, 213, 39)},
        };
        NUi::RegisterDialogTemplate(SECToolBarsPage::kTemplateId, std::move(t));
        return true;
    }();
    (void)registered;
}

} // namespace

SECToolBarsPage::SECToolBarsPage(SECToolBarManager* manager) : m_pManager(manager) {
    RegisterPageTemplate();
    Construct(kTemplateId);
}

BOOL SECToolBarsPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    m_list.SubclassDlgItem(IDC_TOOLBAR_LIST, this);
    m_ids.clear();
    if (m_pManager)
        for (const SECDefaultToolBar& def : m_pManager->GetDefaultToolBars()) {
            SECCustomToolBar* toolbar = m_pManager->ToolBarFromID(def.m_nID);
            if (toolbar && !toolbar->IsShownInToolBarsList()) continue;
            m_list.AddString(def.m_strTitle);
            m_ids.push_back(def.m_nID);
        }
    if (!m_ids.empty()) m_list.SetCurSel(0);
    return TRUE;
}

void SECToolBarsPage::OnResetToolBar() {
    const int sel = m_list.GetCurSel();
    if (m_pManager && sel >= 0 && sel < static_cast<int>(m_ids.size()))
        m_pManager->ResetToolBar(m_ids[static_cast<std::size_t>(sel)]);
}

void SECToolBarsPage::OnResetAll() {
    if (m_pManager) m_pManager->ResetAllToolBars();
}

BEGIN_MESSAGE_MAP(SECToolBarsPage, CPropertyPage)
ON_BN_CLICKED(IDC_TOOLBAR_RESET, OnResetToolBar)
ON_BN_CLICKED(IDC_TOOLBAR_RESET_ALL, OnResetAll)
END_MESSAGE_MAP()

SECToolBarSheet::SECToolBarSheet(SECToolBarManager* manager, CWnd* parent, const wchar_t* caption)
    : CPropertySheet(caption, parent), m_pManager(manager), m_page(manager) {
    AddPage(&m_page);
}

SECToolBarSheet::~SECToolBarSheet() = default;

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
