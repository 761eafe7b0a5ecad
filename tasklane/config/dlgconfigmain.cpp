#include "tasklane/config/dlgconfigmain.h"

#include "tasklane/config/dlgconfiggeneral.h"
#include "tasklane/config/dlgconfigpages.h"
#include "tasklane/lists/implementation.h"

BEGIN_MESSAGE_MAP(CDlgConfigMain, CUIDialogEx)
ON_COMMAND(CDlgConfigMain::kHelpButton, OnHelp)
END_MESSAGE_MAP()

CDlgConfigMain::CDlgConfigMain(CWnd* parent, CImplementation* implementation)
    : CUIDialogEx(kTemplate, parent, true), m_implementation(implementation) {}

CDlgConfigMain::~CDlgConfigMain() {
    for (CDlgConfig* page : m_pages) {
        if (page->m_hWnd) page->DestroyWindow();
        delete page;
    }
}

void CDlgConfigMain::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kTabControl, m_tabs);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kHelpButton, m_help);
}

BOOL CDlgConfigMain::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    m_ok.InitSizing(100, 100, 100, 100);
    m_cancel.InitSizing(100, 100, 100, 100);
    m_help.InitSizing(100, 100, 100, 100);
    m_tabs.InitSizing(0, 0, 100, 100);

    // The definition objects are shared with the implementation; the pages
    // change only this vector and put edited copies into it.
    RGR<IRisMetaListItem> copy;
    for (const auto& definition : m_implementation->GetWorklists()) copy.Add(definition.get());
    m_definitions = std::move(copy);

    AddPage(new CDlgConfigGeneral(this, m_implementation), L"General");
    AddPage(new CDlgConfigPSL(this, &m_definitions), L"Study/Patient list");
    AddPage(new CDlgConfigDWL(this, &m_definitions), L"DICOM Worklist");
    AddPage(new CDlgConfigLVWL(this, &m_definitions), L"Internal Worklist");
    m_tabs.ActivateAt(0, true);
    return TRUE;
}

void CDlgConfigMain::AddPage(CDlgConfig* page, const CString& caption) {
    m_pages.push_back(page);
    m_tabs.InsertAt(caption, page, -1, false, true);
}

BOOL CDlgConfigMain::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const bool tabChange = message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == TCN_SELCHANGE;
    const BOOL handled = CUIDialogEx::OnWndMsg(message, wParam, lParam, result);
    if (tabChange) {
        const int current = m_tabs.GetCurSel();
        if (current >= 0 && current < static_cast<int>(m_pages.size())) m_pages[static_cast<std::size_t>(current)]->RefreshPage();
    }
    return handled;
}

void CDlgConfigMain::OnOK() {
    for (CDlgConfig* page : m_pages) page->OnOK();
    // Changed or not, the working copy is what the user confirmed.
    m_implementation->SetWorklists(m_definitions);
    CUIDialogEx::OnOK();
}

void CDlgConfigMain::OnCancel() {
    // The working copy is dropped with the dialog; edited definitions were
    // copies that only it held.
    CUIDialogEx::OnCancel();
}

void CDlgConfigMain::OnHelp() {
    // There are no help contents: the page is told, and may answer.
    const int current = m_tabs.GetCurSel();
    if (current >= 0 && current < static_cast<int>(m_pages.size()))
        m_pages[static_cast<std::size_t>(current)]->SendMessage(WM_COMMANDHELP, 0, 0);
}
