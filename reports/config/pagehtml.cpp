/*
 * Edits the HTML settings of a profile: script file, language and script calls. The page serves
 * both local and remote profiles, so the flag given at construction decides where Back leads.
 * Values are copied from the profile on construction, changed through data exchange and written
 * back only in ApplySettings.
 */
#include "reports/config/pagehtml.h"

#include "reports/config/pagedetached.h"
#include "reports/config/pagestructured.h"
#include "reports/settings/reportsettingprofile.h"

CReportsCfgPropPageHtml::CReportsCfgPropPageHtml(CReportsCfgPropSheetProfile* sheet, bool local)
    : CReportsCfgWizardPage(kTemplate, sheet),
      m_local(local),
      m_scriptFile(m_profile->GetHtmlScriptFile()),
      m_language(m_profile->GetHtmlScriptLanguage()),
      m_setText(m_profile->GetHtmlSetTextScript()),
      m_getText(m_profile->GetHtmlGetTextScript()),
      m_setTags(JoinLines(m_profile->GetHtmlSetTagsScript())),
      m_setReadOnly(m_profile->GetHtmlSetReadOnlyScript()),
      m_isReady(m_profile->GetHtmlIsReadyScript()) {}

void CReportsCfgPropPageHtml::DoDataExchange(CDataExchange* dx) {
    CReportsCfgWizardPage::DoDataExchange(dx);
    DDX_Text(dx, kScriptFile, m_scriptFile);
    DDX_CBIndex(dx, kLanguage, m_language);
    DDX_Text(dx, kSetText, m_setText);
    DDX_Text(dx, kGetText, m_getText);
    // Held as one text with CR LF between the list's items; ApplySettings splits it again, so two
    // lines become two items.
    DDX_Text(dx, kSetTags, m_setTags);
    DDX_Text(dx, kSetReadOnly, m_setReadOnly);
    DDX_Text(dx, kIsReady, m_isReady);
}

BOOL CReportsCfgPropPageHtml::OnInitDialog() {
    for (int id : {1112, 1095, 1113, 1114, 1115, 1116, 1117}) Bind<CStatic>(id);
    for (int id : {kScriptFile, kSetText, kGetText, kSetTags, kSetReadOnly, kIsReady}) Bind<CEdit>(id, 0, 0, 100, 0);
    // Left and right both at 100 percent move the button with the right edge at constant width,
    // whereas the edits, at 0 and 100, stretch.
    Bind<CButton>(kBrowse, 100, 0, 100, 0);
    Fill(Bind<CComboBox>(kLanguage, 0, 0, 100, 0), {L"VBScript", L"JScript"});
    return FinishInit();
}

BOOL CReportsCfgPropPageHtml::OnSetActive() {
    PostWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return CReportsCfgWizardPage::OnSetActive();
}

LRESULT CReportsCfgPropPageHtml::OnWizardBack() {
    // Local profiles go back to the structured page, others to the detached page, whose HTML
    // choice leads here.
    return m_local ? CReportsCfgPropPageStructured::kTemplate : CReportsCfgPropPageDetached::kTemplate;
}

// BrowseFile transfers all the page's fields, so text typed elsewhere on the page survives the
// dialog.
void CReportsCfgPropPageHtml::OnBrowseScriptFile() { BrowseFile(&m_scriptFile, L"Select Script File"); }

bool CReportsCfgPropPageHtml::ApplySettings() {
    m_profile->SetHtmlGetTextScript(m_getText, true);
    m_profile->SetHtmlIsReadyScript(m_isReady, true);
    m_profile->SetHtmlScriptFile(m_scriptFile, true);
    m_profile->SetHtmlSetReadOnlyScript(m_setReadOnly, true);
    m_profile->SetHtmlSetTagsScript(SplitLines(m_setTags), true);
    m_profile->SetHtmlSetTextScript(m_setText, true);
    m_profile->SetHtmlScriptLanguage(m_language, true);
    return true;
}

BEGIN_MESSAGE_MAP(CReportsCfgPropPageHtml, CReportsCfgWizardPage)
ON_BN_CLICKED(kBrowse, OnBrowseScriptFile)
END_MESSAGE_MAP()
