// CUIViewingSubArea: the part of a viewing area on one monitor group. It
// owns one viewing-area window per monitor of the group and the series
// areas laid out by one layout; the layout is computed in the union of the
// windows' monitors and cut along the monitor borders into the windows.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "paneforge/viewing/areabase.h"
#include "platform/geometry.h"

#include <memory>

class CCtlMonitorGroup;
class CUISeriesArea;
class CUIViewingArea;
class CUIViewingAreaWnd;
class CVLayout;
class CWnd;

class CUIViewingSubArea : public CUIAreaBase {
public:
    explicit CUIViewingSubArea(CCtlMonitorGroup* group);
    // The windows go first, then the series areas.
    ~CUIViewingSubArea() override;

    void SetViewingArea(CUIViewingArea* area);
    CUIViewingArea* GetViewingArea() const;
    CCtlMonitorGroup* GetMonitorGroup() const { return m_group; }
    CVLayout* GetLayout() const { return m_layout.get(); }
    int GetWindowCount() const { return m_windows.GetSize(); }
    CUIViewingAreaWnd* GetWindow(int index) const { return m_windows[index]; }
    // The sub-area owns the window from now on.
    void AddWindow(CUIViewingAreaWnd* wnd);

    CUISeriesArea* GetSeriesArea(int index) const;
    CUISeriesArea* GetActiveSeriesArea() const;
    // Takes ownership.
    void AddSeriesArea(CUISeriesArea* area);
    // Puts area at a valid index; the replaced one goes to the caller.
    std::unique_ptr<CUISeriesArea> SetSeriesArea(int index, CUISeriesArea* area);

    // The union of the monitors of the windows.
    CRect GetVirtualRect() const;
    // For each window, the part of rect on its monitor (when not empty); 1.
    int SplitVirtualRectOverWindows(const CRect& rect, RG<CRect>* rects, RG<CUIViewingAreaWnd*>* windows) const;
    // The first window whose monitor holds rect entirely, else null.
    static CUIViewingAreaWnd* GetWindowFromVirtualRect(const CRect& rect, const RG<CUIViewingAreaWnd*>& windows);
    // The first window whose parent window holds the screen point.
    CUIViewingAreaWnd* GetViewingAreaWndAt(CPoint point) const;
    // The window of the list that wnd is or lies in.
    CUIViewingAreaWnd* GetViewingAreaWndForChild(CWnd* wnd) const;

    void ShowUpDownButtons(bool moreSeries, bool moreFrames);
    void EnableAllWindows(bool enable);
    void CollapseFullScreen();
    bool HasFullScreen() const;
    void ShowControlBar(UINT id, bool show, bool delay);
    // Each series area clears itself; false at the first that refuses.
    bool ClearArea(bool force);

    // Builds the series areas from the layout in the virtual rectangle.
    void CreateLayout(ref_ptr<CVLayout> layout);
    // One row of as many columns as there are windows.
    void CreateDefaultLayout();

protected:
    void SendActivationNotification() override {}

private:
    RG<CUIViewingAreaWnd*> m_windows; // owned
    ref_ptr<CVLayout> m_layout;
    CCtlMonitorGroup* m_group;
};
