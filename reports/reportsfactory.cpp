/*
 * Hands out reporters and decides whether reporting is offered to a module. A reporter placed with
 * HoldReporter goes to the next GetReporter call; otherwise a new one is made.
 * IsReportingAvailable checks the permission first, then the RIS functions if reports come through
 * that interface, and last the setting for the asking module.
 */
#include "reports/reportsfactory.h"

#include "reports/reporter.h"
#include "reports/windows/reportstore.h"

#include "basecraft/eventlog.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/risresult.h"
#include "reports/reportsmoduleinfo.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/settingmgr.h"

#include <utility>

namespace {

// Whether exactly one RIS implementation offers the function; else why
// not, logged under the ids of the function (none, several, other).
bool OfferedOnce(IRisAccess* access, ERisFunction function, const int (&ids)[3], const wchar_t* const (&texts)[3]) {
    // Null access counts as not available, so it is logged with the first id and text.
    const RISRESULT answer = access ? access->IsFunctionImplemented(function) : RIS_E_NOT_AVAILABLE;
    if (answer == RIS_S_IMPLEMENTED_ONCE) return true;
    // Picks the index shared by ids and texts: for the result query, no implementation gives 0 and
    // id 31767, several give 1 and 31768, and any other answer gives 2 and 31769.
    const int reason = answer == RIS_E_NOT_AVAILABLE ? 0 : answer == RIS_S_IMPLEMENTED_MANY ? 1 : 2;
    NGEventLog::LogIf(NGEventLog::Error, ids[reason], [&] { return NGEventLog::CMessage(texts[reason]); });
    return false;
}

IReportingWnd* NewReporter() { return new CReporter(); }

} // namespace

CReportsFactory::CReportsFactory() = default;
CReportsFactory::~CReportsFactory() = default;

CReportsFactory* CReportsFactory::Instance() {
    static const std::unique_ptr<CReportsFactory> s_instance(new CReportsFactory());
    return s_instance.get();
}

IGUnknown* CReportsFactory::QueryInterface(EQueryInterface id) { return id == QI_REPORTS_FACTORY ? this : nullptr; }

IReportingWnd* CReportsFactory::GetReporter() {
    // Ownership passes to the caller and m_held becomes null, so a held reporter is handed out
    // once and the following call makes a new one.
    if (m_held) return m_held.release();
    return NewReporter();
}

void CReportsFactory::HoldReporter(std::unique_ptr<IReportingWnd> reporter) { m_held = std::move(reporter); }

void CReportsFactory::ReleaseHeldReporter() { m_held.reset(); }

bool CReportsFactory::IsReportingAvailable(int moduleOrigin) {
    if (!CReportsModuleInfo::Instance()->HasPermission(EReportPermission::ReadReports)) return false;
    const CSettingMgr* settings = CSettingMgr::Instance();
    if (settings->UsesRisInterface()) {
        IRisAccess* access = NRRisFacade::Access();
        static const int resultIds[3] = {31767, 31768, 31769};
        static const wchar_t* const resultTexts[3] = {
            L"Reporting functionality not available, Query Results not supported",
            L"Reporting functionality not available, Query Results multiple supported",
            L"Reporting functionality not available, Query Results: Reason unknown"};
        static const int interpretationIds[3] = {31770, 31771, 31772};
        static const wchar_t* const interpretationTexts[3] = {
            L"Reporting functionality not available, Query Interpretation not supported",
            L"Reporting functionality not available, Query Interpretation multiply supported",
            L"Reporting functionality not available, Query Interpretation: Reason unknown"};
        // The result query is checked first; if it fails, the interpretation query is neither
        // asked for nor logged.
        if (!OfferedOnce(access, RIS_FUNC_RESULT, resultIds, resultTexts) ||
            !OfferedOnce(access, RIS_FUNC_INTERPRETATION, interpretationIds, interpretationTexts))
            return false;
    }
    if (moduleOrigin == kOriginViewer) return settings->GetReportingInViewing() == eViewingEnabled;
    if (moduleOrigin == kOriginSelector) return settings->GetReportingInSelector() == eSelectorEnabled;
    return false;
}
