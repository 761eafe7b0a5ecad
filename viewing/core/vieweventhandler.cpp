/*
 * Answers the host's desktop events for the viewer: it fills menus, equips new viewer desktops,
 * decides whether a desktop may be left and passes commands on. Menu events are split by module
 * origin, then by the place the menu belongs to, and their content depends on permissions, the
 * Direct View setting and the active worklist. The real flag separates a popup about to be used
 * from a mere listing of what could be offered, which is why listings skip many of the checks.
 * Leaving a desktop and running commands are delegated to the command handler, with the worklists
 * as second taker for commands.
 */
#include "viewing/core/vieweventhandler.h"

#include "basecraft/security.h"
#include "common/desktop/lvbuttonmap.h"
#include "common/desktop/lvcombobtn.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvtooltabs.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "orderlink/rislist.h"
#include "paneforge/framework/menuutils.h"
#include "paneforge/framework/permissiondb.h"
#include "platform/syncobjects.h"
#include "platform/ui/menu.h"
#include "queuegrid/control/queuegrid.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/viewworklists.h"
#include "viewing/ui/viewdesktop.h"
#include "viewing/ui/viewtabcard.h"
#include "widgetry/monitorsystem.h"

#include <atomic>
#include <cstdint>

namespace {

constexpr int kOriginDataSelection = 3;

// Menus of the viewer's bundle.
constexpr UINT kMenuSelectionBar = 15112, kMenuSelectionList = 15039, kMenuViewerBar = 15609;
// Commands, and the texts of the items the handler makes.
constexpr UINT kCmdConfigure = 15103, kCmdHangingProtocols = 15592, kCmdCalibrate = 15560, kCmdViewFromOrigin = 15587,
               kCmdDirectView = 15589, kCmdViewInDeskTop = 15574, kCmdViewForced = 15586, kCmdAddToViewer = 15573;
constexpr UINT kTextView = 15011, kTextDirectView = 15116, kTextViewForced = 15118, kTextAddToViewer = 15120;

// What a viewer desktop gets: the layout combo box and its toolbars.
constexpr UINT kCmdLayoutCombo = 30532;
// The second mask holds every bit of the first and adds 1280 (3583 - 2303), so the AnnotMeas
// permission only ever adds to the defaults.
constexpr DWORD kToolbarsDefault = 2303, kToolbarsAnnotMeas = 3583;
struct SToolbar {
    UINT toolbar, small, large;
    bool visible;
    int permission; // -1: every user
};
// Permission is tested with "< 0", so only negative values mean every user; a permission numbered
// 0 would still be checked. One row needs a permission, and one starts visible.
constexpr SToolbar kToolbars[] = {
    {59409, 30239, 30240, false, -1}, {59408, 30232, 30233, false, -1}, {59441, 30243, 30244, false, -1},
    {59442, 30245, 30246, false, -1}, {59410, 30516, 30350, false, CViewModuleInfo::Filtering},
    {59411, 30356, 30358, false, -1}, {59407, 30231, 30234, false, -1}, {59448, 30927, 30928, true, -1},
    {59451, 30953, 30952, false, -1}, {59450, 30247, 30248, false, -1}};
constexpr UINT kContextToolbar = 59426, kContextSmall = 30931, kContextLarge = 30932;

// The submenus (menu, caption; 0 none) and items of a viewport's popup that
// the viewer offers when the host lists what a module can contribute.
struct SEntry {
    bool submenu;
    UINT id, text;
};
// An id alone does not identify a row: 10021 occurs seven times, each with another caption. The
// rows are added in this order.
constexpr SEntry kViewportListing[] = {
    {true, 10020, 0},      {true, 10108, 0},      {true, 10021, 10071},  {true, 10022, 10068},
    {true, 10030, 10078},  {true, 10023, 10069},  {true, 10024, 10067},  {true, 10021, 10001},
    {true, 10583, 10073},  {true, 10625, 10082},  {true, 10025, 10070},  {true, 10536, 10077},
    {false, 10062, 10002}, {false, 10063, 10075}, {false, 15596, 15596}, {false, 10116, 0},
    {false, 10064, 10076}, {false, 10974, 10003}, {true, 10021, 10072},  {true, 10021, 15117},
    {true, 30402, 30402},  {true, 10021, 15119},  {true, 10021, 15582},  {true, 10021, 15584},
    {false, 30527, 15121}, {false, 30837, 15162}};
constexpr UINT kMenuMonitorsMany = 10623, kMenuMonitorsOne = 10624, kTextMonitors = 10080;

bool Holds(int permission) { return CViewModuleInfo::Instance()->HasPermission(permission); }

// The active worklist control shows patients or studies of a query source.
bool IsActiveListSuitable() {
    // No worklist manager, no active control or a control without a list all count as not
    // suitable.
    ILVQueueGridMgr* grids = CLVListFacade::Config();
    CUIQueueGrid* grid = grids ? grids->GetActive() : nullptr;
    const ref_ptr<IRisList> list = grid ? grid->GetList() : ref_ptr<IRisList>();
    if (!list) return false;
    const ERisListType type = list->GetListType();
    return type == RIS_LIST_PATIENTS_OTHER || type == RIS_LIST_STUDIES_OTHER;
}

// A menu that already has a handle is kept as it is, so a popup filled earlier is not loaded over.
void Load(CMenu* menu, UINT id) {
    if (!menu->GetSafeHmenu()) menu->LoadMenu(id);
}

// Items go by command id, so their position in the menu resource does not matter.
void Remove(CMenu* menu, UINT id) {
    if (menu->GetSafeHmenu()) menu->DeleteMenu(id, MF_BYCOMMAND);
}

void Item(CMenu* menu, UINT id, UINT text) { NUIMenuUtils::AddMenuItem(menu, id, text, -1); }

// Despite the name, existing items are not removed; a popup is created only when the menu has no
// handle yet.
void Empty(CMenu* menu) {
    if (!menu->GetSafeHmenu()) menu->CreatePopupMenu();
}

// The worklist popup of the selection desktops, Direct View from an
// origin only where it is enabled.
void SelectionListPopup(CMenu* menu) {
    Load(menu, kMenuSelectionList);
    if (!CViewModuleInfo::Instance()->IsDirectViewEnabled()) Remove(menu, kCmdViewFromOrigin);
}

void SelectionDeskTopMenu(int menuOrigin, CMenu* menu, bool real) {
    const bool directView = CViewModuleInfo::Instance()->IsDirectViewEnabled();
    if (menuOrigin == MENU_ORIGIN_DESKTOP) {
        Load(menu, kMenuSelectionBar);
        if (!Holds(CViewModuleInfo::Configure)) Remove(menu, kCmdConfigure);
        if (!Holds(CViewModuleInfo::ManageHangingProtocols)) Remove(menu, kCmdHangingProtocols);
        // Calibration needs both the permission and an administrator; missing either one removes
        // the item.
        if (!Holds(CViewModuleInfo::CalibrateMonitors) || !CGSecurity::IsAdministrator()) Remove(menu, kCmdCalibrate);
        if (!directView) Remove(menu, kCmdViewFromOrigin);
        return;
    }
    if (menuOrigin != MENU_ORIGIN_QUEUEGRID) return;
    // Four outcomes follow. A listing gets the list popup plus the Direct View item. A real popup
    // over an unsuitable list gets the list popup alone. Over a suitable list it gets just the
    // Direct View item if that is enabled and ImportStudy is held, and otherwise nothing is added.
    const bool suitable = IsActiveListSuitable();
    if (!real || !suitable) SelectionListPopup(menu);
    if (real && !(suitable && directView && Holds(CViewModuleInfo::ImportStudy))) return;
    Empty(menu);
    Item(menu, kCmdDirectView, kTextDirectView);
}

void ViewerDeskTopMenu(int menuOrigin, CMenu* menu, bool real) {
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    if (menuOrigin == MENU_ORIGIN_DESKTOP) {
        // Without the permission the menu stays unloaded, and OnInitPopupMenu reports false if
        // nobody else gave it a handle.
        if (Holds(CViewModuleInfo::ViewWorklistShowAll)) Load(menu, kMenuViewerBar);
        return;
    }
    if (menuOrigin == MENU_ORIGIN_VIEWPORT) {
        // A real viewport popup is the viewport's own: this list feeds the preference page.
        if (real) return;
        Empty(menu);
        for (const SEntry& entry : kViewportListing) {
            if (entry.submenu)
                NUIMenuUtils::AddSubmenu(menu, entry.id, entry.text, -1);
            else
                Item(menu, entry.id, entry.text);
        }
        // A missing monitor system is treated like a single monitor.
        const bool many = CCtlMonitorSystem::Instance() && CCtlMonitorSystem::Instance()->IsMultiMonitor();
        NUIMenuUtils::AddSubmenu(menu, many ? kMenuMonitorsMany : kMenuMonitorsOne, kTextMonitors, -1);
        return;
    }
    if (menuOrigin != MENU_ORIGIN_QUEUEGRID) return;
    const bool suitable = IsActiveListSuitable();
    // This system has no data-selection desktop: its worklist popup, and
    // the choice of the list with the lists' definitions, are the pane's.
    if (real && suitable && !(info->IsDirectViewEnabled() && Holds(CViewModuleInfo::ImportStudy))) {
        SelectionListPopup(menu);
        CViewWorklists::AddListChoice(menu);
        return;
    }
    // A desktop that imports from an origin takes nothing else.
    if (real && info->IsDeskTopBusy(nullptr)) {
        // The popup has a handle but gains no items, so OnInitPopupMenu still answers true.
        Empty(menu);
        return;
    }
    SelectionListPopup(menu);
    // In a real popup only the main desktop offers to view; other desktops are left with adding to
    // the viewer. A listing shows both kinds.
    if (!real || info->IsMainDeskTop(nullptr)) {
        if (!real || !suitable) {
            Item(menu, kCmdViewInDeskTop, kTextView);
            Item(menu, kCmdViewForced, kTextViewForced);
        } else {
            // Reached only by a real popup over a suitable list with Direct View enabled and
            // ImportStudy held, as the other suitable cases returned above. The item therefore
            // runs the Direct View command, under the plain view caption.
            Item(menu, kCmdDirectView, kTextView);
        }
    }
    Item(menu, kCmdAddToViewer, kTextAddToViewer);
    CViewWorklists::AddListChoice(menu);
}

// Windows accepts a small integer id in place of a resource name when it is carried in the pointer
// value; the pointer must never be read as text.
const wchar_t* ResourceOf(UINT id) { return reinterpret_cast<const wchar_t*>(static_cast<std::uintptr_t>(id)); }

} // namespace

CViewEventHandler* CViewEventHandler::Instance() {
    static CCriticalSection s_sect;
    static std::atomic<CViewEventHandler*> s_made{nullptr};
    if (CViewEventHandler* made = s_made.load()) return made;
    CCritSecLock lock(s_sect);
    // Never deleted before the library goes: the dispatcher keeps it.
    static CViewEventHandler* s_handler = new CViewEventHandler;
    // Stored after construction and under the lock, so a caller that skips the lock gets a
    // complete handler.
    s_made.store(s_handler);
    return s_handler;
}

int CViewEventHandler::GetModuleOrigin() { return MODULE_ORIGIN_VIEWER; }

bool CViewEventHandler::OnInitPopupMenu(int moduleOrigin, int menuOrigin, CMenu* menu, IMenuData_01*, bool real) {
    if (!menu) return false;
    if (moduleOrigin == kOriginDataSelection)
        SelectionDeskTopMenu(menuOrigin, menu, real);
    else if (moduleOrigin == MODULE_ORIGIN_VIEWER)
        ViewerDeskTopMenu(menuOrigin, menu, real);
    // The answer tells whether the menu has a handle, whoever created it. An origin handled by
    // neither branch leaves the menu untouched.
    return menu->GetSafeHmenu() != nullptr;
}

// Permissions are read at this moment, so a desktop keeps the toolbars it was created with. The
// context toolbar is created before its buttons are added under the same id.
void CViewEventHandler::OnDeskTopCreated(int moduleOrigin, CLVDeskTop* desktop) {
    if (moduleOrigin != MODULE_ORIGIN_VIEWER || !desktop) return;
    const DWORD mask = Holds(CViewModuleInfo::AnnotMeas) ? kToolbarsAnnotMeas : kToolbarsDefault;
    if (CLVButtonMap* buttons = desktop->GetButtonMap())
        buttons->AddWndButton(&CLayoutComboBtn::classCLayoutComboBtn, kCmdLayoutCombo, kCmdLayoutCombo, 0, 0x300003,
                              350, 40, 350);
    desktop->DefineDefaultViewingToolBars(mask, 0);
    for (const SToolbar& bar : kToolbars)
        if (bar.permission < 0 || Holds(bar.permission))
            desktop->InstantiateToolBar(bar.toolbar, ResourceOf(bar.small), ResourceOf(bar.large), 0, bar.visible);
    desktop->CreateContextToolbar(kContextToolbar);
    desktop->AddContextToolbar(kContextToolbar, kContextSmall, kContextLarge);
}

bool CViewEventHandler::CanChange(int moduleOrigin, CLVDeskTop* desktop, bool flag, int value) {
    if (moduleOrigin != MODULE_ORIGIN_VIEWER) return true;
    auto* viewer = dynamic_cast<CViewDeskTop*>(desktop);
    // Not read again: the reference keeps the current item alive until this method returns, even
    // if MayLeave or the release below lets go of it.
    const ref_ptr<CRefObject> busy = viewer ? viewer->GetCurrentItem() : ref_ptr<CRefObject>();
    // Asked before anything is released, so a refusal leaves the desktop with all its viewed
    // items. A desktop of another class is still asked about, but has nothing released here.
    if (!CViewCommandHandler::Instance()->MayLeave(flag, value)) return false;
    if (viewer) viewer->ReleaseViewedItems();
    return true;
}

void CViewEventHandler::OnDeskTopDestroyed(int moduleOrigin, CLVDeskTop*) {
    if (moduleOrigin == MODULE_ORIGIN_VIEWER) CViewCommandHandler::Instance()->OnDeskTopLeft();
}

void CViewEventHandler::AddTooltabs(int moduleOrigin, CLVTooltabs* tooltabs) {
    // The data-selection desktops offer viewing with a layout; the viewer's own
    // desktops get their key-image and presentation-state cards from the desktop.
    if (moduleOrigin == kOriginDataSelection && tooltabs) tooltabs->AddTab(std::make_unique<CViewTabCard>(), nullptr);
}

// The command handler has the first say, and the worklists see only what it did not take.
bool CViewEventHandler::OnCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    return CViewCommandHandler::Instance()->OnCmdMsg(id, code, extra, handlerInfo) != FALSE ||
           CViewWorklists::Instance()->OnCmdMsg(id, code, extra, handlerInfo) != FALSE;
}
