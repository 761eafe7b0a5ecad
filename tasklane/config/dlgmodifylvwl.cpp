#include "tasklane/config/dlgmodifylvwl.h"

#include "tasklane/config/dlgmodifylvwlpages.h"
#include "tasklane/config/editfields.h"
#include "tasklane/lists/metalistlvwl.h"
#include "widgetry/messageboxes.h"

CDlgModifyLVWL::CDlgModifyLVWL(CWnd* parent, ref_ptr<CMetaListItemLVWL> item,
                               const RGR<IRisMetaListItem>* definitions)
    : CUIDialogEx(kTemplate, parent),
      m_item(std::move(item)),
      m_definitions(definitions),
      m_workCopy(new CMetaListItemLVWL(*m_item)) {}

CDlgModifyLVWL::~CDlgModifyLVWL() {
    for (auto& page : m_pages)
        if (page->m_hWnd) page->DestroyWindow();
}

void CDlgModifyLVWL::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kTabControl, m_tabs);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, NEditFields::kHelpButton, m_help);
}

BOOL CDlgModifyLVWL::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    m_tabs.InitSizing(0, 0, 100, 100);
    for (CUIWndMove* button : std::initializer_list<CUIWndMove*>{&m_ok, &m_cancel, &m_help})
        button->InitSizing(100, 100, 100, 100);
    m_pages.push_back(std::make_unique<CDlgModifyLVWLGeneral>(this, m_workCopy));
    m_pages.push_back(std::make_unique<CDlgModifyLVWLActive>(this, m_workCopy));
    m_pages.push_back(std::make_unique<CDlgModifyLVWLPrior>(this, m_workCopy));
    const wchar_t* captions[] = {L"General", L"Active studies", L"Prior studies"};
    for (std::size_t i = 0; i < m_pages.size(); ++i) m_tabs.InsertAt(captions[i], m_pages[i].get(), -1, false, false);
    m_tabs.ActivateAt(0, true);
    return TRUE;
}

void CDlgModifyLVWL::OnOK() {
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i]->SaveValues()) continue;
        m_tabs.ActivateAt(static_cast<int>(i), false);
        return;
    }
    if (!CMetaListItem::IsDescriptionUnique(m_workCopy->GetUID(), m_workCopy->GetDescription(), *m_definitions)) {
        NUIWndUtils::MessageBoxI18N(L"Description already exists", L"Patient/Study List", NEditFields::kExclamationBox,
                                    this);
        m_tabs.ActivateAt(0, false);
        return;
    }
    *m_item = *m_workCopy;
    CUIDialogEx::OnOK();
}
