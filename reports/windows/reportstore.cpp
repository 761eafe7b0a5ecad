/*
 * Parks report dialogs in a hidden CReportMonitorWnd that has no reporter, and hands them back to
 * a visible one. Moving is left to CReportMonitorWnd in both directions; the store adds the choice
 * between tabs and a single report on the way back. The hidden window needs a parent, which is the
 * active desktop's window or, failing that, m_host.
 */
#include "reports/windows/reportstore.h"

#include "reports/reportsmoduleinfo.h"
#include "reports/windows/reportmonitorwnd.h"
#include "reports/windows/studyreportdlg.h"

#include "common/services/moduleprotocol.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"

CWnd* CWndStoreStudyReport::ActiveDesktopWindow() {
    ILVSystemInfo_01* info = CReportsModuleInfo::Instance()->GetSystemInfo();
    CUIDeskTop* desktop = info ? info->GetActiveDeskTop() : nullptr;
    return desktop ? desktop->GetWindow() : nullptr;
}

CWndStoreStudyReport::CWndStoreStudyReport() : m_wnd(std::make_unique<CReportMonitorWnd>(nullptr)) {
    m_wnd->SetSingleMode();
    const CRect offScreen(-100, -100, -50, -50);
    CWnd* parent = ActiveDesktopWindow();
    if (!parent) {
        // Without a desktop the reports wait in a hidden window of the store's own.
        m_host = std::make_unique<CWnd>();
        m_host->CreateEx(0, L"Static", L"", WS_POPUP, offScreen, nullptr, 0);
        parent = m_host.get();
    }
    m_wnd->Create(parent, offScreen);
    if (m_wnd->GetSafeHwnd()) m_wnd->ShowWindow(SW_HIDE);
}

CWndStoreStudyReport::~CWndStoreStudyReport() {
    // The report window goes before m_host, which may be its parent: destroying a parent window
    // destroys its children too.
    if (m_wnd->GetSafeHwnd()) m_wnd->DestroyWindow();
    m_wnd.reset();
    if (m_host && m_host->GetSafeHwnd()) m_host->DestroyWindow();
}

void CWndStoreStudyReport::TakeAllReports(CReportMonitorWnd* window) {
    if (window) window->MoveAllReports(m_wnd.get());
}

bool CWndStoreStudyReport::MoveStudyReport(const CDStudy* study, CReportMonitorWnd* window) {
    return window && m_wnd->MoveStudyReport(study, window);
}

bool CWndStoreStudyReport::MoveAllReports(CReportMonitorWnd* window) {
    if (!window) return false;
    // The mode is settled before the move, because AddReport refuses a window that is not in tab
    // mode. One report in the window and one in the store make 2, hence tabs; an empty window
    // expecting at most one leaves tab mode.
    if (window->GetReportCount() + GetReportCount() > 1)
        window->SwitchToTabs();
    else if (window->GetReportCount() == 0 && window->IsTabMode())
        window->SetSingleMode();
    return m_wnd->MoveAllReports(window);
}

int CWndStoreStudyReport::GetReportCount() const { return m_wnd->GetReportCount(); }

bool CWndStoreStudyReport::HoldsStudyReport(const CDStudy* study) const { return m_wnd->FindReport(study) >= 0; }
