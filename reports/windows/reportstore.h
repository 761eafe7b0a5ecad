// CWndStoreStudyReport: keeps report dialogs alive in a hidden report
// window while the user looks at the images, so that they come back
// unchanged afterwards.
#pragma once

#include "basecraft/refobject.h"
#include "platform/ui/wnd.h"

#include <memory>

class CDStudy;
class CReportMonitorWnd;
class CWnd;

class CWndStoreStudyReport : public CRefObject {
public:
    // The hidden window lies off the screen, a child of the active desktop's
    // window (without one, of a hidden window of the store's own).
    CWndStoreStudyReport();
    ~CWndStoreStudyReport() override;

    // Every report of the window moves into the store.
    void TakeAllReports(CReportMonitorWnd* window);
    bool MoveStudyReport(const CDStudy* study, CReportMonitorWnd* window);
    // The window shows tabs when its reports and the store's are more than one.
    bool MoveAllReports(CReportMonitorWnd* window);
    int GetReportCount() const;
    // Whether the store keeps a report of the study.
    bool HoldsStudyReport(const CDStudy* study) const;
    CReportMonitorWnd* GetWindow() const { return m_wnd.get(); }

    // The window of the active desktop, null when there is none.
    static CWnd* ActiveDesktopWindow();

private:
    std::unique_ptr<CWnd> m_host; // only without a desktop
    std::unique_ptr<CReportMonitorWnd> m_wnd;
};
