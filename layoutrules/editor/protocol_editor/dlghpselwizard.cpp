/*
 * Lists the wizard libraries by the names they report and shows the description of the selected
 * one. One index serves the list lines, the descriptions and the libraries, so a line is added
 * even for a library that reports nothing. The starting selection comes from the key, and OnOK
 * writes the new one back.
 */
#include "layoutrules/editor/protocol_editor/dlghpselwizard.h"

#include "basecraft/gkey.h"
#include "layoutrules/editor/protocol_editor/hpeditorwizards.h"
#include "widgetry/wndutils.h"

BEGIN_MESSAGE_MAP(CUIDlgHPSelWizard, CUIDialogEx)
ON_LBN_SELCHANGE(CUIDlgHPSelWizard::kList, OnSelChange)
ON_LBN_DBLCLK(CUIDlgHPSelWizard::kList, OnDblClk)
END_MESSAGE_MAP()

CUIDlgHPSelWizard::CUIDlgHPSelWizard(CWnd* parent, CGKey* key, RG<HINSTANCE>* libraries)
    : CUIDialogEx(kTemplate, parent), m_libraries(libraries), m_wizardsKey(key) {}

void CUIDlgHPSelWizard::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kList, m_list);
    DDX_LBIndex(dx, kList, m_selection);
    DDX_Text(dx, kDescription, m_description);
}

BOOL CUIDlgHPSelWizard::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    for (HINSTANCE library : *m_libraries) {
        CString name, description;
        // The editor keeps only libraries with this entry; a caller's other one shows an empty line.
        if (auto info = reinterpret_cast<CHPEditorWizards::PFNGetWizardInfo>(
                CHPEditorWizards::Entry(library, "GetWizardInfo")))
            info(&name, &description);
        // The line number has to equal the library's index, so the list box must not sort its
        // items.
        m_list.AddString(name);
        m_descriptions.Add(description);
    }
    if (m_descriptions.IsEmpty()) {
        m_selection = -1;
        m_description.Empty();
    } else {
        // The stored index may not fit the present libraries: a 3 with two libraries becomes 0.
        m_selection = m_wizardsKey->GetTagInt(L"LastUsed", 0);
        if (m_selection < 0 || m_selection >= m_descriptions.GetSize()) m_selection = 0;
        m_description = m_descriptions[m_selection];
    }
    // The selection can be set only now that the lines exist.
    UpdateData(FALSE);
    NUIWndUtils::PerformRescale(this, true, true, true);
    return TRUE;
}

void CUIDlgHPSelWizard::OnSelChange() {
    UpdateData(TRUE);
    // With no line selected the index is -1 and the description stays as it was.
    if (m_selection >= 0 && m_selection < m_descriptions.GetSize()) m_description = m_descriptions[m_selection];
    UpdateData(FALSE);
}

void CUIDlgHPSelWizard::OnOK() {
    UpdateData(TRUE);
    m_wizardsKey->SetTagInt(L"LastUsed", m_selection, false);
    CUIDialogEx::OnOK();
}
