/*
 * Runs the modal report dialog around a report window that it creates in its own placeholder but
 * does not own. Leaving by close, next or previous goes through MayLeave, which settles unsaved
 * changes first; leaving for the images parks the reports in a store of the reporter instead and
 * asks nothing. The value given to EndDialog tells the caller which way was taken. A click on an
 * image link arrives through OnNotify and ends the dialog like the view-images button, with the
 * image reference filled in.
 */
#include "reports/windows/reportingmodal.h"

#include "reports/reportsmoduleinfo.h"
#include "reports/reportsres.h"
#include "reports/windows/reportmonitorwnd.h"
#include "reports/windows/reportstore.h"
#include "reports/windows/savereportdlg.h"
#include "reports/windows/studyreportdlg.h"

#include "modelcore/image.h"
#include "tagstream/set.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"
#include "widgetry/waitcursor.h"

#include <vector>

CReportingModal::CReportingModal(CWnd* parent, CReporter* reporter, const CString& caption, bool severalReports,
                                 CReportMonitorWnd* window, int navigation, bool withStore)
    : CUIDialogEx(NReportsRes::kTemplateReportingModal, parent),
      m_caption(caption),
      m_reporter(reporter),
      m_severalReports(severalReports),
      m_window(window),
      m_navigation(navigation),
      m_withStore(withStore) {
    CReportsModuleInfo* info = CReportsModuleInfo::Instance();
    if (info->HasRecord()) InitDialog(info->GetKeyUser(), L"ReportDialogPosition", true);
}

CReportingModal::~CReportingModal() {
    // The observer is attached in OnInitDialog, so a dialog that was constructed but never shown
    // has nothing to detach.
    if (m_observing) CMsgNotifyClick::DetachObserver(this);
}

void CReportingModal::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, NReportsRes::kCtrlModalPlaceholder, m_placeholder);
    DDX_Control(dx, NReportsRes::kCtrlNextItem, m_next);
    DDX_Control(dx, NReportsRes::kCtrlPreviousItem, m_previous);
    DDX_Control(dx, NReportsRes::kCtrlCloseReports, m_close);
    DDX_Control(dx, NReportsRes::kCtrlPrintReport, m_print);
    DDX_Control(dx, NReportsRes::kCtrlViewImages, m_viewImages);
}

BOOL CReportingModal::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    SetWindowText(m_caption);
    // A navigation value of 3 enables both buttons, 1 only the previous one and 0 neither.
    m_next.EnableWindow((m_navigation & 2) != 0);
    m_previous.EnableWindow((m_navigation & 1) != 0);
    m_viewImages.SetWindowText(
        CUIMsgStr(m_severalReports ? NReportsRes::kStrViewAllImages : NReportsRes::kStrViewImages, 0).ToString());
    const ref_ptr<CWndStoreStudyReport> store = m_reporter ? m_reporter->GetStore() : nullptr;
    // Worked out before the store is emptied further down: if reports are waiting there, the
    // button stays hidden for the whole life of this dialog.
    const bool offered = m_withStore && (!store || store->GetReportCount() == 0);
    m_viewImages.ShowWindow(offered ? SW_SHOW : SW_HIDE);
    m_viewImages.EnableWindow(offered && m_window && m_window->CountLocalStudies() > 0);
    for (CUIWndMove* button : std::vector<CUIWndMove*>{&m_next, &m_previous, &m_close, &m_print, &m_viewImages})
        button->InitSizing(100, 100, 100, 100);
    const CRect area = CUIWndMove::RemoveControl(&m_placeholder);
    if (m_window) {
        m_window->Create(this, area);
        // The window has to be created first, so that reports coming out of the store find a
        // parent window to live in.
        if (m_withStore && store) store->MoveAllReports(m_window);
        m_window->InitSizing(0, 0, 100, 100);
    }
    CMsgNotifyClick::AttachObserver(this);
    m_observing = true;
    return TRUE;
}

// Works in three passes: every report must agree to be left, then the changed ones are collected,
// then each of these is saved or dropped. Without the write permission nothing can have been
// edited, so the answer is yes at once.
bool CReportingModal::MayLeave() {
    if (!CReportsModuleInfo::Instance()->HasPermission(EReportPermission::WriteReports)) return true;
    if (!m_window) return true;
    const int count = m_window->GetReportCount();
    for (int i = 0; i < count; ++i) {
        // Selected before it is asked, so a report that refuses is the one the user sees when the
        // dialog stays open.
        m_window->SelectReport(i);
        if (!m_window->GetReportAt(i)->IsReadyToLeave()) return false;
    }
    m_window->SelectReport(0);
    // The indices are fixed before the first question, because saving and reloading would change
    // the edit states while the loop runs.
    std::vector<int> changed;
    for (int i = 0; i < count; ++i) {
        const int state = m_window->GetReportAt(i)->GetEditStatus();
        if (state == 1 || state == 2) changed.push_back(i);
    }
    bool saveAll = false;
    for (std::size_t k = 0; k < changed.size(); ++k) {
        const int index = changed[k];
        const bool more = k + 1 < changed.size();
        CStudyReportDlg* report = m_window->GetReportAt(index);
        m_window->SelectReport(index);
        // Once saveAll is set no question is asked and this default stands, so the remaining
        // reports are saved in turn. With reports 0 and 2 changed and "save all" answered at 0,
        // report 2 is saved without a question.
        int answer = NReportsRes::kSaveThis;
        if (!saveAll) {
            CSaveReportDlg question(this, more, report->GetTitle());
            answer = static_cast<int>(question.DoModal());
        }
        // Drops the changes of this report and of those still to come; reports saved in earlier
        // rounds stay saved.
        if (answer == NReportsRes::kSaveNoneLeave) return true;
        if (answer == NReportsRes::kSaveCancel) return false;
        if (answer == NReportsRes::kSaveAll) saveAll = true;
        if (answer == NReportsRes::kSaveThis || answer == NReportsRes::kSaveAll || saveAll) {
            bool saved;
            {
                // The inner block ends the wait cursor before the failure message can appear.
                CUIWaitCursor wait;
                saved = report->SaveReport();
            }
            if (!saved) {
                // The report that could not be saved stays open, its text kept.
                NUIWndUtils::MessageBoxW(CUIMsgStr(NReportsRes::kStrSaveFailed, 1) << report->GetTitle(),
                                         NReportsRes::kStrSaveCaption, NReportsRes::kBoxOk, this);
                return false;
            }
        } else if (answer != NReportsRes::kSaveNotThis) {
            // The question could not be asked: nothing is dropped unasked.
            return false;
        }
        // Reached after a save as well as after "not this one", but only while another question
        // follows. After the last report the dialog is about to end, and under saveAll nobody
        // looks at the reports in between.
        if (!saveAll && more) ReloadReport(index);
    }
    return true;
}

void CReportingModal::ReloadReport(int index) {
    CStudyReportDlg* report = m_window->GetReportAt(index);
    CSDB_Local_Client* client = report->GetLocalClient();
    if (!client) return;
    CDStudy* study = report->GetStudy();
    // The pointer is passed by address because reloading may put another study object in its
    // place; the code below must use this variable and not ask the report again.
    if (!m_reporter || !m_reporter->ReloadStudy(&study, client))
        NUIWndUtils::MessageBoxW(CUIMsgStr(NReportsRes::kStrReloadFailed, 1) << report->GetTitle(),
                                 NReportsRes::kStrSaveCaption, NReportsRes::kBoxOk, this);
    NDcm::CSet set;
    // A copy is needed because GetSet may point at the report's own member, which SetStudy would
    // otherwise receive as the source for itself.
    set.Copy(*report->GetSet());
    if (m_reporter) {
        m_reporter->ShowReloadedReport(report, study, set, client);
    } else {
        report->SetStudy(study, set, client);
        report->LoadReport();
    }
}

void CReportingModal::ParkReports() {
    if (!m_reporter) return;
    // A fresh store takes the place of the reporter's current one before any report goes in.
    // Without a reporter the reports stay in the window.
    ref_ptr<CWndStoreStudyReport> store(new CWndStoreStudyReport());
    m_reporter->SetStore(store);
    if (m_window) m_window->TakeIntoStore(store.get());
}

// Escape ends up here too, so it cannot bypass the questions of MayLeave.
void CReportingModal::OnCancel() { OnClose(); }

void CReportingModal::OnClose() {
    if (MayLeave()) EndDialog(IDOK);
}

void CReportingModal::OnNext() {
    if (MayLeave()) EndDialog(NReportsRes::kCtrlNextItem);
}

void CReportingModal::OnPrevious() {
    if (MayLeave()) EndDialog(NReportsRes::kCtrlPreviousItem);
}

void CReportingModal::OnPrint() {
    if (!m_reporter || !m_window) return;
    RG<CDStudy*> studies;
    studies.Add(m_window->GetCurrentStudy());
    m_reporter->Print(studies, this);
}

void CReportingModal::OnViewImages() {
    // Parking must come before EndDialog, while the report window still exists. MayLeave is not
    // called, since the reports wait with their changes and are not dropped.
    ParkReports();
    EndDialog(NReportsRes::kCtrlViewImages);
}

void CReportingModal::OnNotify(const CMsgNotifyClick& message) {
    if (!m_withStore) {
        NUIWndUtils::MessageBoxW(NReportsRes::kStrNoImageLinks, NReportsRes::kStrLinkCaption);
        return;
    }
    CGUID uid;
    int frame = -1;
    CString error;
    if (!message.ParseFrameReference(&uid, &frame, &error)) {
        // A reference that fails to parse without an error text is ignored silently.
        if (!error.IsEmpty())
            NUIWndUtils::MessageBoxW(CUIMsgStr(NReportsRes::kStrBadLink, 1) << error, NReportsRes::kStrLinkCaption);
        return;
    }
    CDImage* image = m_window ? m_window->FindImage(uid) : nullptr;
    if (!image) {
        NUIWndUtils::MessageBoxW(NReportsRes::kStrImageNotFound, NReportsRes::kStrLinkCaption);
        return;
    }
    // Frames count from 0: an image with 3 frames accepts 0 to 2 and refuses 3. The starting value
    // -1 passes as well.
    if (frame >= image->GetFrameCount()) {
        NUIWndUtils::MessageBoxW(NReportsRes::kStrFrameNotFound, NReportsRes::kStrLinkCaption);
        return;
    }
    // Filled in before the dialog ends, so the caller can read it through GetImageReference once
    // DoModal has returned kCtrlViewImages.
    m_image.image = image;
    m_image.frame = frame;
    ParkReports();
    EndDialog(NReportsRes::kCtrlViewImages);
}

BEGIN_MESSAGE_MAP(CReportingModal, CUIDialogEx)
ON_WM_CLOSE()
ON_BN_CLICKED(NReportsRes::kCtrlCloseReports, OnClose)
ON_BN_CLICKED(NReportsRes::kCtrlNextItem, OnNext)
ON_BN_CLICKED(NReportsRes::kCtrlPreviousItem, OnPrevious)
ON_BN_CLICKED(NReportsRes::kCtrlPrintReport, OnPrint)
ON_BN_CLICKED(NReportsRes::kCtrlViewImages, OnViewImages)
END_MESSAGE_MAP()
