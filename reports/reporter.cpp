/*
 * Keeps a list of report windows and fills them with report dialogs, for an embedded or a modal
 * display. Two numbers steer the calls: m_displayMode (0 none, 1 modal, 2 embedded) and
 * m_contentMode (0 nothing set, 1 a single report, 2 several reports as tabs). BeginEmbedded or
 * BeginModal comes first and prepares the RIS fetcher, then reports are set or added, and
 * EndEmbedded or DoModal starts the fetcher. A report is built from a study in memory, from a
 * patient tree loaded here and kept in m_loadedPatients, or from a DICOM set alone.
 */
#include "reports/reporter.h"

#include "reports/reportfetcher.h"
#include "reports/reportsmoduleinfo.h"
#include "reports/reportsres.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/settings/settingmgr.h"
#include "reports/windows/browserreportdlg.h"
#include "reports/windows/dicomreportdlg.h"
#include "reports/windows/printreportdlg.h"
#include "reports/windows/reportingmodal.h"
#include "reports/windows/reportmonitorwnd.h"
#include "reports/windows/reportstore.h"

#include "basecraft/eventlog.h"
#include "caseshelf/loadstrategy.h"
#include "modelcore/dicomiod.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <algorithm>

namespace {

// The newest end of the chain of living reporters; the older ones hang on it through m_previous.
CReporter* s_current = nullptr;

} // namespace

// Joins the chain at its newest end: after A and then B are made, s_current is B, B's m_previous
// is A and A's m_next is B.
CReporter::CReporter() : m_previous(s_current) {
    if (s_current) s_current->m_next = this;
    s_current = this;
}

// Reporters may go in any order. With A, B and C alive, removing B joins A to C and C stays
// current; removing C makes B current again.
CReporter::~CReporter() {
    if (m_next) m_next->m_previous = m_previous;
    if (m_previous) m_previous->m_next = m_next;
    if (s_current == this) s_current = m_previous;
    if (m_clickAttached) CMsgNotifyClick::DetachObserver(this);
    m_store = nullptr;
    m_fetcher = nullptr;
    // The windows go before the patient trees, because their reports were given studies that those
    // trees own. The member destructors alone would do it the other way round, since
    // m_loadedPatients is declared after m_windows.
    m_windows.clear();
    m_loadedPatients.clear();
}

CReporter* CReporter::Current() { return s_current; }

void CReporter::SetStore(ref_ptr<CWndStoreStudyReport> store) { m_store = std::move(store); }

std::unique_ptr<CReportMonitorWnd> CReporter::MakeWindow() { return std::make_unique<CReportMonitorWnd>(this); }

CReportMonitorWnd* CReporter::WindowAt(int index) const {
    if (m_windows.empty()) return nullptr;
    // With two windows, 0 gives the first, while 1, -1 and 5 all give the second. RemoveReport and
    // RemoveCurrentReport do not come through here and refuse such an index.
    if (index < 0 || index >= GetWindowCount()) return m_windows.back().get();
    return m_windows[static_cast<std::size_t>(index)].get();
}

// The windows themselves stay in m_windows, so their indexes remain valid. Setting m_contentMode
// is left to the caller.
void CReporter::ClearWindows() {
    for (auto& window : m_windows) window->Clear();
}

void CReporter::SwitchWindowsToTabs() {
    for (auto& window : m_windows) window->SwitchToTabs();
}

// Makes the fetcher without starting it. It has to exist before CreateReportDlg runs, which passes
// m_fetcher to the dialog. A store that is to suppress it must be set before BeginEmbedded or
// BeginModal; in that case, and without the RIS interface, m_fetcher keeps its present value.
void CReporter::NewFetcherIfRis() {
    if (m_store || !CSettingMgr::Instance()->UsesRisInterface()) return;
    m_fetcher = new CReportFetcher();
    m_fetcherStarted = false;
}

void CReporter::StartFetcher() {
    // A thread runs once: a fetcher that was started is not started again.
    if (!m_fetcher || m_fetcherStarted || !CSettingMgr::Instance()->UsesRisInterface()) return;
    // The flag takes the result of the start, so after a failed start a later call tries again.
    m_fetcherStarted = m_fetcher->CreateThreadEx(nullptr, false);
}

// Acts just for the embedded display and for a report that already has a window; in the other
// cases it quietly does nothing.
void CReporter::Rescale(CStudyReportDlg* report) {
    if (m_displayMode == 2 && report && report->GetSafeHwnd()) report->PerformRescale();
}

// Local reporting overrides the profile's remote type: with it on, a profile of type
// eRemoteBrowser still gets the DICOM dialog. With it off, the browser type gets the browser
// dialog, the HIS/RIS type the DICOM dialog, and another type null. Callers must also expect null
// when the status has no profile.
std::unique_ptr<CStudyReportDlg> CReporter::CreateReportDlg(const CString& statusID) {
    CReportSettingProfile* profile = CSettingMgr::Instance()->GetProfileForStatus(statusID);
    if (!profile) return nullptr;
    const bool local = CSettingMgr::Instance()->GetReportingLocal();
    const bool modal = m_displayMode == 1;
    if (!local && profile->GetRemoteType() == eRemoteBrowser) return std::make_unique<CBrowserReportDlg>(profile);
    if (local || profile->GetRemoteType() == eRemoteHisRis)
        return std::make_unique<CDicomReportDlg>(profile, modal, m_fetcher, modal ? 3 : 2);
    return nullptr;
}

// ---- sets and adds --------------------------------------------------------

bool CReporter::SetStudyReport(CDStudy* study, const NDcm::CSet& set, CSDB_Local_Client* client, int window) {
    // Going from several reports back to one empties every window, not just the one the new report
    // is meant for.
    if (m_contentMode == 2) ClearWindows();
    // Stays 0 when a parked report cannot be moved or the new dialog cannot be made or filled.
    m_contentMode = 0;
    // A parked report comes back; a study the store holds no report of gets one of its own.
    if (m_store && m_store->HoldsStudyReport(study)) {
        // A parked report goes to the first window; the window argument counts only for a new
        // dialog.
        if (m_windows.empty()) return false;
        CReportMonitorWnd* first = m_windows.front().get();
        if (first->GetReportCount() == 0) first->SetSingleMode();
        if (!m_store->MoveStudyReport(study, first)) return false;
        m_contentMode = 1;
        return true;
    }
    CReportMonitorWnd* target = WindowAt(window);
    std::unique_ptr<CStudyReportDlg> report = CreateReportDlg(study ? study->GetStatusID() : CString());
    // The study is set before the dialog is handed to a window, so a report that cannot be filled
    // is destroyed here and never reaches one.
    if (!report || !report->SetStudy(study, set, client)) {
        NUIWndUtils::MessageBoxW(NReportsRes::kStrReportNotSet, NReportsRes::kStrEditorCaption, NReportsRes::kBoxOk,
                                 CWndStoreStudyReport::ActiveDesktopWindow());
        return false;
    }
    m_statusText = report->GetTitle();
    m_contentMode = 1;
    // SetSingleReport takes the ownership, so the plain pointer is kept for Rescale, which runs
    // only after the window has accepted the dialog.
    CStudyReportDlg* shown = report.get();
    if (!target || !target->SetSingleReport(std::move(report))) return false;
    Rescale(shown);
    return true;
}

// Puts a report beside those already shown, where SetStudyReport would replace the content. The
// parked case uses the last window and ignores both window and position.
bool CReporter::AddStudyReport(CDStudy* study, const NDcm::CSet& set, CSDB_Local_Client* client, int window,
                               int position) {
    // Must run before the mode becomes 2. The second report turns the single one into a tab; a
    // third finds mode 2 and skips this.
    if (m_contentMode == 1) SwitchWindowsToTabs();
    m_contentMode = 2;
    // A display that was never begun counts as embedded from here on, otherwise Rescale would pass
    // over the new report.
    if (m_displayMode == 0) m_displayMode = 2;
    if (m_store && m_store->HoldsStudyReport(study)) {
        if (!m_windows.empty()) m_store->MoveStudyReport(study, m_windows.back().get());
    } else {
        std::unique_ptr<CStudyReportDlg> report = CreateReportDlg(study ? study->GetStatusID() : CString());
        if (!report) return false;
        if (!report->SetStudy(study, set, client)) {
            NUIWndUtils::MessageBoxW(NReportsRes::kStrAddLoadFailed, NReportsRes::kStrEditorCaption);
            return false;
        }
        CReportMonitorWnd* target = WindowAt(window);
        CStudyReportDlg* added = report.get();
        bool asTab = false;
        if (!target || !target->AddReport(std::move(report), position, &asTab)) {
            NUIWndUtils::MessageBoxW(NReportsRes::kStrAddFailed, NReportsRes::kStrEditorCaption);
            return false;
        }
        // ShowWindow returns whether the window was visible before, so 0 is normal for a hidden
        // one and no sign of failure. IsWindowVisible then decides. A report that became a tab is
        // not shown from here.
        if (!asTab && target->GetSafeHwnd() && added->GetSafeHwnd() && !added->ShowWindow(SW_SHOW) &&
            !added->IsWindowVisible()) {
            NUIWndUtils::MessageBoxW(NReportsRes::kStrShowFailed, NReportsRes::kStrEditorCaption);
            return false;
        }
        Rescale(added);
    }
    m_statusText = CUIMsgStr(NReportsRes::kStrSeveralReports, 0);
    return true;
}

// Looks for the study's folder first. When one is found, the patient tree is loaded from it and
// its first study goes through SetStudyReport; otherwise the dialog gets a null study and works
// from the set.
bool CReporter::SetStudyReportFromSet(const NDcm::CSet& set, CSDB_Local_Client* client, CString* error, int window) {
    CString location;
    const CGUID uid = set.GetUID(NDcm::tagStudyInstanceUID);
    if (uid.IsValid()) {
        location = set.GetString(NDcm::tagStudyFolder);
        // The database is asked only when the set names no folder. Without a valid study UID
        // neither is read, and location stays empty.
        if (location.IsEmpty() && client) client->GetFilename(uid, &location);
    }
    if (!location.IsEmpty()) {
        NCaseShelf::CLoadStrategy loader(location, false, false);
        std::unique_ptr<CDPatient> patient = loader.LoadAll();
        if (!patient || patient->GetStudyCount() == 0) {
            if (error) *error = CUIMsgStr(NReportsRes::kStrNoPatient, 0);
            return false;
        }
        if (!SetStudyReport(patient->GetStudy(0), set, client, window)) {
            if (error) *error = CUIMsgStr(NReportsRes::kStrReportNotSet, 0);
            return false;
        }
        // The report now shows a study of this tree, so the tree must outlive this call. Being in
        // this list also makes the study eligible for ReloadStudy.
        m_loadedPatients.push_back(std::move(patient));
        m_contentMode = 1;
        return true;
    }
    if (m_contentMode == 2) ClearWindows();
    m_contentMode = 0;
    // No tree means no study object to ask, so the status that picks the dialog is read from the
    // set.
    std::unique_ptr<CStudyReportDlg> report = CreateReportDlg(set.GetString(NDcm::tagStudyStatusID));
    CReportMonitorWnd* target = WindowAt(window);
    if (!report || !report->SetStudy(nullptr, set, client) || !target) {
        if (error) *error = CUIMsgStr(NReportsRes::kStrReportNotSet, 0);
        return false;
    }
    m_statusText = report->GetTitle();
    CStudyReportDlg* shown = report.get();
    if (!target->SetSingleReport(std::move(report))) {
        if (error) *error = CUIMsgStr(NReportsRes::kStrReportNotSet, 0);
        return false;
    }
    Rescale(shown);
    m_contentMode = 1;
    return true;
}

bool CReporter::AddStudyReportFromSet(const NDcm::CSet& set, CSDB_Local_Client* client, CString* error, int window,
                                      int position) {
    // Gives every failure below the same shape: the text is written only if the caller passed a
    // place for it, and the result is false.
    const auto fail = [error](UINT id) {
        if (error) *error = CUIMsgStr(id, 0);
        return false;
    };
    CString location;
    const CGUID uid = set.GetUID(NDcm::tagStudyInstanceUID);
    if (uid.IsValid()) {
        location = set.GetString(NDcm::tagStudyFolder);
        if (location.IsEmpty() && client) client->GetFilename(uid, &location);
    }
    // A single report becomes the first tab before any other joins it.
    if (m_contentMode == 1) SwitchWindowsToTabs();
    // Set before anything is loaded, so the mode is 2 even if this report then fails.
    m_contentMode = 2;
    CReportMonitorWnd* target = WindowAt(window);
    if (!location.IsEmpty()) {
        NCaseShelf::CLoadStrategy loader(location, false, false);
        std::unique_ptr<CDPatient> patient = loader.LoadAll();
        if (!patient || patient->GetStudyCount() == 0) return fail(NReportsRes::kStrNoPatientInFile);
        CDStudy* study = patient->GetStudy(0);
        // Declared after patient, so when SetStudy fails the dialog is destroyed before the tree
        // its study belongs to. This path builds the dialog itself and does not look in m_store.
        std::unique_ptr<CStudyReportDlg> report = CreateReportDlg(study->GetStatusID());
        if (!report) return fail(NReportsRes::kStrNoDialogForStatus);
        if (m_displayMode == 0) m_displayMode = 2;
        CStudyReportDlg* added = report.get();
        // Loaded before it is added, so that its window shows the study at once.
        if (!added->SetStudy(study, set, client)) {
            // The text is the same as for 31754; the number tells that SetStudy failed and not
            // AddReport. 31756 and 31757 make the same distinction for a report without a tree.
            NGEventLog::Log(NGEventLog::Error, 31755, NGEventLog::CMessage(L"Could not add study report"));
            return fail(NReportsRes::kStrAddReportFailed);
        }
        if (!target || !target->AddReport(std::move(report), position, nullptr)) {
            NGEventLog::Log(NGEventLog::Error, 31754, NGEventLog::CMessage(L"Could not add study report"));
            return fail(NReportsRes::kStrAddReportFailed);
        }
        Rescale(added);
        // Kept only after the window has taken the report; on the failures above the tree is freed
        // on return.
        m_loadedPatients.push_back(std::move(patient));
        m_statusText = CUIMsgStr(NReportsRes::kStrSeveralReports, 0);
        return true;
    }
    std::unique_ptr<CStudyReportDlg> report = CreateReportDlg(set.GetString(NDcm::tagStudyStatusID));
    if (!report) return fail(NReportsRes::kStrNoDialogForSet);
    if (m_displayMode == 0) m_displayMode = 2;
    CStudyReportDlg* added = report.get();
    if (!added->SetStudy(nullptr, set, client)) {
        NGEventLog::Log(NGEventLog::Error, 31756, NGEventLog::CMessage(L"Could not set study report"));
        return fail(NReportsRes::kStrAddReportFailed);
    }
    if (!target || !target->AddReport(std::move(report), position, nullptr)) {
        NGEventLog::Log(NGEventLog::Error, 31757, NGEventLog::CMessage(L"Could not add study report"));
        return fail(NReportsRes::kStrAddReportFailed);
    }
    Rescale(added);
    m_statusText = CUIMsgStr(NReportsRes::kStrSeveralReports, 0);
    return true;
}

// ---- queries and moves ----------------------------------------------------

bool CReporter::GetStudies(RG<CDStudy*>* studies) {
    for (auto& window : m_windows) window->CollectStudies(studies, nullptr);
    return true;
}

// Acts only in local reporting. True means that the study is shown, either because a window
// already had it or because it was put in now.
bool CReporter::OnObjectAdded(CDDicomIOD* object) {
    CDStudy* study = object ? object->GetStudy() : nullptr;
    if (!CSettingMgr::Instance()->GetReportingLocal() || !study) return false;
    // The object is part of the study that its report already shows.
    for (auto& window : m_windows)
        if (window->FindReport(study) >= 0) return true;
    const NDcm::CSet empty;
    // In mode 2 the study joins the others; in mode 0 or 1 it is set as the single report. The
    // window index -1 selects the last window through WindowAt.
    if (m_contentMode == 2) return AddStudyReport(study, empty, nullptr, -1, -1);
    return SetStudyReport(study, empty, nullptr, -1);
}

// Here -1 does not stand for the last window but is refused. m_contentMode is not changed, so
// after several reports it stays 2 even when one is left.
bool CReporter::RemoveReport(int window, int report) {
    if (window < 0 || window >= GetWindowCount()) return false;
    return m_windows[static_cast<std::size_t>(window)]->RemoveReportAt(report);
}

bool CReporter::RemoveCurrentReport(int window) {
    if (window < 0 || window >= GetWindowCount()) return false;
    return m_windows[static_cast<std::size_t>(window)]->RemoveCurrentReport();
}

// The emptied windows remain. With the display mode back at 0, BeginModal is accepted again, while
// EndEmbedded is refused until an embedded display is begun or a report is added.
bool CReporter::RemoveAllReports() {
    ClearWindows();
    m_contentMode = 0;
    m_displayMode = 0;
    return true;
}

bool CReporter::MoveReports(int fromWindow, int toWindow) {
    if (m_windows.empty()) {
        if (fromWindow == -1)
            NGEventLog::Log(NGEventLog::Error, 31759,
                            NGEventLog::CMessage(L"Tried to move the contents of the last one of no monitors wnds"));
        else
            NGEventLog::Log(NGEventLog::Error, 31760,
                            NGEventLog::CMessage(L"Tried to move the contents to the last one of no monitors wnds"));
        return false;
    }
    // With three windows, a move from -1 to 0 takes the reports of window 2 to window 0. Other
    // negative numbers are refused below.
    if (fromWindow == -1) fromWindow = GetWindowCount() - 1;
    if (toWindow == -1) toWindow = GetWindowCount() - 1;
    if (fromWindow < 0 || fromWindow >= GetWindowCount() || toWindow < 0 || toWindow >= GetWindowCount()) return false;
    if (fromWindow == toWindow) return true;
    CReportMonitorWnd* source = m_windows[static_cast<std::size_t>(fromWindow)].get();
    CReportMonitorWnd* target = m_windows[static_cast<std::size_t>(toWindow)].get();
    // Report 0 is taken each time because the source shrinks with every move. A refused move has
    // to end the loop, as the count would no longer fall.
    while (source->GetReportCount() > 0)
        if (!source->MoveReport(0, target, -1)) break;
    return true;
}

bool CReporter::MoveStudyReport(CDStudy* study, int toWindow) {
    // Without windows this yields -1 again, which the next check refuses.
    if (toWindow == -1) toWindow = GetWindowCount() - 1;
    if (toWindow < 0 || toWindow >= GetWindowCount()) return false;
    CReportMonitorWnd* target = m_windows[static_cast<std::size_t>(toWindow)].get();
    for (auto& window : m_windows) {
        const int index = window->FindReport(study);
        if (index < 0) continue;
        if (window.get() == target) return true;
        return window->MoveReport(index, target, -1);
    }
    return false;
}

bool CReporter::SetActiveStudy(CDStudy* study) {
    if (!study) return false;
    // The study that is already active is not selected again. m_activeStudy changes only when a
    // window accepts the selection, so a failed call leaves the earlier one in place.
    if (study == m_activeStudy) return true;
    for (auto& window : m_windows) {
        if (window->SelectStudy(study)) {
            m_activeStudy = study;
            return true;
        }
    }
    return false;
}

bool CReporter::StoreStudyReport(CDStudy* study) {
    // Only windows that show the study are asked to store it, and a window that fails does not end
    // the search.
    for (auto& window : m_windows)
        if (window->FindReport(study) >= 0 && window->StoreStudyReport(study)) return true;
    return false;
}

int CReporter::GetStudyReportState(CDStudy* study) {
    // Checked before the windows, so 3 is answered even for a study whose report is open.
    if (!CReportsModuleInfo::Instance()->HasPermission(EReportPermission::WriteReports)) return 3;
    for (auto& window : m_windows) {
        int state = 0;
        // The return value says whether this window could answer for the study; the answer itself
        // comes back in state.
        if (window->GetReportState(study, &state)) return state;
    }
    return 4;
}

// Leaving is refused only by a window that answers for the study. Without the permission to write,
// or with no such window, the answer is true.
bool CReporter::CanLeaveStudyReport(CDStudy* study) {
    if (!CReportsModuleInfo::Instance()->HasPermission(EReportPermission::WriteReports)) return true;
    for (auto& window : m_windows) {
        bool canLeave = true;
        if (window->CanLeaveReport(study, &canLeave)) return canLeave;
    }
    return true;
}

// ---- embedded display ------------------------------------------------------

bool CReporter::BeginEmbedded() {
    // Refused during a modal display, but allowed again while already embedded.
    if (m_displayMode == 1) return false;
    // Link clicks are not followed while the windows are being set up; EndEmbedded attaches the
    // observer again.
    if (m_clickAttached) {
        CMsgNotifyClick::DetachObserver(this);
        m_clickAttached = false;
    }
    ILVSystemInfo_01* info = CReportsModuleInfo::Instance()->GetSystemInfo();
    // May be null, in which case OnNotify ignores the clicks.
    m_viewer = info ? dynamic_cast<ILVViewing*>(info->QueryInterface(QI_VIEWING)) : nullptr;
    m_displayMode = 2;
    NewFetcherIfRis();
    return true;
}

// The order of the calls gives the windows their indexes. The reporter keeps the ownership of the
// window it returns.
CUIChildWndEx* CReporter::CreateReportWindow(CWnd* parent, const CRect& rect) {
    m_windows.push_back(MakeWindow());
    CReportMonitorWnd* window = m_windows.back().get();
    // A window that could not be made is still kept and answered.
    if (window->Create(parent, rect)) window->EnableAutoPlace(false);
    return window;
}

bool CReporter::EndEmbedded() {
    if (m_displayMode != 2) return false;
    // While a store is set NewFetcherIfRis makes no fetcher, so letting the store go is all that
    // is needed. Otherwise the fetcher starts now, when the reports have been put in, because it
    // covers the studies it holds at its start.
    if (m_store)
        m_store = nullptr;
    else
        StartFetcher();
    if (!m_clickAttached) {
        CMsgNotifyClick::AttachObserver(this);
        m_clickAttached = true;
    }
    return true;
}

void CReporter::OnNotify(const CMsgNotifyClick& message) {
    if (!m_viewer) return;
    CGUID uid;
    int frame = -1;
    CString error;
    // Without a usable reference the click is dropped silently unless the parser supplied an error
    // text to show.
    if (!message.ParseFrameReference(&uid, &frame, &error)) {
        if (!error.IsEmpty())
            NUIWndUtils::MessageBoxW(CUIMsgStr(NReportsRes::kStrBadLink, 1) << error, NReportsRes::kStrLinkCaption);
        return;
    }
    // Two passes over all windows: a direct match in the last window wins over a derived image in
    // the first.
    CDImage* image = nullptr;
    for (auto& window : m_windows)
        if ((image = window->FindImage(uid))) break;
    if (!image)
        for (auto& window : m_windows)
            if ((image = window->FindDerivedImage(uid))) break;
    if (!image) {
        NUIWndUtils::MessageBoxW(NReportsRes::kStrImageNotFound, NReportsRes::kStrLinkCaption);
        return;
    }
    // Frames count from 0, so an image of 10 frames accepts 9 and refuses 10. A frame of -1 passes
    // and goes on to the viewer.
    if (frame >= image->GetFrameCount()) {
        NUIWndUtils::MessageBoxW(NReportsRes::kStrFrameNotFound, NReportsRes::kStrLinkCaption);
        return;
    }
    m_viewer->SelectImage(image, frame);
}

// ---- modal display ----------------------------------------------------------

bool CReporter::BeginModal() {
    if (m_displayMode != 0) return false;
    m_displayMode = 1;
    // This window is not created on screen here; DoModal hands it to the dialog.
    m_windows.push_back(MakeWindow());
    NewFetcherIfRis();
    return true;
}

int CReporter::DoModal(CWnd* parent, int navigation, bool withStore, SImageReference* image) {
    // BeginModal must come first. Without it the answer is 0, the same as for a dialog that was
    // closed.
    if (m_displayMode != 1 || m_windows.empty()) return 0;
    StartFetcher();
    CReportingModal dialog(parent, this, m_statusText, m_contentMode == 2, m_windows.front().get(), navigation,
                           withStore);
    const INT_PTR answer = dialog.DoModal();
    // As in MFC, -1 and 3 (IDABORT) come from a dialog that failed to run. After the box and the
    // log entry, the switch below turns them into 0.
    if (answer == -1 || answer == 3) {
        NUIWndUtils::MessageBoxW(NReportsRes::kStrModalFailed, NReportsRes::kStrReportingCaption, NReportsRes::kBoxOk,
                                 CWndStoreStudyReport::ActiveDesktopWindow());
        NGEventLog::Log(NGEventLog::Error, 31758,
                        NGEventLog::CMessage(L"Could not create reporting dialog, due to error %1")
                            << static_cast<int>(answer));
    }
    // Dropping the window and resetting the mode lets the caller begin the next modal display for
    // the neighbouring item. The patient trees are kept, so an image reference into one of them
    // stays usable.
    m_windows.clear();
    m_displayMode = 0;
    if (image) *image = dialog.GetImageReference();
    switch (answer) {
    case NReportsRes::kCtrlNextItem:
        return 2;
    case NReportsRes::kCtrlPreviousItem:
        return 1;
    case NReportsRes::kCtrlViewImages:
        return 3;
    default:
        return 0;
    }
}

// ---- printing, loaded studies ---------------------------------------------

void CReporter::Print(const RG<CDStudy*>& studies, CWnd* parent) {
    if (!parent) parent = CWndStoreStudyReport::ActiveDesktopWindow();
    std::vector<CReportMonitorWnd*> windows;
    for (auto& window : m_windows) windows.push_back(window.get());
    CPrintReportDlg dialog(parent, windows, studies);
    if (dialog.DoModal() != IDOK) return;
    HDC printer = dialog.GetPrinterDC();
    const CString printerName = dialog.GetPrinterName();
    if (!printer || printerName.IsEmpty()) {
        NUIWndUtils::MessageBoxW(NReportsRes::kStrNoPrinter, NReportsRes::kStrPrintReportsCaption,
                                 NReportsRes::kBoxExclamation, parent);
        return;
    }
    // A reference into the dialog, which lives until the end of the function.
    const RG<CDStudy*>& selected = dialog.GetSelected();
    const int count = selected.GetSize();
    for (int i = 0; i < count; ++i) {
        bool printed = false, cancelled = false;
        // The inner assignment is intended: the search ends at the first window that printed the
        // study or where the user cancelled. A plain failure passes the study on to the next
        // window.
        for (auto& window : m_windows)
            if ((printed = window->PrintStudy(selected[i], nullptr, printerName, &cancelled)) || cancelled) break;
        if (printed) continue;
        // The user said no: printing stops without a failure's box.
        if (cancelled) break;
        NGEventLog::Log(NGEventLog::Error, 31761,
                        NGEventLog::CMessage(L"Study %1 of %2 could not be printed. Printing stops here")
                            << i + 1 << count);
        CString text;
        if (count == 1) {
            text = CUIMsgStr(NReportsRes::kStrReportNotPrinted, 0);
        } else {
            // With i = 2 of 5 the text names study 3 of 5, and the sentence added below says that
            // 2 were printed. The + binds tighter than <<, so i + 1 needs no brackets.
            text = CUIMsgStr(NReportsRes::kStrStudyNotPrinted, 2) << i + 1 << count;
            text += L"\n";
            if (i == 0)
                text += CUIMsgStr(NReportsRes::kStrNonePrinted, 0);
            else
                text += CUIMsgStr(NReportsRes::kStrSomePrinted, 1) << i;
        }
        NUIWndUtils::MessageBoxW(text, NReportsRes::kStrPrintStoppedCaption);
        break;
    }
    // Also reached after printing stopped early, but not after the print dialog was cancelled. It
    // takes the first of the studies passed in, not of those selected.
    if (studies.GetSize() > 0) SetActiveStudy(studies[0]);
}

// The caller becomes the owner and must keep the trees as long as reports here show their studies.
// ReloadStudy no longer finds these trees and answers false for them.
void CReporter::TakeLoadedPatients(std::vector<std::unique_ptr<CDPatient>>* patients) {
    for (auto& patient : m_loadedPatients) patients->push_back(std::move(patient));
    m_loadedPatients.clear();
}

void CReporter::ShowReloadedReport(CStudyReportDlg* report, CDStudy* study, const NDcm::CSet& set,
                                   CSDB_Local_Client* client) {
    if (!report) return;
    // A fetcher not yet started can still serve this report and is started later by EndEmbedded or
    // DoModal. One already started is replaced.
    const bool late = m_fetcher && m_fetcherStarted;
    if (late) {
        m_fetcher = new CReportFetcher();
        m_fetcherStarted = false;
        // The dialog gets the new fetcher before SetStudy and LoadReport, so that both work with
        // it; the start comes last, when the study is in place.
        report->UseFetcher(m_fetcher);
    }
    report->SetStudy(study, set, client);
    report->LoadReport();
    if (late) StartFetcher();
}

// Replaces the whole patient tree, not just the study. On success the old tree is destroyed and
// *study points into the new one, so the caller must drop other pointers into the old tree and
// show the report again with ShowReloadedReport.
bool CReporter::ReloadStudy(CDStudy** study, CSDB_Local_Client* client) {
    if (!study || !*study || !client) return false;
    CString file;
    if (!client->GetFilename((*study)->GetInstanceUID(), &file) || file.IsEmpty()) return false;
    CDPatient* patient = (*study)->GetPatient();
    auto at = std::find_if(m_loadedPatients.begin(), m_loadedPatients.end(),
                           [patient](const std::unique_ptr<CDPatient>& p) { return p.get() == patient; });
    // Only a tree that this reporter loaded and still owns can be exchanged.
    if (!patient || at == m_loadedPatients.end()) return false;
    std::unique_ptr<CDPatient> loaded = client->LoadData(file, RG<CGUID>(), RG<CGUID>(), true);
    // Nothing has been changed up to here, so a failed load leaves *study and the old tree as they
    // were.
    if (!loaded || loaded->GetStudyCount() == 0) return false;
    *study = loaded->GetStudy(0);
    *at = std::move(loaded);
    return true;
}
