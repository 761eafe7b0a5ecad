/*
 * Lets the user choose between an empty protocol and a wizard from a list, and keeps the answer in
 * members for the caller. m_choice follows the radio buttons through the data exchange, 0 for
 * empty and 1 for wizard, while m_wizardIndex follows the list through ShowDescription. The radio
 * handlers switch the list and its description on or off, and OnOK checks both members before it
 * lets the dialog close.
 */
#include "layoutrules/editor/manager/dlghpcreate.h"

#include "layoutrules/editor/manager/hpmgrids.h"
#include "widgetry/messageboxes.h"

BEGIN_MESSAGE_MAP(CUIDlgHPCreate, CUIDialogEx)
ON_BN_CLICKED(NHPMgrIds::kCreateEmpty, OnEmptyChosen)
ON_BN_CLICKED(NHPMgrIds::kCreateWizard, OnWizardChosen)
ON_LBN_SELCHANGE(NHPMgrIds::kWizardList, OnWizardSelected)
END_MESSAGE_MAP()

CUIDlgHPCreate::CUIDlgHPCreate(CWnd* parent, const CGKey& key, bool useWizard, int wizardIndex,
                               const RG<CString>& wizardNames, const RG<CString>& wizardDescriptions)
    : CUIDialogEx(kTemplate, parent), m_choice(useWizard ? 1 : 0), m_wizardIndex(wizardIndex) {
    m_wizardNames.Copy(wizardNames);
    m_wizardDescriptions.Copy(wizardDescriptions);
    // A stored index from a time with more wizards names none: OK then asks
    // for a choice instead of handing back an index the caller cannot use.
    if (m_wizardIndex < 0 || m_wizardIndex >= m_wizardNames.GetSize()) m_wizardIndex = -1;
    InitDialog(key, L"DialogInfo", false);
}

void CUIDlgHPCreate::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    const int statics[] = {NHPMgrIds::kCreateText, NHPMgrIds::kCreateText2, NHPMgrIds::kCreateText3};
    for (int i = 0; i < 3; ++i) DDX_Control(dx, statics[i], m_statics[i]);
    DDX_Control(dx, NHPMgrIds::kCreateEmpty, m_emptyRadio);
    DDX_Control(dx, NHPMgrIds::kCreateWizard, m_wizardRadio);
    DDX_Control(dx, NHPMgrIds::kWizardList, m_wizardList);
    DDX_Control(dx, NHPMgrIds::kWizardDescription, m_description);
    DDX_Control(dx, static_cast<int>(IDC_UI_SKIP_DIALOG), m_skip);
    const int buttons[] = {IDOK, IDCANCEL, NHPMgrIds::kHelp};
    for (int i = 0; i < 3; ++i) DDX_Control(dx, buttons[i], m_buttons[i]);
    // DDX_Radio counts the buttons of the group from this first one, so the wizard button must
    // come second in the group for m_choice to mean what UseWizard tests.
    DDX_Radio(dx, NHPMgrIds::kCreateEmpty, m_choice);
}

BOOL CUIDlgHPCreate::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    for (auto& text : m_statics) text.InitSizing(0, 0, 100, 0);
    m_emptyRadio.InitSizing(0, 0, 0, 0);
    m_wizardRadio.InitSizing(0, 0, 0, 0);
    m_wizardList.InitSizing(0, 0, 50, 100);
    m_description.InitSizing(50, 0, 100, 100);
    m_skip.InitSizing(0, 100, 0, 100);
    for (auto& button : m_buttons) button.InitSizing(100, 100, 100, 100);

    for (const CString& name : m_wizardNames) m_wizardList.AddString(name);
    EnableWizardChoice(m_choice == 1);
    // With the wizard preset, EnableWizardChoice has put the focus on the list; returning FALSE
    // keeps Windows from moving it to the default control.
    return m_choice == 0;
}

void CUIDlgHPCreate::OnEmptyChosen() {
    UpdateData(TRUE);
    EnableWizardChoice(false);
}

void CUIDlgHPCreate::OnWizardChosen() {
    UpdateData(TRUE);
    EnableWizardChoice(true);
}

void CUIDlgHPCreate::EnableWizardChoice(bool enable) {
    m_wizardList.EnableWindow(enable);
    m_description.EnableWindow(enable);
    if (!enable) return;
    m_wizardList.SetFocus();
    // SetCurSel sends no LBN_SELCHANGE, hence the direct call of ShowDescription. An index of -1
    // clears the selection, and ShowDescription then returns without touching anything.
    m_wizardList.SetCurSel(m_wizardIndex);
    ShowDescription();
}

void CUIDlgHPCreate::ShowDescription() {
    const int selected = m_wizardList.GetCurSel();
    if (selected < 0) return;
    CString text;
    m_wizardList.GetText(selected, text);
    // Looks the selected text up in m_wizardNames instead of taking the list position as the
    // index. Of equal names the first one counts.
    m_wizardIndex = -1;
    for (int i = 0; i < m_wizardNames.GetSize(); ++i)
        if (m_wizardNames[i] == text) {
            m_wizardIndex = i;
            break;
        }
    // There may be fewer descriptions than names; a wizard without one shows an empty text.
    m_description.SetWindowText(m_wizardIndex >= 0 && m_wizardIndex < m_wizardDescriptions.GetSize()
                                    ? m_wizardDescriptions[m_wizardIndex]
                                    : CString());
}

void CUIDlgHPCreate::OnOK() {
    UpdateData(TRUE);
    if (m_choice == 1 && m_wizardIndex == -1) {
        NUIWndUtils::MessageBoxW(19754u, 19755u, NHPMgrIds::kMbIconExclamation, this, false);
        return;
    }
    CUIDialogEx::OnOK();
}
