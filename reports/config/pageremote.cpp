/*
 * Chooses how remote reports are handled and sends the wizard down the matching branch. The type
 * is read from the profile on construction, updated by data exchange and stored in ApplySettings.
 */
#include "reports/config/pageremote.h"

#include "reports/config/pagebrowser.h"
#include "reports/config/pagedetached.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"

CReportsCfgPropPageRemote::CReportsCfgPropPageRemote(CReportsCfgPropSheetProfile* sheet, bool isDefault)
    : CReportsCfgWizardPage(kTemplate, sheet), m_default(isDefault), m_type(m_profile->GetRemoteType()) {}

void CReportsCfgPropPageRemote::DoDataExchange(CDataExchange* dx) {
    CReportsCfgWizardPage::DoDataExchange(dx);
    DDX_CBIndex(dx, kType, m_type);
}

BOOL CReportsCfgPropPageRemote::OnInitDialog() {
    Bind<CStatic>(1093);
    Fill(Bind<CComboBox>(kType, 0, 0, 100, 0), {L"HIS/RIS Interface", L"Browser"});
    return FinishInit();
}

BOOL CReportsCfgPropPageRemote::OnSetActive() {
    // The default profile gets no Back button here.
    PostWizardButtons(m_default ? PSWIZB_NEXT : PSWIZB_NEXT | PSWIZB_BACK);
    return CReportsCfgWizardPage::OnSetActive();
}

LRESULT CReportsCfgPropPageRemote::OnWizardNext() {
    // The branch depends on the current selection, so it is transferred first; a failure returns
    // -1 and the page stays. Any type other than HIS/RIS leads to the browser page.
    if (!UpdateData(TRUE)) return -1;
    return m_type == eRemoteHisRis ? CReportsCfgPropPageDetached::kTemplate : CReportsCfgPropPageBrowser::kTemplate;
}

bool CReportsCfgPropPageRemote::ApplySettings() {
    m_profile->SetRemoteType(m_type, true);
    return true;
}
