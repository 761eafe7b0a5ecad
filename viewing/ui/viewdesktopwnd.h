// CViewDeskTopWnd: the frame window of a viewer desktop on one monitor:
// the module frame with the viewer's tool tabs (docked at the left or the
// right edge only), the thumbnail index and the worklist pane (top or
// bottom edge, shown on the desktop's first window by default). CViewToolBarMgr is its toolbar
// manager, through which a saved layout makes the viewer's bars again.
#pragma once

#include "common/desktop/lvdesktopwnd.h"
#include "common/desktop/lvtoolbarmgr.h"

class CViewDeskTopWnd : public CLVDeskTopWnd {
public:
    // The tool tabs' cards in their order (ETabType values).
    static constexpr int kTabOrder[] = {15, 16, 17, 18, 20, 19, 21, 14, 27, 24, 29, 9, 23, 28};

    CViewDeskTopWnd();
    ~CViewDeskTopWnd() override;

    CString GetRuntimeClassName() const override { return L"CViewDeskTopWnd"; }
    // The base's completion; a layout saved without the report area gets it.
    bool FinalizeCreate() override;
    CControlBar* CreateTooltabs() override;
    // The desktop's report area makes its bar on this frame; null (logged) when it cannot.
    CUIReportAreaWnd* CreateReportArea() override;
    // The worklist pane over the active worklist control's view, list and
    // caption; null when its window cannot be made.
    CControlBar* CreateListWnd();

protected:
    // The viewer's menu comes with its commands; none yet.
    CMenu* CreateDesktopMenu() override { return nullptr; }
    // A fresh layout: the tool tabs, the thumbnail index, the report area,
    // the worklist pane (hidden on every window but the desktop's first).
    void CreateControlBars() override;
};

class CViewToolBarMgr : public CLVToolBarMgr {
public:
    explicit CViewToolBarMgr(CFrameWnd* frame);
    ~CViewToolBarMgr() override;

    // The report area and the worklist pane from the frame, the others as
    // the module frame makes them; the frame owns each bar made here.
    CControlBar* DynCreateControlBar(SECControlBarInfo* info) override;
};
