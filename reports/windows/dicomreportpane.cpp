/*
 * Decides whether a report pane may edit and which database client it works with. The constructor
 * settles the read-only flag from the write permission and from whether reports can be stored at
 * all; attaching a study can afterwards only tighten it. Showing, editing and saving the report
 * are left to the derived panes.
 */
#include "reports/windows/dicomreportpane.h"

#include "common/services/lvlistfacade.h"
#include "modelcore/study.h"
#include "modelcore/studystate.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/risresult.h"
#include "reports/reportsmoduleinfo.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/settings/settingmgr.h"
#include "svcbridge/database/localclient.h"

#include <utility>

namespace {

// Reports may be written where they can be stored: in the local database,
// through a browser page, or by the one RIS implementation that stores results.
bool ReportsCanBeStored(const CReportSettingProfile* profile) {
    if (CSettingMgr::Instance()->GetReportingLocal()) return true;
    if (profile && profile->GetRemoteType() != eRemoteHisRis) return true;
    IRisAccess* access = NRRisFacade::Access();
    // Exactly one storing implementation is required; any other answer, like having no RIS access,
    // leaves the pane read-only. A null profile also ends up at this test unless reporting is
    // local.
    return access && access->IsFunctionImplemented(RIS_FUNC_RESULT_STORE) == RIS_S_IMPLEMENTED_ONCE;
}

} // namespace

CDicomReportPane::CDicomReportPane(CReportSettingProfile* profile, bool worklistContext, int moduleOrigin)
    : m_worklistContext(worklistContext), m_moduleOrigin(moduleOrigin), m_profile(profile) {
    m_readOnly = !(CReportsModuleInfo::Instance()->HasPermission(EReportPermission::WriteReports) &&
                   ReportsCanBeStored(profile));
}

CDicomReportPane::~CDicomReportPane() = default;

void CDicomReportPane::AttachStudy(CDStudy* study, ref_ptr<CSDB_Local_Client> client) {
    m_study = study;
    m_client = std::move(client);
    if (m_study) m_study->RestoreReportText();
    // The provider writes straight into the flag, so it is asked only while the pane is still
    // editable; otherwise it could make a pane without permission writable. Once true, the flag
    // stays true for studies attached later.
    if (!m_readOnly && m_study) {
        const CDStudyStateProvider provider(m_study, m_moduleOrigin);
        provider.GetStudyAuthorized(&m_readOnly);
    }
}

ref_ptr<CSDB_Local_Client> CDicomReportPane::GetLocalDBClient() const {
    return m_client ? m_client : CLVListFacade::LocalDBClient();
}

bool CDicomReportPane::AmendmentsAllowed() const { return m_profile && m_profile->GetAmendmentType() != eAmendNone; }
