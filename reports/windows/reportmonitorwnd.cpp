/*
 * Holds the reports of one window, either a single one filling it or several as tabs, and moves
 * them between windows. The list m_reports owns the report dialogs, while the tabs only point at
 * those whose window could be made; a tab index may therefore differ from a list index, and tabs
 * are looked up by pointer. Reports may be added before the window exists: they are then only
 * listed, and OnInitDialog creates and loads them. Calls that take a study find its report by
 * comparing study pointers.
 */
#include "reports/windows/reportmonitorwnd.h"

#include "reports/reportsres.h"
#include "reports/windows/reportstore.h"
#include "reports/windows/studyreportdlg.h"

#include "authority/audittrail.h"
#include "basecraft/eventlog.h"
#include "common/services/lvlistfacade.h"
#include "modelcore/image.h"
#include "modelcore/study.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

CReportMonitorWnd::CReportMonitorWnd(CReporter* reporter) : m_reporter(reporter) {}

CReportMonitorWnd::~CReportMonitorWnd() {
    // The tabs only point at the reports; the reports' windows go before the objects.
    for (auto& report : m_reports)
        if (report->GetSafeHwnd()) report->DestroyWindow();
    m_reports.clear();
}

bool CReportMonitorWnd::Create(CWnd* parent, const CRect& rect) {
    // OnInitDialog runs inside this call, so reports listed beforehand are already created and
    // loaded when the window gets its final place.
    if (!CDialog::Create(NReportsRes::kTemplateReportWindow, parent)) return false;
    MoveWindow(&rect, TRUE);
    return true;
}

BOOL CReportMonitorWnd::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    m_tabs.SubclassDlgItem(NReportsRes::kCtrlReportTabs, this);
    CRect client;
    GetClientRect(&client);
    m_tabs.MoveWindow(&client, FALSE);
    m_tabs.InitSizing(0, 0, 100, 100);
    if (m_tabMode) {
        ShowTabs(true);
        for (auto& report : m_reports) {
            if (!report->Create(this)) {
                NGEventLog::Log(NGEventLog::Error, 31763, NGEventLog::CMessage(L"Could not create study report dialog"));
                // The report stays in the list without a tab, and from here on tab and list
                // indices no longer match.
                continue;
            }
            CString title;
            report->GetWindowText(title);
            // The last argument is true only for the first tab that gets in, even if reports
            // before it could not be created.
            m_tabs.InsertAt(title, report.get(), -1, false, m_tabs.GetItemCount() == 0);
            report->LoadReport();
        }
    } else {
        // The tab control is hidden but not destroyed, because TabsRect still takes the area for
        // the single report from it.
        ShowTabs(false);
        if (m_reports.size() == 1) {
            if (CreateReport(m_reports.front().get())) {
                FillWindow(m_reports.front().get());
            } else {
                NGEventLog::Log(NGEventLog::Error, 31764, NGEventLog::CMessage(L"Could not create study report dialog"));
            }
        }
    }
    return TRUE;
}

// The window must exist before the report is loaded into it. The result tells only whether the
// window was made; a failed load is not passed on.
bool CReportMonitorWnd::CreateReport(CStudyReportDlg* report) {
    if (!report->Create(this)) return false;
    report->LoadReport();
    return true;
}

CRect CReportMonitorWnd::TabsRect() {
    CRect rect;
    if (m_tabs.GetSafeHwnd()) {
        m_tabs.GetWindowRect(&rect);
        // GetWindowRect gives screen coordinates, while MoveWindow on a child expects those of the
        // parent's client area.
        ScreenToClient(&rect);
    } else {
        GetClientRect(&rect);
    }
    return rect;
}

void CReportMonitorWnd::FillWindow(CStudyReportDlg* report) {
    if (!report->GetSafeHwnd()) return;
    const CRect rect = TabsRect();
    report->MoveWindow(&rect, TRUE);
    report->InitSizing(0, 0, 100, 100);
    report->ShowWindow(SW_SHOW);
}

void CReportMonitorWnd::ShowTabs(bool show) {
    if (m_tabs.GetSafeHwnd()) m_tabs.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Replaces the single report, if there is one, and is refused while tabs hold reports. The report
// is taken by value, so on refusal it is destroyed together with the parameter. True means that it
// is listed, not that its window exists.
bool CReportMonitorWnd::SetSingleReport(std::unique_ptr<CStudyReportDlg> report) {
    if (m_tabMode && !m_reports.empty()) return false;
    if (m_reports.size() == 1) {
        // The window goes before the object, as in the destructor.
        if (m_reports.front()->GetSafeHwnd()) m_reports.front()->DestroyWindow();
        m_reports.clear();
    }
    m_tabMode = false;
    m_reports.push_back(std::move(report));
    if (!GetSafeHwnd()) return true;
    ShowTabs(false);
    CStudyReportDlg* added = m_reports.back().get();
    // A report that could not be made stays listed, without a window.
    if (CreateReport(added)) FillWindow(added);
    return true;
}

// Adds a report in tab mode only; in single mode the report passed in is destroyed on return.
// createdAsTab is written only when this window exists, so the caller has to initialise it.
bool CReportMonitorWnd::AddReport(std::unique_ptr<CStudyReportDlg> report, int position, bool* createdAsTab) {
    if (!m_tabMode) return false;
    const int count = GetReportCount();
    // Judged against the list before the insertion: with 3 reports, positions 0 to 2 insert before
    // that report, while 3 or -1 append.
    const bool inside = position >= 0 && position < count;
    // The plain pointer is taken now because the move below leaves the parameter empty.
    CStudyReportDlg* added = report.get();
    if (inside)
        m_reports.insert(m_reports.begin() + position, std::move(report));
    else
        m_reports.push_back(std::move(report));
    if (!GetSafeHwnd()) return true;
    ShowTabs(true);
    if (added->Create(this)) {
        CString title;
        added->GetWindowText(title);
        m_tabs.InsertAt(title, added, inside ? position : -1, false, true);
        added->LoadReport();
    }
    if (createdAsTab) *createdAsTab = true;
    return true;
}

// Turns a single report into the first tab without creating or loading it again, so its text is
// kept. Before the window exists only the mode changes, and OnInitDialog builds the tabs later.
bool CReportMonitorWnd::SwitchToTabs() {
    if (m_tabMode) return true;
    ShowTabs(true);
    if (!m_reports.empty() && m_tabs.GetSafeHwnd()) {
        CStudyReportDlg* report = m_reports.front().get();
        if (report->GetSafeHwnd()) {
            report->SetParent(this);
            CString title;
            report->GetWindowText(title);
            m_tabs.InsertAt(title, report, 0, false, true);
        }
    }
    m_tabMode = true;
    return true;
}

bool CReportMonitorWnd::SetSingleMode() {
    // The mode may only change while nothing is listed, since a report already shown as a tab
    // would be left under a hidden tab control.
    if (!m_reports.empty()) return false;
    m_tabMode = false;
    ShowTabs(false);
    return true;
}

// Empties the window and puts it back into tab mode, whichever mode it was in. The tabs go first
// because they only point at the reports destroyed after them.
bool CReportMonitorWnd::Clear() {
    if (m_tabMode) {
        while (m_tabs.GetSafeHwnd() && m_tabs.GetItemCount() > 0) m_tabs.RemoveAt(m_tabs.GetItemCount() - 1);
    }
    for (auto& report : m_reports)
        if (report->GetSafeHwnd()) report->DestroyWindow();
    m_reports.clear();
    m_tabMode = true;
    return true;
}

bool CReportMonitorWnd::RemoveReportAt(int index) {
    // In single mode the index is ignored: the one report goes and the window returns to tab mode.
    if (!m_tabMode) return Clear();
    // -1 stands for the last report; with an empty list it stays -1 and the check below refuses
    // it.
    if (index == -1) index = GetReportCount() - 1;
    if (index < 0 || index >= GetReportCount()) return false;
    CStudyReportDlg* report = m_reports[static_cast<std::size_t>(index)].get();
    if (m_tabs.GetSafeHwnd()) {
        for (int i = 0; i < m_tabs.GetItemCount(); ++i)
            if (m_tabs.GetChildWindowAt(i) == report) {
                m_tabs.RemoveAt(i);
                break;
            }
    }
    // Removing the tab may or may not have taken the window along, hence the check before the
    // object is erased.
    if (report->GetSafeHwnd()) report->DestroyWindow();
    m_reports.erase(m_reports.begin() + index);
    return true;
}

bool CReportMonitorWnd::RemoveCurrentReport() {
    if (!m_tabMode) return Clear();
    if (!m_tabs.GetSafeHwnd()) return false;
    CUIWndMove* page = m_tabs.GetCurrentChildWindow();
    for (int i = 0; i < GetReportCount(); ++i)
        if (m_reports[static_cast<std::size_t>(i)].get() == page) return RemoveReportAt(i);
    return false;
}

// Hands a report over in steps: out of this list, off its tab, under the new parent, into the
// target's list. The local pointer owns the report in between, so nothing else may keep it alive
// or delete it. An index of -1 means the last report, and a position outside the target's list
// appends.
bool CReportMonitorWnd::MoveReport(int index, CReportMonitorWnd* target, int position) {
    if (m_reports.empty() || index >= GetReportCount() || !target) return false;
    if (index == -1) index = GetReportCount() - 1;
    if (index < 0) return false;
    std::unique_ptr<CStudyReportDlg> report = std::move(m_reports[static_cast<std::size_t>(index)]);
    m_reports.erase(m_reports.begin() + index);
    if (m_tabMode && m_tabs.GetSafeHwnd()) {
        int tab = -1;
        for (int i = 0; i < m_tabs.GetItemCount(); ++i)
            if (m_tabs.GetChildWindowAt(i) == report.get()) tab = i;
        // The tab is released and not removed, because the report's window has to live on under
        // the target. A report that never got a tab leaves tab at -1 and is logged, but still
        // moves.
        if (tab < 0 || m_tabs.ReleaseAt(tab) != report.get())
            NGEventLog::Log(NGEventLog::Error, 31762,
                            NGEventLog::CMessage(L"Report Monitor Wnd could not remove report %1") << index);
    }
    if (report->GetSafeHwnd() && target->GetSafeHwnd()) {
        // Moving the existing window keeps the text being edited; for this reason LoadReport is
        // not called in this branch.
        report->SetParent(target);
        if (target->m_tabMode) {
            CString title;
            report->GetWindowText(title);
            target->m_tabs.InsertAt(title, report.get(), position, false, true);
            target->ShowTabs(true);
        } else {
            target->FillWindow(report.get());
        }
    } else if (report->GetSafeHwnd()) {
        // A target without a window takes the report's object only.
        report->DestroyWindow();
    } else if (target->GetSafeHwnd() && report->Create(target)) {
        // A report that never had a window gets it where it now lives.
        if (target->m_tabMode) {
            CString title;
            report->GetWindowText(title);
            target->m_tabs.InsertAt(title, report.get(), position, false, true);
            target->ShowTabs(true);
        } else {
            target->FillWindow(report.get());
        }
        // Only a window made just now needs its contents loaded.
        report->LoadReport();
    }
    if (position < 0 || position >= target->GetReportCount())
        target->m_reports.push_back(std::move(report));
    else
        target->m_reports.insert(target->m_reports.begin() + position, std::move(report));
    if (m_reports.empty()) ShowTabs(false);
    return true;
}

// Takes the front report each time and appends it, so A, B, C arrive in the same order. The target
// must be another window: with this one the list would never become empty. A null target moves
// nothing and gives false unless the list is already empty.
bool CReportMonitorWnd::MoveAllReports(CReportMonitorWnd* target) {
    bool all = true;
    while (!m_reports.empty())
        if (!MoveReport(0, target, -1)) {
            all = false;
            break;
        }
    return all;
}

bool CReportMonitorWnd::MoveStudyReport(const CDStudy* study, CReportMonitorWnd* target) {
    const int index = FindReport(study);
    if (index < 0) return false;
    // Tested after the search, so a study that is not shown here gives false even when the target
    // is this window.
    if (target == this) return true;
    return MoveReport(index, target, -1);
}

void CReportMonitorWnd::TakeIntoStore(CWndStoreStudyReport* store) {
    if (store) store->TakeAllReports(this);
}

// Adds one entry per report to both lists, so studies and titles passed in empty match by index.
// What the lists already hold is kept, and titles may be null.
bool CReportMonitorWnd::CollectStudies(RG<CDStudy*>* studies, RG<CString>* titles) {
    for (auto& report : m_reports) {
        studies->Add(report->GetStudy());
        if (titles) {
            CString title;
            // The window text is preferred because it is what the tab shows; a report without a
            // window falls back on its own title.
            if (report->GetSafeHwnd())
                report->GetWindowText(title);
            else
                title = report->GetTitle();
            titles->Add(title);
        }
    }
    return true;
}

int CReportMonitorWnd::FindReport(const CDStudy* study) {
    for (int i = 0; i < GetReportCount(); ++i)
        if (m_reports[static_cast<std::size_t>(i)]->GetStudy() == study) return i;
    return -1;
}

bool CReportMonitorWnd::SelectStudy(const CDStudy* study) {
    // A single report is always in view, so the answer is true without looking whether it belongs
    // to this study.
    if (!m_tabMode) return true;
    const int index = FindReport(study);
    if (index < 0 || !m_tabs.GetSafeHwnd()) return false;
    return m_tabs.Activate(m_reports[static_cast<std::size_t>(index)].get()) != FALSE;
}

bool CReportMonitorWnd::SelectReport(int index) {
    if (!m_tabMode) return true;
    if (index < 0 || index >= GetReportCount() || !m_tabs.GetSafeHwnd()) return false;
    return m_tabs.Activate(m_reports[static_cast<std::size_t>(index)].get()) != FALSE;
}

CDStudy* CReportMonitorWnd::GetCurrentStudy() {
    if (m_reports.empty()) return nullptr;
    if (!m_tabMode) return m_reports.front()->GetStudy();
    if (!m_tabs.GetSafeHwnd()) return nullptr;
    // The visible page is matched by pointer, since the tab index need not be the index in the
    // list.
    CUIWndMove* page = m_tabs.GetCurrentChildWindow();
    for (auto& report : m_reports)
        if (report.get() == page) return report->GetStudy();
    return nullptr;
}

// False covers both a study without a report here and a save that failed.
bool CReportMonitorWnd::StoreStudyReport(const CDStudy* study) {
    const int index = FindReport(study);
    return index >= 0 && m_reports[static_cast<std::size_t>(index)]->SaveReport();
}

// The output is written only when the study has a report here; on false it keeps the caller's
// value.
bool CReportMonitorWnd::GetReportState(const CDStudy* study, int* state) {
    const int index = FindReport(study);
    if (index < 0) return false;
    *state = m_reports[static_cast<std::size_t>(index)]->GetEditStatus();
    return true;
}

bool CReportMonitorWnd::CanLeaveReport(const CDStudy* study, bool* canLeave) {
    const int index = FindReport(study);
    if (index < 0) return false;
    *canLeave = m_reports[static_cast<std::size_t>(index)]->IsReadyToLeave();
    return true;
}

bool CReportMonitorWnd::PrintStudy(const CDStudy* study, CDC* printer, const CString& printerName, bool* cancelled) {
    // Cleared first, so a study without a report here counts as failed and not as cancelled by the
    // user.
    if (cancelled) *cancelled = false;
    const int index = FindReport(study);
    if (index < 0) return false;
    // Brings the report's tab to the front before printing; printing goes on even if the tab
    // cannot be activated.
    if (m_tabMode) SelectReport(index);
    CStudyReportDlg* report = m_reports[static_cast<std::size_t>(index)].get();
    // Only a report that was printed has left the workstation.
    if (!report->Print(printer, printerName)) {
        if (cancelled) *cancelled = report->WasPrintCancelled();
        return false;
    }
    const CDStudy* printed = report->GetStudy();
    CAuditTrail::Instance()->Write(CAuditTrailMessage(AUDIT_STUDY_EXPORTED, L"Study exported",
                                                      printed ? printed->GetInstanceUID().ToString() : CString()));
    return true;
}

CDImage* CReportMonitorWnd::FindImage(const CGUID& sopInstanceUID) {
    for (auto& report : m_reports)
        if (CDStudy* study = report->GetStudy())
            if (CDImage* image = study->FindImage(sopInstanceUID, false)) return image;
    return nullptr;
}

CDImage* CReportMonitorWnd::FindDerivedImage(const CGUID& sopInstanceUID) {
    for (auto& report : m_reports) {
        CDStudy* study = report->GetStudy();
        if (!study) continue;
        // A new finder for each study, so nothing carries over from the study before.
        CDerivedImageFinder finder;
        finder.m_uid = sopInstanceUID;
        finder.VisitStudy(study);
        if (finder.m_found) return finder.m_found;
    }
    return nullptr;
}

// Counts reports whose study is available locally, by a study folder in the data set or by a file
// known to the local database. Two reports of the same study count twice.
int CReportMonitorWnd::CountLocalStudies() {
    int count = 0;
    for (auto& report : m_reports) {
        const NDcm::CSet* set = report->GetSet();
        if (!set) continue;
        if (!set->GetString(NDcm::tagStudyFolder).IsEmpty()) {
            ++count;
            // Skips the database lookup, so a study that satisfies both tests is counted once.
            continue;
        }
        const CGUID uid = set->GetUID(NDcm::tagStudyInstanceUID);
        if (!uid.IsValid()) continue;
        ref_ptr<CSDB_Local_Client> client = CLVListFacade::LocalDBClient();
        CString file;
        if (client && client->GetFilename(uid, &file) && !file.IsEmpty()) ++count;
    }
    return count;
}

// Looks for a lossy-compressed image made from the wanted one. Returning false signals that the
// search is over, so the first match is the one kept.
bool CDerivedImageFinder::OnImage(CDImage* image) {
    if (!image->IsLossyCompressed()) return true;
    if (image->GetSourceImageUID() == m_uid) {
        m_found = image;
        return false;
    }
    return true;
}
