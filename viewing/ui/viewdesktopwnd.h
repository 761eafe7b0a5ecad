// CViewDeskTopWnd: the frame window of a viewer desktop on one monitor:
// the module frame with the viewer's tool tabs (docked at the left or the
// right edge only), the thumbnail index and the worklist pane (top or
// bottom edge, shown on the desktop's first window by default). CViewToolBarMgr is its toolbar
// manager, through which a saved layout makes the viewer's bars again.
#pragma once

#include "common/desktop/lvdesktopwnd.h"
#include "common/desktop/lvtoolbarmgr.h"

#include <memory>

class CLVSpecialCommandsPage;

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

    // ---- commands (viewmenus.cpp) ----
    // Menu 15116 with the viewport's popups, trimmed by the viewer
    // permissions (the caller owns it); null (logged) without its Study or Image popup.
    CMenu* CreateDesktopMenu() override;
    // The command blocks of the viewer's extra commands.
    static constexpr UINT kFirstDefaultProtocol = 19885, kLastDefaultProtocol = 19984;
    static constexpr UINT kFirstCutlineSet = 30412, kLastCutlineSet = 30511;
    // The base's, then four bar commands, the active image's filters (with
    // "Filtering"), the default hanging protocols and the special commands.
    CUICommandList* CreateExtraCommands() override;
    // The cutline sets are no menu commands of their own.
    void RemoveDynamicMenuCommands(CUICommandList* list) override;
    // The shortcuts of filters, protocols and special commands follow the list.
    void ShortcutMaintenance(CUIShortcutTable* table, CUICommandList* list) override;
    // The common pages, then the special-commands page (the frame keeps it).
    void OnToolsCustomize(CPropertySheet* sheet, CCustomizeShortcuts* shortcuts) override;

protected:
    // The active viewport fills its popups first; the popup is tidied after.
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    // A fresh layout: the tool tabs, the thumbnail index, the report area,
    // the worklist pane (hidden on every window but the desktop's first).
    void CreateControlBars() override;

    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CLVSpecialCommandsPage> m_specialCommandsPage;
};

class CViewToolBarMgr : public CLVToolBarMgr {
public:
    explicit CViewToolBarMgr(CFrameWnd* frame);
    ~CViewToolBarMgr() override;

    // The report area and the worklist pane from the frame, the others as
    // the module frame makes them; the frame owns each bar made here.
    CControlBar* DynCreateControlBar(SECControlBarInfo* info) override;
};
