// CReportMonitorWnd: a place on screen where report dialogs live, either
// one report filling it or a tab list with one tab per report; reports
// move between such windows without being made again. CDerivedImageFinder
// finds a lossy image made from a referenced one.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "modelcore/treevisitor.h"
#include "platform/cstring.h"
#include "widgetry/childwndex.h"
#include "widgetry/tabctrlex.h"

#include <memory>
#include <vector>

class CDC;
class CDImage;
class CDStudy;
class CReporter;
class CStudyReportDlg;
class CWndStoreStudyReport;

class CReportMonitorWnd : public CUIChildWndEx {
public:
    // The reporter is not owned and may be null (a report store's window).
    explicit CReportMonitorWnd(CReporter* reporter);
    // Deletes every report dialog held.
    ~CReportMonitorWnd() override;

    // The window of template 26103 under the parent, at the rectangle.
    bool Create(CWnd* parent, const CRect& rect);

    // False in tab mode with reports held; replaces a single report.
    bool SetSingleReport(std::unique_ptr<CStudyReportDlg> report);
    // False unless in tab mode; a position outside the list appends.
    bool AddReport(std::unique_ptr<CStudyReportDlg> report, int position, bool* createdAsTab);
    bool SwitchToTabs();
    // An empty window shows one report from now on; false when it holds reports.
    bool SetSingleMode();
    bool Clear();
    // -1: the last report.
    bool RemoveReportAt(int index);
    bool RemoveCurrentReport();
    // index -1: the last report; position -1: the target's end.
    bool MoveReport(int index, CReportMonitorWnd* target, int position);
    bool MoveAllReports(CReportMonitorWnd* target);
    bool MoveStudyReport(const CDStudy* study, CReportMonitorWnd* target);
    void TakeIntoStore(CWndStoreStudyReport* store);
    bool CollectStudies(RG<CDStudy*>* studies, RG<CString>* titles);
    int FindReport(const CDStudy* study);
    bool SelectStudy(const CDStudy* study);
    bool SelectReport(int index);
    CDStudy* GetCurrentStudy();
    bool StoreStudyReport(const CDStudy* study);
    bool GetReportState(const CDStudy* study, int* state);
    bool CanLeaveReport(const CDStudy* study, bool* canLeave);
    // The study's report printed and the export audited; false when the study
    // has no report here or the report was not printed, and then *cancelled
    // (when given) tells whether the user cancelled the printing.
    bool PrintStudy(const CDStudy* study, CDC* printer, const CString& printerName, bool* cancelled = nullptr);
    CDImage* FindImage(const CGUID& sopInstanceUID);
    CDImage* FindDerivedImage(const CGUID& sopInstanceUID);
    // Reports whose study the workstation can open.
    int CountLocalStudies();

    int GetReportCount() const { return static_cast<int>(m_reports.size()); }
    CStudyReportDlg* GetReportAt(int index) const { return m_reports.at(static_cast<std::size_t>(index)).get(); }
    bool IsTabMode() const { return m_tabMode; }
    CUITabCtrlEx& GetTabCtrl() { return m_tabs; }
    CReporter* GetReporter() const { return m_reporter; }

protected:
    BOOL OnInitDialog() override;

private:
    // Creates the report's window here and loads its content; false when it could not be created.
    bool CreateReport(CStudyReportDlg* report);
    // Over the tab control's rectangle, following the window's size.
    void FillWindow(CStudyReportDlg* report);
    CRect TabsRect();
    void ShowTabs(bool show);

    CUITabCtrlEx m_tabs;
    CReporter* m_reporter;
    bool m_tabMode = true;
    std::vector<std::unique_ptr<CStudyReportDlg>> m_reports;
};

class CDerivedImageFinder : public CDTreeVisitor {
public:
    CGUID m_uid;
    CDImage* m_found = nullptr;

private:
    bool OnImage(CDImage* image) override;
};
