/*
 * Hosts a report pane and an optional information pane beside it, and passes the dialog's calls on
 * to them. The reporting setting picks a matching pair of panes once, in the constructor:
 * structured for local reporting, detached for RIS reports. The study is held by the report pane,
 * so SetStudy has to come before the calls that read it. For RIS reports SetStudy also queues a
 * fetch; LoadReport shows a first view, and OnNotify loads the pane again when the results arrive.
 */
#include "reports/windows/dicomreportdlg.h"

#include "reports/reportsres.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/settings/settingmgr.h"
#include "reports/windows/detachedinfopane.h"
#include "reports/windows/detachedreportpane.h"
#include "reports/windows/structuredinfopane.h"
#include "reports/windows/structuredreportpane.h"

#include "modelcore/interpretation.h"
#include "modelcore/patient.h"
#include "modelcore/results.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/risitems.h"
#include "orderlink/risresult.h"
#include "svcbridge/database/localclient.h"
#include "tagwidgets/taghandler.h"
#include "widgetry/splitterex.h"
#include "widgetry/wndutils.h"

#include "platform/ui/dc.h"

// Both panes are created as objects here but get their windows later. The information pane may
// never get one, so its handle is tested before use.
CDicomReportDlg::CDicomReportDlg(CReportSettingProfile* profile, bool worklistContext, ref_ptr<CReportFetcher> fetcher,
                                 int moduleOrigin)
    : CStudyReportDlg(profile),
      m_local(CSettingMgr::Instance()->GetReportingLocal()),
      m_fetcher(std::move(fetcher)) {
    if (m_local) {
        m_infoPane = std::make_unique<CStructuredInfoPane>(profile);
        m_reportPane = std::make_unique<CStructuredReportPane>(profile, worklistContext, moduleOrigin);
    } else {
        m_infoPane = std::make_unique<CDetachedInfoPane>(profile);
        m_reportPane = std::make_unique<CDetachedReportPane>(profile, worklistContext, moduleOrigin);
    }
}

CDicomReportDlg::~CDicomReportDlg() {
    // Detached first, so that no fetch event reaches a dialog that is being taken apart.
    if (m_observing) CMsgReportFetchedEvent::DetachObserver(this);
    // The panes' windows go before the windows they live in.
    if (m_reportPane && m_reportPane->GetSafeHwnd()) m_reportPane->DestroyWindow();
    if (m_infoPane && m_infoPane->GetSafeHwnd()) m_infoPane->DestroyWindow();
    if (m_scroller.GetSafeHwnd()) m_scroller.DestroyWindow();
    if (m_splitter && m_splitter->GetSafeHwnd()) m_splitter->DestroyWindow();
}

bool CDicomReportDlg::Create(CWnd* parent) {
    if (!CStudyReportDlg::Create(parent)) return false;
    // Observes only once the window exists. The mark keeps a repeated Create from attaching twice
    // and tells the destructor whether to detach.
    if (!m_observing) {
        CMsgReportFetchedEvent::AttachObserver(this);
        m_observing = true;
    }
    return true;
}

UINT CDicomReportDlg::GetTemplateID() const { return NReportsRes::kTemplateDicomReport; }

BOOL CDicomReportDlg::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    InitSizing(0, 0, 100, 100);
    m_frame.SubclassDlgItem(NReportsRes::kCtrlPanePlaceholder, this);
    // The placeholder control just marks the area in the template; its rectangle is handed to the
    // splitter or the scroller.
    const CRect rect = CUIWndMove::RemoveControl(&m_frame);
    const int split = m_profile ? m_profile->GetSplitAreaContents() : eSplitNoInfo;
    const bool mostRecent = m_profile && m_profile->GetDisplayMostRecentAtAdditionals();
    const CDStudy* study = GetStudy();
    // Showing the most recent report forces a splitter. Otherwise an information area must be
    // configured and, for local reporting, there must be more than one structured report: with one
    // report the scroller fills the area alone, with two the splitter is made.
    if (mostRecent || (split != eSplitNoInfo && (!m_local || (study && study->GetStructuredReportCount() > 1)))) {
        CreateSplitter(rect);
    } else {
        m_scroller.Create(WS_CHILD | WS_VISIBLE, rect, this);
        m_scroller.InitSizing(0, 0, 100, 100);
    }
    // m_scroller has a window on both paths above, so the report pane has the same parent with and
    // without a splitter.
    if (m_reportPane->Create(&m_scroller)) m_reportPane->ShowWindow(SW_SHOW);
    m_scroller.SetChild(m_reportPane.get(), false);
    return TRUE;
}

// Runs at start-up and again from SelectReport, when an information pane is needed later on.
void CDicomReportDlg::CreateSplitter(const CRect& rect) {
    const int split = m_profile ? m_profile->GetSplitAreaContents() : eSplitNoInfo;
    m_splitter = std::make_unique<CUISplitterEx>();
    const bool stacked = split == eSplitInfoTop || split == eSplitInfoBottom;
    m_splitter->Create(WS_CHILD | WS_VISIBLE, rect, this, stacked, 50, CUISplitterEx::SIZE_PROPORTIONAL);
    m_splitter->InitSizing(0, 0, 100, 100);
    // A scroller that already exists is moved under the splitter instead of being created again,
    // so the report pane inside it keeps its window and its text.
    if (m_scroller.GetSafeHwnd())
        m_scroller.SetParent(m_splitter.get());
    else
        m_scroller.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), m_splitter.get());
    if (m_infoPane->GetSafeHwnd())
        m_infoPane->SetParent(m_splitter.get());
    else if (m_infoPane->Create(m_splitter.get()))
        m_infoPane->ShowWindow(SW_SHOW);
    // The first child takes the top or left place. With eSplitNoInfo, possible when the most
    // recent report forces the splitter, the information pane comes first and the two lie side by
    // side.
    if (split == eSplitInfoBottom || split == eSplitInfoRight)
        m_splitter->SetChildren(&m_scroller, m_infoPane.get(), false);
    else
        m_splitter->SetChildren(m_infoPane.get(), &m_scroller, false);
}

bool CDicomReportDlg::SetStudy(CDStudy* study, const NDcm::CSet& set, CSDB_Local_Client* client) {
    // Without a study the dialog makes an empty one, owned by m_patient, so that the panes still
    // have a study to work on.
    if (!study) {
        m_patient = std::make_unique<CDPatient>();
        m_patient->AddStudy(std::make_unique<CDStudy>());
        study = m_patient->GetStudy(0);
    }
    m_reportPane->AttachStudy(study, ref_ptr<CSDB_Local_Client>(client));
    // The dialog keeps its own copy because the fetcher and the panes get its address. It has to
    // be filled before the fetch is queued.
    m_set.Copy(set);
    // The index returned here is what OnNotify uses to recognise its own results.
    if (!m_local && m_fetcher) m_fetchIndex = m_fetcher->AddStudy(study, &m_set);
    NVevavAzo::CTagHandler handler(true);
    handler.AddSet(m_set);
    if (const CDDicomIOD* first = study->GetFirstIOD()) handler.AddIOD(first);
    m_title = handler.Format(CSettingMgr::Instance()->GetTabIdentification());
    return true;
}

const CDStudy* CDicomReportDlg::GetStudy() const { return m_reportPane->GetStudy(); }
CDStudy* CDicomReportDlg::GetStudy() { return m_reportPane->GetStudy(); }

// Gives out a bare pointer that holds no reference for the caller.
CSDB_Local_Client* CDicomReportDlg::GetLocalClient() { return m_reportPane->GetLocalDBClient().get(); }

// First display, kind 1. For RIS reports it may come before the fetch has finished; OnNotify then
// loads the pane again.
bool CDicomReportDlg::LoadReport() {
    if (m_infoPane->GetSafeHwnd()) m_infoPane->SetStudy(GetStudy(), &m_set);
    return m_reportPane->LoadReport(1, &m_set);
}

bool CDicomReportDlg::SaveReport() { return m_reportPane->SaveReport(); }
bool CDicomReportDlg::SaveToDatabase() { return m_reportPane->SaveToDatabase(); }

// Applies only to remote reporting through the HIS/RIS. Without a RIS access, or with any answer
// other than RIS_S_IMPLEMENTED_ONCE, a report cannot be stored.
bool CDicomReportDlg::CannotStore() const {
    if (m_local || !m_profile || m_profile->GetRemoteType() != eRemoteHisRis) return false;
    IRisAccess* access = NRRisFacade::Access();
    return !(access && access->IsFunctionImplemented(RIS_FUNC_RESULT_STORE) == RIS_S_IMPLEMENTED_ONCE);
}

// Where nothing can be stored, the fixed 3 hides the pane's own status and the dialog counts as
// ready, so edits do not hold the user back. SelectReport treats 3 like 0.
int CDicomReportDlg::GetEditStatus() { return CannotStore() ? 3 : m_reportPane->GetEditStatus(); }
bool CDicomReportDlg::IsReadyToLeave() { return CannotStore() || m_reportPane->IsReadyToLeave(); }

bool CDicomReportDlg::Print(CDC* printer, const CString& printerName) {
    return m_reportPane->Print(m_title, printer, printerName);
}

bool CDicomReportDlg::WasPrintCancelled() const { return m_reportPane && m_reportPane->WasPrintCancelled(); }

bool CDicomReportDlg::SelectReport(const CDDicomIOD* report) {
    CDStructuredReport* current = m_reportPane->GetStructuredReport();
    const int status = m_reportPane->GetEditStatus();
    // The report pane may change its content only if it is ready and its status is 0 or 3.
    const bool free = m_reportPane->IsReadyToLeave() && (status == 0 || status == 3);
    if (!current || current != report) {
        // Makes room for the information pane the first time it is needed: when a report is
        // already shown or the report pane is not free. Its study is set before SelectReport is
        // called on it.
        if (!m_infoPane->GetSafeHwnd() && (current || !free)) {
            CreateSplitter(NUIWndUtils::GetCoords(&m_scroller));
            m_infoPane->SetStudy(GetStudy(), &m_set);
        }
        // The report pane stays as it is when it shows the main report, is not free, or the
        // profile puts the most recent report in the additional area. The selected report then
        // opens in the information pane.
        const bool mainShown = current && CDStructuredReport::FindMainOstrelReport(GetStudy()) == current;
        if (mainShown || !free || (m_profile && m_profile->GetDisplayMostRecentAtAdditionals()))
            return m_infoPane->SelectReport(report);
        // The report pane is about to be loaded again, so its present report moves to the
        // information pane.
        if (current) m_infoPane->SelectReport(current);
    }
    m_reportPane->AttachStudy(GetStudy(), ref_ptr<CSDB_Local_Client>());
    return m_reportPane->LoadReport(0, nullptr);
}

void CDicomReportDlg::OnNotify(const CMsgReportFetchedEvent& message) {
    // Every observing dialog gets the event. Both the index and the fetcher must match, as two
    // fetchers could hand out the same index.
    if (message.GetIndex() != m_fetchIndex || message.GetFetcher() != m_fetcher.get()) return;
    // The results go into the study before the panes read it below.
    const bool ok = TakeFetchedResults();
    const int split = m_profile ? m_profile->GetSplitAreaContents() : eSplitNoInfo;
    if (split != eSplitNoInfo && m_infoPane->GetSafeHwnd()) m_infoPane->SetStudy(GetStudy(), &m_set);
    m_reportPane->LoadReport(ok ? 0 : 2, &m_set);
}

// Copies the fetched RIS objects into the study's own results and interpretations, leaving out
// null entries. A fetch that brought no results still returns true, and the report pane then opens
// an empty new report; false leads to the message that the results could not be fetched.
bool CDicomReportDlg::TakeFetchedResults() {
    ref_ptr<IRisStudy> fetched;
    ref_ptr<IRisSafeResult> safe;
    CDStudy* study = GetStudy();
    if (!m_fetcher || !study || !m_fetcher->GetFetched(m_fetchIndex, &fetched, &safe) || !fetched) return false;
    for (int i = 0; i < fetched->ResultGetSize(); ++i) {
        ref_ptr<IRisResult> result = fetched->ResultGetAt(i);
        if (!result) continue;
        auto results = std::make_unique<CDResults>();
        // std::as_const selects the const GetDcmSet, as the fetched result is only read.
        results->SetDcmSet(std::as_const(*result).GetDcmSet());
        for (int j = 0; j < result->InterpretationGetSize(); ++j) {
            ref_ptr<IRisInterpretation> interpretation = result->InterpretationGetAt(j);
            if (!interpretation) continue;
            auto added = new CDInterpretation();
            added->SetDcmSet(std::as_const(*interpretation).GetDcmSet());
            results->AddInterpretation(added);
        }
        study->AddResults(std::move(results));
    }
    return true;
}

void CDicomReportDlg::OnPaint() {
    // Nothing is drawn with it, but constructing it validates the update region; otherwise Windows
    // would keep sending WM_PAINT.
    CPaintDC dc(this);
    // Not erased: the panes paint their whole area.
    const UINT flags = RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INVALIDATE;
    const int split = m_profile ? m_profile->GetSplitAreaContents() : eSplitNoInfo;
    if (split == eSplitNoInfo) {
        if (m_scroller.GetSafeHwnd()) m_scroller.RedrawWindow(nullptr, nullptr, flags);
    } else if (m_splitter && m_splitter->GetSafeHwnd()) {
        m_splitter->RedrawWindow(nullptr, nullptr, flags);
    }
}

BEGIN_MESSAGE_MAP(CDicomReportDlg, CStudyReportDlg)
ON_WM_PAINT()
END_MESSAGE_MAP()
