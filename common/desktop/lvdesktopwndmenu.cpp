// The frame window's completion: its menu with the modules' contributions,
// the layout menu's control-bar commands, the status bar, and the extra
// commands shortcuts can be bound to.
#include "common/desktop/lvdesktopwnd.h"

#include "basecraft/userinfo.h"
#include "common/desktop/lvcontrolbarcmds.h"
#include "common/desktop/lvdesktop.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/dyncommands.h"
#include "common/services/systeminfo.h"
#include "paneforge/framework/bariterator.h"
#include "paneforge/framework/commandlist.h"
#include "paneforge/framework/menuutils.h"
#include "paneforge/framework/uicontrolbar.h"
#include "paneforge/viewing/zoompresets.h"
#include "platform/ui/dc.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/msgstr.h"
#include "widgetry/wndutils.h"

namespace {

constexpr UINT kDeskMenuViewingArea = 30397, kDeskMenuViewingAreaText = 30734;
constexpr UINT kDeskMenuLayoutSingle = 10623, kDeskMenuLayoutMulti = 10624, kDeskMenuLayoutCaption = 10080;
constexpr UINT kDeskMenuPrefix = 30803, kDeskMenuShow = 30804, kDeskMenuAllWindows = 30805, kDeskMenuHide = 30806,
               kDeskMenuToggleItem = 30807, kDeskMenuToggle = 30808, kDeskMenuThisWindow = 30809,
               kDeskMenuSingleItem = 30836;
constexpr UINT kDeskMenuPaneBlanks = 30959, kDeskMenuPaneUser = 30958;
constexpr int kDeskMenuKindMenuDesktop = 1;
constexpr int kDeskMenuOriginViewer = 2;
// Modules without viewing areas of their own.
constexpr int kDeskMenuOriginDataSelector = 3, kDeskMenuOriginAcquire = 4, kDeskMenuOriginMpr = 6;

CString DeskMenuText(UINT id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text;
}

// The layout submenu: the popup whose first item is the placeholder.
CMenu* DeskMenuFindLayout(CMenu* menu) {
    for (int i = 0; i < menu->GetMenuItemCount(); ++i)
        if (CMenu* sub = menu->GetSubMenu(i))
            if (sub->GetMenuItemCount() > 0 && sub->GetMenuItemID(0) == CLVDeskTopWnd::kCmdLayoutPlaceholder)
                return sub;
    return nullptr;
}

bool DeskMenuReportingAvailable(int origin) {
    ILVSystemInfo_01* system = CSystemInfo::Instance();
    auto* factory = system ? dynamic_cast<IReportsFactory*>(system->QueryInterface(QI_REPORTS_FACTORY)) : nullptr;
    return factory && factory->IsReportingAvailable(origin);
}

} // namespace

bool CLVDeskTopWnd::FinalizeCreate() {
    CLVDeskTop* desk = GetLVDeskTop();
    m_menu.reset(CreateDesktopMenu());
    if (m_menu) {
        if (g_pEventDispatcher && desk) {
            const int origin = static_cast<int>(desk->GetModuleOrigin());
            g_pEventDispatcher->OnInitPopupMenu(origin, kDeskMenuKindMenuDesktop, m_menu.get(), nullptr, true);
            // The workstation has no data-selection desktop: the viewer's menu bar carries the menus the
            // modules give that desktop's bar (the viewer's configuration, hanging protocols, reports...).
            if (origin == kDeskMenuOriginViewer)
                g_pEventDispatcher->OnInitPopupMenu(kDeskMenuOriginDataSelector, kDeskMenuKindMenuDesktop,
                                                    m_menu.get(), nullptr, true);
        }
        bool show = true;
        if (desk) desk->GetKeyUser().GetTagBool(&show, L"ShowMenu");
        if (show)
            if (CWnd* parent = GetParent()) parent->SetMenu(m_menu.get());
    }
    SECToolBarManager* manager = GetControlBarManager();
    if (manager && !m_defaultToolbars.empty()) manager->LoadToolBarResource();
    int nothingStored = 0;
    LoadState(&nothingStored);
    if (nothingStored) {
        CreateControlBars();
        if (desk) desk->SaveAllStatesPermanent(false);
    }
    if (desk) desk->UpdateContextToolbars();
    CompleteLayoutMenu();
    if (CWnd* parent = GetParent()) parent->DrawMenuBar();
    ApplyFilteredShortcuts();
    SetupStatusBar();
    return true;
}

void CLVDeskTopWnd::CompleteLayoutMenu() {
    CMenu* layout = m_menu ? DeskMenuFindLayout(m_menu.get()) : nullptr;
    if (!layout) return;
    layout->DeleteMenu(0, MF_BYPOSITION);
    CLVDeskTop* desk = GetLVDeskTop();
    const int origin = desk ? static_cast<int>(desk->GetModuleOrigin()) : 0;
    if (origin != kDeskMenuOriginDataSelector && origin != kDeskMenuOriginAcquire && origin != kDeskMenuOriginMpr) {
        NUIMenuUtils::AddMenuItem(layout, kDeskMenuViewingArea, kDeskMenuViewingAreaText, -1);
        NUIMenuUtils::AddSubmenu(
            layout, CCtlMonitorSystem::Instance()->IsMultiMonitor() ? kDeskMenuLayoutMulti : kDeskMenuLayoutSingle,
            kDeskMenuLayoutCaption, -1);
    }
    const CCtlMonitorGroup* group = CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(this);
    const bool severalMonitors = group && group->GetMonitorCount() > 1;
    const CString prefix = DeskMenuText(kDeskMenuPrefix);
    for (TUIBarIterator<CUIControlBar> it(this); it; ++it) {
        CUIControlBar* bar = it;
        if (!(bar->GetExBarStyle() & SECControlBar::CBRS_EX_GRIPPER_CLOSE)) continue;
        const UINT id = static_cast<UINT>(bar->GetDlgCtrlID());
        if (id == kBarReportArea && !DeskMenuReportingAvailable(origin)) continue;
        SECControlBarInfo info;
        if (!bar->GetBarInfo(&info)) continue;
        CString name;
        bar->GetWindowText(name);
        const int kind = severalMonitors ? static_cast<int>(bar->GetBarType()) : UIBarApart;
        const auto add = [this](std::unique_ptr<CLVDynCommand> command) { return m_dynCommands->AddCommand(&command); };
        if (kind == UIBarNormal) {
            CMenu popup;
            popup.CreatePopupMenu();
            const CString base = prefix + name + L":";
            const CString all = L"/" + DeskMenuText(kDeskMenuAllWindows);
            const UINT show = add(
                std::make_unique<CDynCommandShowControlBar>(this, id, base + DeskMenuText(kDeskMenuShow) + all, true));
            NUIMenuUtils::AddMenuItemI18N(&popup, show, DeskMenuText(kDeskMenuShow), -1);
            const UINT hide = add(
                std::make_unique<CDynCommandShowControlBar>(this, id, base + DeskMenuText(kDeskMenuHide) + all, false));
            NUIMenuUtils::AddMenuItemI18N(&popup, hide, DeskMenuText(kDeskMenuHide), -1);
            const UINT toggle = add(std::make_unique<CDynCommandShowOrHideControlBar>(
                this, id, base + DeskMenuText(kDeskMenuToggle) + L"/" + DeskMenuText(kDeskMenuThisWindow)));
            NUIMenuUtils::AddMenuItemI18N(&popup, toggle, DeskMenuText(kDeskMenuToggleItem), -1);
            NUIMenuUtils::AddSubmenuI18N(layout, &popup, L"&" + name, -1);
        } else if (kind == UIBarCloseOnGroup) {
            const CString toggle = DeskMenuText(kDeskMenuToggle);
            const UINT cmd = add(std::make_unique<CDynCommandShowControlBarSingle>(
                this, id, prefix + toggle + L" " + name, true, false));
            NUIMenuUtils::AddMenuItemI18N(layout, cmd, toggle + L" &" + name, -1);
        } else {
            const UINT cmd = add(std::make_unique<CDynCommandShowControlBarSingle>(
                this, id, prefix + DeskMenuText(kDeskMenuToggle) + L" " + name, false,
                bar->GetBarType() == UIBarApart));
            NUIMenuUtils::AddMenuItemI18N(layout, cmd, CUIMsgStr(kDeskMenuSingleItem, 1) << name, -1);
        }
    }
}

void CLVDeskTopWnd::SetupStatusBar() {
    CStatusBar* bar = GetStatusBar();
    if (!bar->GetSafeHwnd()) return;
    NUIWndUtils::PerformRescale(bar, false, true, true);
    RecalcLayout();
    static const UINT panes[] = {ID_SEPARATOR,      ID_SEPARATOR,      kDeskMenuPaneBlanks,
                                 kDeskMenuPaneUser, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
    bar->SetIndicators(panes, static_cast<int>(sizeof(panes) / sizeof(panes[0])));
    const CString user = NGUserInfo::GetUserNameW();
    CClientDC dc(bar);
    CFont* old = dc.SelectObject(bar->GetFont());
    const int blanks = dc.GetTextExtent(CString(L' ', 30)).cx;
    const int userWidth = dc.GetTextExtent(user).cx;
    dc.SelectObject(old);
    UINT id = 0, style = 0;
    int width = 0;
    bar->GetPaneInfo(2, id, style, width);
    bar->SetPaneInfo(2, id, style, blanks);
    bar->GetPaneInfo(3, id, style, width);
    bar->SetPaneInfo(3, id, style, userWidth);
    bar->SetPaneText(3, user);
}

CUICommandList* CLVDeskTopWnd::CreateExtraCommands() {
    auto* list = new CUICommandList;
    list->GetModalityWindowPresets();
    RG<CString> names;
    if (CUIZoomPresetMgr* zooms = CUIZoomPresetMgr::Instance())
        for (int i = 0; i < zooms->GetPresetCount() && i < 100; ++i) names.Add(zooms->GetPreset(i).GetName());
    list->AppendCmdRange(10197, 10296, &names, L"Image:Zoom:", DeskMenuText(10810));
    static const struct {
        UINT id, name, description;
    } fixed[] = {{10767, 10815, 10816}, {30520, 30739, 30740}, {30522, 30741, 30742}, {30517, 30743, 30744},
                 {30521, 30745, 30746}, {30523, 30747, 30748}, {30519, 30749, 30750}, {30524, 30751, 30750},
                 {30518, 30752, 30753}, {30135, 30754, 30755}, {30136, 30756, 30757}};
    for (const auto& command : fixed)
        list->Add(CUICommand(command.id, DeskMenuText(command.name), DeskMenuText(command.description), false));
    return list;
}
