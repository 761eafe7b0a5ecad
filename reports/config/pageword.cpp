/*
 * Edits the word-processor settings of a profile as the last step of the wizard. The constructor
 * copies them from the profile, DoDataExchange moves them to and from the controls, and
 * ApplySettings writes them back. The two field lists are string lists in the profile but one
 * multi-line text on the page.
 */
#include "reports/config/pageword.h"

#include "reports/config/pagedetached.h"
#include "reports/config/pagestructured.h"
#include "reports/settings/reportsettingprofile.h"

CReportsCfgPropPageWord::CReportsCfgPropPageWord(CReportsCfgPropSheetProfile* sheet, bool local)
    : CReportsCfgWizardPage(kTemplate, sheet),
      m_local(local),
      m_templateFile(m_profile->GetWordTemplateFile()),
      m_reportFields(JoinLines(m_profile->GetWordReportFieldNames())),
      m_readOnlyFields(JoinLines(m_profile->GetWordReadOnlyFields())),
      m_startup(m_profile->GetWordStartupScript()),
      m_finish(m_profile->GetWordFinishScript()) {}

void CReportsCfgPropPageWord::DoDataExchange(CDataExchange* dx) {
    CReportsCfgWizardPage::DoDataExchange(dx);
    DDX_Text(dx, kTemplateFile, m_templateFile);
    DDX_Text(dx, kReportFields, m_reportFields);
    DDX_Text(dx, kReadOnlyFields, m_readOnlyFields);
    DDX_Text(dx, kStartup, m_startup);
    DDX_Text(dx, kFinish, m_finish);
}

BOOL CReportsCfgPropPageWord::OnInitDialog() {
    for (int id : {1119, 1120, 1121, 1122, 1123}) Bind<CStatic>(id);
    // The edits stretch with the page's width, while the browse button below moves along with the
    // right edge.
    for (int id : {kTemplateFile, kReportFields, kReadOnlyFields, kStartup, kFinish}) Bind<CEdit>(id, 0, 0, 100, 0);
    Bind<CButton>(kBrowse, 100, 0, 100, 0);
    return FinishInit();
}

BOOL CReportsCfgPropPageWord::OnSetActive() {
    // No page follows this one, so Finish takes the place of Next.
    PostWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return CReportsCfgWizardPage::OnSetActive();
}

LRESULT CReportsCfgPropPageWord::OnWizardBack() {
    // Two wizard paths lead here, and m_local picks the page the user came from, which must be one
    // the sheet has added.
    return m_local ? CReportsCfgPropPageStructured::kTemplate : CReportsCfgPropPageDetached::kTemplate;
}

void CReportsCfgPropPageWord::OnBrowseTemplateFile() { BrowseFile(&m_templateFile, L"Select Script File"); }

bool CReportsCfgPropPageWord::ApplySettings() {
    m_profile->SetWordFinishScript(m_finish, true);
    // Undoes the JoinLines of the constructor, so each line of the edit becomes a list entry
    // again.
    m_profile->SetWordReadOnlyFields(SplitLines(m_readOnlyFields), true);
    m_profile->SetWordReportFieldNames(SplitLines(m_reportFields), true);
    m_profile->SetWordStartupScript(m_startup, true);
    m_profile->SetWordTemplateFile(m_templateFile, true);
    return true;
}

BEGIN_MESSAGE_MAP(CReportsCfgPropPageWord, CReportsCfgWizardPage)
ON_BN_CLICKED(kBrowse, OnBrowseTemplateFile)
END_MESSAGE_MAP()
