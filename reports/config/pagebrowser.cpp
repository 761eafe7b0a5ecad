/*
 * Edits a profile's browser settings on a closing wizard page. The constructor copies the values
 * out of the profile, DoDataExchange moves them between fields and controls, and ApplySettings
 * writes them back, so this page leaves the profile untouched until that call. Two list settings,
 * the URL and the tag script, travel as multi-line text in between.
 */
#include "reports/config/pagebrowser.h"

#include "reports/config/pageremote.h"
#include "reports/settings/reportsettingprofile.h"

// The base is built before the members, so m_profile can already be read in their initializers.
CReportsCfgPropPageBrowser::CReportsCfgPropPageBrowser(CReportsCfgPropSheetProfile* sheet)
    : CReportsCfgWizardPage(kTemplate, sheet),
      m_url(JoinLines(m_profile->GetBrowserURL())),
      m_language(m_profile->GetBrowserScriptLanguage()),
      m_save(m_profile->GetBrowserSaveScript()),
      m_setTags(JoinLines(m_profile->GetBrowserSetTagsScript())),
      m_setReadOnly(m_profile->GetBrowserSetReadOnlyScript()),
      m_isReady(m_profile->GetBrowserIsReadyScript()),
      m_hasChanged(m_profile->GetBrowserHasChangedScript()) {}

void CReportsCfgPropPageBrowser::DoDataExchange(CDataExchange* dx) {
    CReportsCfgWizardPage::DoDataExchange(dx);
    DDX_Text(dx, kUrl, m_url);
    DDX_CBIndex(dx, kLanguage, m_language);
    DDX_Text(dx, kSave, m_save);
    DDX_Text(dx, kSetTags, m_setTags);
    DDX_Text(dx, kSetReadOnly, m_setReadOnly);
    DDX_Text(dx, kIsReady, m_isReady);
    DDX_Text(dx, kHasChanged, m_hasChanged);
}

BOOL CReportsCfgPropPageBrowser::OnInitDialog() {
    for (int id : {1094, 1095, 1096, 1097, 1098, 1099, 1100}) Bind<CStatic>(id);
    for (int id : {kUrl, kSave, kSetTags, kSetReadOnly, kIsReady, kHasChanged}) Bind<CEdit>(id, 0, 0, 100, 0);
    // The index is the stored language: 0 for VBScript, 1 for JScript. The list is filled before
    // FinishInit, whose transfer selects the entry.
    Fill(Bind<CComboBox>(kLanguage, 0, 0, 100, 0), {L"VBScript", L"JScript"});
    return FinishInit();
}

BOOL CReportsCfgPropPageBrowser::OnSetActive() {
    // The browser branch ends here, so Finish takes the place of Next.
    PostWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return CReportsCfgWizardPage::OnSetActive();
}

// Past the HIS/RIS page that stands before it in the sheet.
LRESULT CReportsCfgPropPageBrowser::OnWizardBack() { return CReportsCfgPropPageRemote::kTemplate; }

bool CReportsCfgPropPageBrowser::ApplySettings() {
    m_profile->SetBrowserSaveScript(m_save, true);
    m_profile->SetBrowserIsReadyScript(m_isReady, true);
    m_profile->SetBrowserSetTagsScript(SplitLines(m_setTags), true);
    m_profile->SetBrowserURL(SplitLines(m_url), true);
    m_profile->SetBrowserSetReadOnlyScript(m_setReadOnly, true);
    m_profile->SetBrowserScriptLanguage(m_language, true);
    m_profile->SetBrowserHasChangedScript(m_hasChanged, true);
    return true;
}
