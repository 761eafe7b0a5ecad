/*
 * Edits the script page, prototype, leave script and script language that a profile uses for XML
 * reports. Values are loaded in the constructor, exchanged with the controls by DoDataExchange and
 * written back by ApplySettings. The page is reached from the structured page when the XML
 * container is chosen there.
 */
#include "reports/config/pagexml.h"

#include "reports/config/pagestructured.h"
#include "reports/settings/reportsettingprofile.h"

CReportsCfgPropPageXml::CReportsCfgPropPageXml(CReportsCfgPropSheetProfile* sheet)
    : CReportsCfgWizardPage(kTemplate, sheet),
      m_scriptFile(m_profile->GetXmlScriptFile()),
      m_prototype(m_profile->GetXmlPrototypeFile()),
      m_prepareToLeave(m_profile->GetXmlPrepareToLeaveScript()),
      m_language(m_profile->GetXmlScriptLanguage()) {}

void CReportsCfgPropPageXml::DoDataExchange(CDataExchange* dx) {
    CReportsCfgWizardPage::DoDataExchange(dx);
    DDX_Text(dx, kScriptFile, m_scriptFile);
    DDX_Text(dx, kPrototype, m_prototype);
    DDX_Text(dx, kPrepareToLeave, m_prepareToLeave);
    // The language is kept as the combo index: 0 for VBScript, 1 for JScript.
    DDX_CBIndex(dx, kLanguage, m_language);
}

BOOL CReportsCfgPropPageXml::OnInitDialog() {
    for (int id : {1124, 1125, 1126, 1132}) Bind<CStatic>(id);
    Bind<CEdit>(kScriptFile, 0, 0, 100, 0);
    Bind<CEdit>(kPrototype, 0, 0, 100, 0);
    Bind<CButton>(kBrowseScript, 100, 0, 100, 0);
    Bind<CButton>(kBrowsePrototype, 100, 0, 100, 0);
    Bind<CEdit>(kPrepareToLeave);
    // Reordering these texts would change the meaning of indexes already stored in profiles.
    Fill(Bind<CComboBox>(kLanguage), {L"VBScript", L"JScript"});
    return FinishInit();
}

BOOL CReportsCfgPropPageXml::OnSetActive() {
    // The XML path ends here, so Finish is offered instead of Next.
    PostWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return CReportsCfgWizardPage::OnSetActive();
}

// One fixed target is enough, because the sheet adds this page for local storage alone.
LRESULT CReportsCfgPropPageXml::OnWizardBack() { return CReportsCfgPropPageStructured::kTemplate; }

void CReportsCfgPropPageXml::OnBrowseScriptFile() { BrowseFile(&m_scriptFile, L"Select Script File"); }
void CReportsCfgPropPageXml::OnBrowsePrototypeFile() { BrowseFile(&m_prototype, L"Select Prototype File"); }

// Writes the members, not the controls, so the last data exchange must have taken place before.
bool CReportsCfgPropPageXml::ApplySettings() {
    m_profile->SetXmlScriptFile(m_scriptFile, true);
    m_profile->SetXmlPrototypeFile(m_prototype, true);
    m_profile->SetXmlPrepareToLeaveScript(m_prepareToLeave, true);
    m_profile->SetXmlScriptLanguage(m_language, true);
    return true;
}

BEGIN_MESSAGE_MAP(CReportsCfgPropPageXml, CReportsCfgWizardPage)
ON_BN_CLICKED(kBrowseScript, OnBrowseScriptFile)
ON_BN_CLICKED(kBrowsePrototype, OnBrowsePrototypeFile)
END_MESSAGE_MAP()
