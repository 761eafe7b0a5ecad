/*
 * Edits the global reporting settings, read from the sheet's settings manager on construction and
 * written back in ApplySettings. The local storage choice goes a second way as well: each click
 * passes it to the sheet at once, where the profiles page asks for it when it starts a wizard.
 */
#include "reports/config/pagegeneral.h"

#include "reports/config/reportscfgsheet.h"

CReportsCfgPropPageGeneral::CReportsCfgPropPageGeneral(CReportsCfgPropSheet* sheet)
    : CReportsCfgPage(kTemplate), m_sheet(sheet) {
    const CSettingMgr* settings = sheet->GetSettings();
    m_tabIdentification = settings->GetTabIdentification();
    m_inViewing = settings->GetReportingInViewing();
    m_inSelector = settings->GetReportingInSelector();
    m_local = settings->GetReportingLocal() ? 1 : 0;
}

void CReportsCfgPropPageGeneral::DoDataExchange(CDataExchange* dx) {
    CReportsCfgPage::DoDataExchange(dx);
    DDX_Text(dx, kTabIdentification, m_tabIdentification);
    DDX_CBIndex(dx, kInViewing, m_inViewing);
    DDX_CBIndex(dx, kInSelector, m_inSelector);
    DDX_Check(dx, kLocal, m_local);
}

BOOL CReportsCfgPropPageGeneral::OnInitDialog() {
    for (int id : {1109, 1110, 1111}) Bind<CStatic>(id);
    Bind<CEdit>(kTabIdentification, 0, 0, 100, 0);
    Bind<CButton>(kLocal, 0, 0, 100, 0);
    // Index 0 stands for disabled and 1 for enabled, and the index itself is the stored setting.
    Fill(Bind<CComboBox>(kInViewing, 0, 0, 100, 0), {L"Disabled", L"Enabled"});
    Fill(Bind<CComboBox>(kInSelector, 0, 0, 100, 0), {L"Disabled", L"Enabled"});
    return FinishInit();
}

void CReportsCfgPropPageGeneral::OnLocalStorageClicked() {
    // The transfer must come first, since a click changes the button but not m_local.
    UpdateData(TRUE);
    m_sheet->SetLocalStorage(m_local != 0);
}

void CReportsCfgPropPageGeneral::OnOK() {
    // Takes the controls' data before the base handles OK.
    UpdateData(TRUE);
    CReportsCfgPage::OnOK();
}

bool CReportsCfgPropPageGeneral::ApplySettings() {
    CSettingMgr* settings = m_sheet->GetSettings();
    settings->SetTabIdentification(m_tabIdentification, true);
    settings->SetReportingLocal(m_local != 0, true);
    settings->SetReportingInViewing(m_inViewing, true);
    settings->SetReportingInSelector(m_inSelector, true);
    return true;
}

BEGIN_MESSAGE_MAP(CReportsCfgPropPageGeneral, CReportsCfgPage)
ON_BN_CLICKED(kLocal, OnLocalStorageClicked)
END_MESSAGE_MAP()
