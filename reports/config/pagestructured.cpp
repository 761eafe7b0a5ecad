/*
 * Edits how a locally stored structured report is written and shown, and steers the wizard from
 * there. The constructor loads the values from the profile, DoDataExchange moves them between
 * members and controls, and ApplySettings writes the members back. The chosen control type decides
 * both the wizard buttons and the page that Next opens, so a new type needs a combo entry, a
 * button rule and a case in OnWizardNext.
 */
#include "reports/config/pagestructured.h"

#include "reports/config/pagehtml.h"
#include "reports/config/pageprofilename.h"
#include "reports/config/pageword.h"
#include "reports/config/pagexml.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"

CReportsCfgPropPageStructured::CReportsCfgPropPageStructured(CReportsCfgPropSheetProfile* sheet, bool isDefault)
    : CReportsCfgWizardPage(kTemplate, sheet),
      m_default(isDefault),
      m_controlType(m_profile->GetControlTypeStructured()),
      m_saveOld(m_profile->GetSaveOldVersions() ? 1 : 0),
      m_split(m_profile->GetSplitAreaContents()),
      m_htmlFile(m_profile->GetInfoHtmlFile()),
      m_reportId(m_profile->GetInfoReportID()) {}

void CReportsCfgPropPageStructured::DoDataExchange(CDataExchange* dx) {
    CReportsCfgWizardPage::DoDataExchange(dx);
    // The combo index itself is the control type, with no mapping in between.
    DDX_CBIndex(dx, kControlType, m_controlType);
    DDX_Check(dx, kSaveOld, m_saveOld);
    DDX_CBIndex(dx, kSplit, m_split);
    DDX_Text(dx, kHtmlFile, m_htmlFile);
    DDX_Text(dx, kReportId, m_reportId);
}

BOOL CReportsCfgPropPageStructured::OnInitDialog() {
    for (int id : {1140, 1143, 1138, 1134, 1136}) Bind<CStatic>(id);
    // The order of these texts has to match the eStructured values, since the selected index is
    // compared with them and stored in the profile.
    Fill(Bind<CComboBox>(kControlType, 0, 0, 100, 0),
         {L"Plain Text", L"Container with HTML", L"Container with MS-Word", L"Container with XML"});
    Bind<CButton>(kSaveOld);
    Bind<CButton>(1100, 0, 0, 100, 0);
    Fill(Bind<CComboBox>(kSplit, 0, 0, 100, 0),
         {L"Horizontal split, Additional info at top", L"Vertical split, Additional info at left",
          L"Horizontal split, Additional info at bottom", L"Vertical split, Additional info at right",
          L"No Additional Info"});
    Bind<CEdit>(kHtmlFile);
    Bind<CButton>(kBrowse);
    Bind<CEdit>(kReportId);
    return FinishInit();
}

void CReportsCfgPropPageStructured::PostButtonsFor(int controlType) {
    // Plain text has no page of its own, so the wizard ends here. For the default profile with
    // plain text, Finish is the one button left.
    LPARAM buttons = controlType == eStructuredPlainText ? PSWIZB_FINISH : PSWIZB_NEXT;
    if (!m_default) buttons |= PSWIZB_BACK;
    PostWizardButtons(buttons);
}

BOOL CReportsCfgPropPageStructured::OnSetActive() {
    PostButtonsFor(m_controlType);
    return CReportsCfgWizardPage::OnSetActive();
}

void CReportsCfgPropPageStructured::OnSelChangeControlType() {
    // Asks the combo box directly, because m_controlType keeps its old value until the next
    // UpdateData.
    const int selected = static_cast<CComboBox*>(GetDlgItem(kControlType))->GetCurSel();
    if (selected >= 0) PostButtonsFor(selected);
}

LRESULT CReportsCfgPropPageStructured::OnWizardBack() {
    // The default profile has no name page to go back to; -1 keeps the wizard where it is.
    return m_default ? -1 : static_cast<LRESULT>(CReportsCfgPropPageProfileName::kTemplate);
}

LRESULT CReportsCfgPropPageStructured::OnWizardNext() {
    // Brings the selection into m_controlType before the switch uses it. It also lets OnSetActive
    // post the right buttons when the user comes back.
    if (!UpdateData(TRUE)) return -1;
    switch (m_controlType) {
    case eStructuredHtml: return CReportsCfgPropPageHtml::kTemplate;
    case eStructuredWord: return CReportsCfgPropPageWord::kTemplate;
    case eStructuredXml: return CReportsCfgPropPageXml::kTemplate;
    // Plain text ends up here and the wizard stays on this page.
    default: return -1;
    }
}

void CReportsCfgPropPageStructured::OnBrowseInfoHtmlFile() {
    BrowseFile(&m_htmlFile, L"Select HTML File for readonly display of structured reports");
}

bool CReportsCfgPropPageStructured::ApplySettings() {
    m_profile->SetControlTypeStructured(m_controlType, true);
    m_profile->SetSplitAreaContents(m_split, true);
    m_profile->SetInfoReportID(m_reportId, true);
    m_profile->SetInfoHtmlFile(m_htmlFile, true);
    // The check box works with an int, the profile with a bool.
    m_profile->SetSaveOldVersions(m_saveOld != 0, true);
    return true;
}

BEGIN_MESSAGE_MAP(CReportsCfgPropPageStructured, CReportsCfgWizardPage)
ON_CBN_SELCHANGE(kControlType, OnSelChangeControlType)
ON_BN_CLICKED(kBrowse, OnBrowseInfoHtmlFile)
END_MESSAGE_MAP()
