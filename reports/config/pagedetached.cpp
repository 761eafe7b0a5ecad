/*
 * Edits a profile's report editor type, amendments, area split and three info texts, and steers
 * the wizard by the editor type. Plain text ends the wizard here, while HTML and Word lead on to a
 * page of their own. The buttons follow the combo box as it changes, but the fields are taken only
 * by a data transfer. ApplySettings then writes the fields to the profile.
 */
#include "reports/config/pagedetached.h"

#include "reports/config/pagehtml.h"
#include "reports/config/pageremote.h"
#include "reports/config/pageword.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"

CReportsCfgPropPageDetached::CReportsCfgPropPageDetached(CReportsCfgPropSheetProfile* sheet)
    : CReportsCfgWizardPage(kTemplate, sheet),
      m_controlType(m_profile->GetControlTypeDetached()),
      m_amendment(m_profile->GetAmendmentType()),
      m_split(m_profile->GetSplitAreaContents()),
      m_patientStudy(JoinLines(m_profile->GetInfoPatientStudy())),
      m_results(JoinLines(m_profile->GetInfoResults())),
      m_interpretation(JoinLines(m_profile->GetInfoInterpretation())),
      m_skipEmpty(m_profile->GetSkipEmptyInfoLines() ? 1 : 0) {}

void CReportsCfgPropPageDetached::DoDataExchange(CDataExchange* dx) {
    CReportsCfgWizardPage::DoDataExchange(dx);
    DDX_CBIndex(dx, kControlType, m_controlType);
    DDX_CBIndex(dx, kAmendment, m_amendment);
    DDX_CBIndex(dx, kSplit, m_split);
    DDX_Text(dx, kPatientStudy, m_patientStudy);
    DDX_Text(dx, kResults, m_results);
    DDX_Text(dx, kInterpretation, m_interpretation);
    // DDX_Check works on an int, so the profile's flag is held as 0 or 1 and turned back with != 0
    // on storing.
    DDX_Check(dx, kSkipEmpty, m_skipEmpty);
}

BOOL CReportsCfgPropPageDetached::OnInitDialog() {
    for (int id : {1103, 1104, 1105, 1106, 1107, 1108}) Bind<CStatic>(id);
    // Entry order must match the eDetached constants, because the index is both stored and
    // compared with them.
    Fill(Bind<CComboBox>(kControlType, 0, 0, 100, 0), {L"Plain Text", L"Container with HTML", L"Container with MS-Word"});
    Fill(Bind<CComboBox>(kAmendment, 0, 0, 100, 0), {L"Don't allow amendments", L"Amendments in multiline edit control",
                                                     L"Amendments in plain text control"});
    Bind<CButton>(1100, 0, 0, 100, 0);
    Fill(Bind<CComboBox>(kSplit, 0, 0, 100, 0),
         {L"Horizontal split, Additional info at top", L"Vertical split, Additional info at left",
          L"Horizontal split, Additional info at bottom", L"Vertical split, Additional info at right",
          L"No Additional Info"});
    for (int id : {kPatientStudy, kResults, kInterpretation}) Bind<CEdit>(id, 0, 0, 100, 0);
    Bind<CButton>(kSkipEmpty);
    return FinishInit();
}

// Takes the type as a parameter because it may come from the stored field or from a selection not
// yet transferred.
void CReportsCfgPropPageDetached::PostButtonsFor(int controlType) {
    PostWizardButtons(controlType == eDetachedPlainText ? PSWIZB_BACK | PSWIZB_FINISH : PSWIZB_BACK | PSWIZB_NEXT);
}

BOOL CReportsCfgPropPageDetached::OnSetActive() {
    PostButtonsFor(m_controlType);
    return CReportsCfgWizardPage::OnSetActive();
}

void CReportsCfgPropPageDetached::OnSelChangeControlType() {
    // Read straight from the control, as m_controlType still holds the value of the last transfer.
    // With no selection (-1) the buttons stay as they are.
    const int selected = static_cast<CComboBox*>(GetDlgItem(kControlType))->GetCurSel();
    if (selected >= 0) PostButtonsFor(selected);
}

LRESULT CReportsCfgPropPageDetached::OnWizardBack() { return CReportsCfgPropPageRemote::kTemplate; }

LRESULT CReportsCfgPropPageDetached::OnWizardNext() {
    // Brings m_controlType up to date before branching; after a switch from HTML to Word the field
    // could otherwise still name HTML. A returned template id jumps to that page, -1 stays on this
    // one.
    if (!UpdateData(TRUE)) return -1;
    if (m_controlType == eDetachedHtml) return CReportsCfgPropPageHtml::kTemplate;
    if (m_controlType == eDetachedWord) return CReportsCfgPropPageWord::kTemplate;
    return -1;
}

bool CReportsCfgPropPageDetached::ApplySettings() {
    m_profile->SetInfoPatientStudy(SplitLines(m_patientStudy), true);
    m_profile->SetInfoResults(SplitLines(m_results), true);
    m_profile->SetInfoInterpretation(SplitLines(m_interpretation), true);
    m_profile->SetSkipEmptyInfoLines(m_skipEmpty != 0, true);
    m_profile->SetAmendmentType(m_amendment, true);
    m_profile->SetControlTypeDetached(m_controlType, true);
    m_profile->SetSplitAreaContents(m_split, true);
    return true;
}

BEGIN_MESSAGE_MAP(CReportsCfgPropPageDetached, CReportsCfgWizardPage)
ON_CBN_SELCHANGE(kControlType, OnSelChangeControlType)
END_MESSAGE_MAP()
