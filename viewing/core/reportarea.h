// CReportArea: a viewer desktop's report area. It owns the reporting
// module's reporter, keeps which frame (monitor) shows which study and puts
// each study's report in the report-area bar of the lowest-numbered frame
// that shows it. CReportAreaWnd is that bar (id 10971), one per frame.
#pragma once

#include "paneforge/viewing/reportarea.h"

#include <memory>
#include <set>
#include <vector>

class CDDicomIOD;
class CGUID;
class CUIChildWndEx;
class CUIDeskTop;
class IReportingWnd;
namespace NDcm {
class CSet;
}

class CReportArea : public CUIReportArea {
public:
    // The bar's control id on every frame.
    static constexpr UINT kBarId = 10971;

    // owner: the desktop whose active viewport names the active study; none
    // means the viewer's active desktop.
    explicit CReportArea(CUIDeskTop* owner = nullptr);
    ~CReportArea() override;

    CUIReportAreaWnd* CreateReportAreaWnd(SECToolBarManager* manager, CUIReportArea* area) override;
    void OnSelectStudy(const CUIMsgSelectStudy& message) override { SelectStudies(message.m_studies); }
    void OnNewStudy(CUIViewport* viewport, CDStudy* study, CDStudy* previous) override;
    void OnActiveStudy(CDStudy* study) override { SetActiveStudy(study); }

    // The reporter of the host's reporting factory (id 6) when it offers
    // reporting to the viewer; false (and no reporter) otherwise.
    bool ConnectReporter();
    IReportingWnd* GetReporter() const { return m_reporter.get(); }
    // Whether the reporting factory offers reporting to the viewer.
    static bool IsReportingAvailable();

    bool SelectStudies(const RG<CDStudy*>& studies);
    const RG<CDStudy*>& GetSelectedStudies() const { return m_selected; }
    // The studies whose reports show; false without a reporter.
    bool GetShownStudies(RG<CDStudy*>* studies);
    bool TestStudy(CDStudy* study);
    bool SetActiveStudy(CDStudy* study);
    // 4 (no report) without a reporter.
    int GetReportState(CDStudy* study);
    bool FinishStudyReport(CDStudy* study);
    // The reporter shows the reports of the selected studies and each one
    // goes to its frame; false (logged) when the reporter cannot list its studies.
    bool FinishReports();
    // Every report goes to the frame its study's placements name.
    void UpdateReports();
    // False (logged) without a reporter.
    bool RemoveAllReports();
    bool AddReport(CDDicomIOD* object);
    // True without a reporter.
    bool IsReadyToLeave(CDStudy* study);
    // The data set of the active worklist control's selected study of that
    // UID; false (logged) without a control or such a study.
    bool GetStudyFromSelection(const CGUID& studyUID, NDcm::CSet* set);
    // The reporter's window inside a bar; null without a reporter.
    CUIChildWndEx* CreateMonitorWnd(CWnd* bar, const CRect& rect);

    // The bars tell the area when the user floats, docks or swaps them.
    void OnWindowFloated(int index);
    void OnWindowDocked(int index);
    void OnWindowsSwapped(CUIReportAreaWnd* from, CUIReportAreaWnd* to);
    // While the area moves its bars itself, they do not bring the desktop's windows in step.
    bool IsBusy() const { return m_busy; }
    bool IsFloating() const { return m_floating; }

    // One study shown by count viewports of the frame of bar window.
    struct SPlacement {
        CDStudy* study;
        int window;
        int count;
    };
    const std::vector<SPlacement>& GetPlacements() const { return m_placements; }

private:
    int LastIndex() const { return GetReportAreaWndCount() - 1; }
    // The first visible bar from index upwards, else downwards, else the last.
    int NearestVisibleWindow(int index) const;
    void PlaceReport(CDStudy* study);
    void ApplyPlacements();
    // The index of the first bar on the frame that holds wnd; -1 when none does.
    int WindowOfFrameHolding(CWnd* wnd) const;
    static void ShowBar(CUIReportAreaWnd* bar, bool show);

    CUIDeskTop* m_owner;
    std::unique_ptr<IReportingWnd> m_reporter;
    bool m_floating = false;
    std::vector<SPlacement> m_placements;
    bool m_initialising = true;
    bool m_busy = false;
    RG<CDStudy*> m_selected;
    // The bars a float hid, shown again when it docks.
    std::set<int> m_hiddenByFloat;
};

class CReportAreaWnd : public CUIReportAreaWnd {
public:
    CReportAreaWnd(SECToolBarManager* manager, CReportArea* area);
    ~CReportAreaWnd() override;

    // The bar on parent (a frame); without reporting it is made hidden.
    bool CreateWnd(CWnd* parent) override;
    // With reporting, the reporter's window fills the bar.
    void PostCreate() override;
    int GetDefaultShow() override { return m_available ? 1 : 0; }

    void OnBarEndDock() override;
    void OnBarEndFloat() override;
    void OnSwap(CUIControlBar* other) override;
    void SyncDeskTops() override;

    bool IsReportingAvailable() const { return m_available; }
    CUIChildWndEx* GetHosted() const { return m_hosted; }

    DECLARE_MESSAGE_MAP()

protected:
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();

private:
    CReportArea* Area() const { return static_cast<CReportArea*>(GetReportArea()); }

    CUIChildWndEx* m_hosted = nullptr; // the reporter's
    bool m_available = false;
};
