/*
 * Runs a module desktop's frame window: its toolbars, control bars, accelerator tables, menus,
 * tooltips and help. Toolbar definitions coming from the desktop are handed to the toolbar manager
 * and also remembered, and that record later decides which buttons may stay and what the customise
 * page offers. The shortcuts are filtered against the menu and the extra commands on first
 * activation; private copies of the resulting accelerator tables, with and without arrow keys, are
 * then reinstalled whenever the window is activated again. Commands go to the dynamic commands
 * first and then to the base class. The show commands act on the active desktop's bars, while
 * their check marks tell of this window.
 */
#include "common/desktop/lvdesktopwnd.h"

#include "basecraft/eventlog.h"
#include "common/desktop/lvcombobtn.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvtoolbarcmdpage.h"
#include "common/desktop/lvtoolbarmgr.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/dyncommands.h"
#include "common/services/systeminfo.h"
#include "paneforge/framework/bariterator.h"
#include "paneforge/framework/commandlist.h"
#include "paneforge/framework/dockbar.h"
#include "paneforge/framework/menuutils.h"
#include "paneforge/framework/shortcuttable.h"
#include "paneforge/framework/uicontrolbar.h"
#include "paneforge/framework/uitoolbar.h"
#include "paneforge/viewing/thumbnails/createctrlexception.h"
#include "paneforge/viewing/thumbnails/thumbsheetselector.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingareawnd.h"
#include "paneforge/viewing/viewport.h"
#include "platform/ui/accel.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/menu.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/resources.h"
#include "platform/ui/toolbtn.h"
#include "platform/ui/winapp.h"
#include "widgetry/monitorsystem.h"

#include <cstdint>
#include <vector>

namespace {

constexpr UINT kDeskWndCmdShowToolTabs = 30348, kDeskWndCmdShowThumbSheet = 30345, kDeskWndCmdShowReport = 30347,
               kDeskWndCmdShowSelector = 30349, kDeskWndCmdShowViewingArea = 30397;
constexpr UINT kDeskWndCmdCustomize = 30121;
constexpr UINT kDeskWndHelp = 57670, kDeskWndDefaultHelp = 57671;
constexpr int kDeskWndLogThumbSheet = 32632;
// The commands of the image menu the active viewport fills, when the popup holds 10063.
constexpr UINT kDeskWndImageMenuMarker = 10063;
constexpr UINT kDeskWndViewportSubmenus[] = {10020, 10030, 10022, 10023, 10024, 10583, 10625, 10025, 10108};
// The dynamic-command entries of shortcut tables, and the menu's own dynamic commands.
constexpr UINT kDeskWndShortcutDynFirst = 10298, kDeskWndShortcutDynLast = 10397;
constexpr UINT kDeskWndMenuDynFirst = 9000, kDeskWndMenuDynLast = 9499;

// A copy of an accelerator table the frame may keep beside the one it hands out.
HACCEL DeskWndCopyAccel(HACCEL table) {
    if (!table) return nullptr;
    // Without a buffer the call only returns the number of entries, which sizes the vector for the
    // second call.
    const int count = CopyAcceleratorTable(table, nullptr, 0);
    // An empty table gives null too, so callers see no difference between no table and no entries.
    // A handle that is returned belongs to the caller.
    if (count <= 0) return nullptr;
    std::vector<ACCEL> entries(static_cast<std::size_t>(count));
    CopyAcceleratorTable(table, entries.data(), count);
    return CreateAcceleratorTable(entries.data(), count);
}

// Clears the handle as well, so a second call on the same one does nothing instead of destroying
// it twice.
void DeskWndDestroyAccel(HACCEL* table) {
    if (*table) DestroyAcceleratorTable(*table);
    *table = nullptr;
}

// The handle is tested first because a bar object can exist without its window. A bar inside a
// hidden parent also counts as not visible.
bool DeskWndBarVisible(const CControlBar* bar) { return bar && bar->GetSafeHwnd() && bar->IsWindowVisible(); }

} // namespace

BEGIN_MESSAGE_MAP(CLVDeskTopWnd, CUIDeskTopWnd)
ON_WM_INITMENUPOPUP()
ON_WM_SETFOCUS()
ON_WM_ACTIVATE()
ON_WM_KILLFOCUS()
ON_WM_CONTEXTMENU()
ON_COMMAND(kDeskWndCmdShowToolTabs, OnLayoutShowToolTabs)
ON_COMMAND(kDeskWndCmdShowThumbSheet, OnLayoutShowPictorialViewing)
ON_COMMAND(kDeskWndCmdShowReport, OnLayoutShowReport)
ON_COMMAND(kDeskWndCmdShowSelector, OnLayoutShowSelector)
ON_COMMAND(kDeskWndCmdShowViewingArea, OnLayoutShowViewingArea)
ON_UPDATE_COMMAND_UI(kDeskWndCmdShowToolTabs, OnUpdateLayoutShowToolTabs)
ON_UPDATE_COMMAND_UI(kDeskWndCmdShowThumbSheet, OnUpdateLayoutShowThumbSheet)
ON_UPDATE_COMMAND_UI(kDeskWndCmdShowReport, OnUpdateLayoutShowReportArea)
ON_UPDATE_COMMAND_UI(kDeskWndCmdShowSelector, OnUpdateLayoutShowDataSelector)
ON_UPDATE_COMMAND_UI(kDeskWndCmdShowViewingArea, OnUpdateLayoutShowViewingArea)
ON_COMMAND(kDeskWndHelp, OnHelp)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
END_MESSAGE_MAP()

CLVDeskTopWnd::CLVDeskTopWnd() : m_dynCommands(std::make_unique<CLVDynCommandMgr>()) {
    // The manager is put in only when the base class has not set one already.
    if (!GetControlBarManager()) SetControlBarManager(std::make_unique<CLVToolBarMgr>(this));
}

CLVDeskTopWnd::~CLVDeskTopWnd() {
    // The customise page unregisters from the toolbar manager: it goes first.
    m_customizePage.reset();
    SetControlBarManager(nullptr);
    DeskWndDestroyAccel(&m_accelWithArrows);
    DeskWndDestroyAccel(&m_accelWithoutArrows);
}

BOOL CLVDeskTopWnd::Create(CUIDeskTop* desktop, CUIMonitorWnd* monitorWnd) {
    const BOOL created = CUIDeskTopWnd::Create(desktop, monitorWnd);
    if (SECToolBarManager* manager = GetControlBarManager()) {
        // Toolbars the manager makes must be CUIToolBar objects: GetToolbarCombo and the customise
        // menu recognise them by that cast, and a plain SECCustomToolBar would be passed over.
        manager->m_fnCreateToolBar = [] { return static_cast<SECCustomToolBar*>(new CUIToolBar); };
        manager->EnableCoolLook(TRUE, 0x300);
    }
    CUIDeskTopWnd::EnableDocking(CBRS_ALIGN_ANY);
    return created;
}

// Null without a desktop and also when the desktop is of another kind, so callers test for it.
CLVDeskTop* CLVDeskTopWnd::GetLVDeskTop() const { return dynamic_cast<CLVDeskTop*>(GetDeskTop()); }

// ---- toolbars ----

void CLVDeskTopWnd::AddToolBarResource(const wchar_t* small, const wchar_t* large) {
    if (SECToolBarManager* manager = GetControlBarManager()) manager->AddToolBarResource(small, large);
}

// The title is either a string or a resource id carried in the pointer, told apart by its value:
// anything from 1 to 0xFFFF can't be a real address and is loaded as a string. A title of 30221
// thus loads string 30221. A null title leaves the text empty.
void CLVDeskTopWnd::DefineDefaultToolBar(UINT toolbarId, const wchar_t* title, UINT count, const UINT* ids,
                                         DWORD alignment, UINT dockBar, UINT dockNextTo, BOOL docked, BOOL visible) {
    auto* manager = dynamic_cast<CUIToolBarMgr*>(GetControlBarManager());
    // A toolbar without buttons is neither defined nor remembered, so it doesn't turn up on the
    // customise page either.
    if (!manager || count == 0) return;
    CString text;
    const auto value = reinterpret_cast<std::uintptr_t>(title);
    if (value != 0 && value < 0x10000)
        NUi::LoadStringW(static_cast<UINT>(value), &text);
    else if (title)
        text = title;
    manager->DefineDefaultTool(toolbarId, text, count, const_cast<UINT*>(ids), alignment, dockBar, dockNextTo, docked,
                               visible);
    // Kept beside the manager's own definition: IsButtonInAnyDefaultToolbar and OnToolsCustomize
    // go through this list to ask the manager for the buttons.
    m_defaultToolbars.emplace_back(toolbarId, text);
}

void CLVDeskTopWnd::SetButtonMap(const SECBtnMapEntry* map) {
    if (SECToolBarManager* manager = GetControlBarManager()) manager->SetButtonMap(map);
}

void CLVDeskTopWnd::EnableControlBars(bool enable) {
    (void)enable; // the desktop's routing decides while the tools are customised
    // FALSE means that controls without a handler are not disabled for that reason; each bar just
    // asks again for the state of its controls.
    for (TUIBarIterator<CUIControlBar> it(this); it; ++it) it->UpdateDialogControls(this, FALSE);
}

// Clears combos first and returns how many were found. The bars come from the docking state, and
// the combos stay the property of their toolbars, so the caller must not delete them.
int CLVDeskTopWnd::GetToolbarCombo(UINT commandId, RG<CComboBox*>* combos) const {
    combos->RemoveAll();
    if (!GetControlBarManager()) return 0;
    SECDockState state;
    GetDockState(state);
    for (const SECControlBarInfo& info : state.m_arrBarInfo) {
        auto* toolbar = dynamic_cast<CUIToolBar*>(info.m_pBar);
        // Entries that are no toolbar, or whose window does not exist, are passed over.
        if (!toolbar || !toolbar->GetSafeHwnd()) continue;
        for (int i = 0; i < toolbar->GetBtnCount(); ++i) {
            SECStdBtn* btn = toolbar->GetBtn(i);
            // The same command id can also sit on a plain button, so the type is checked as well
            // as the id.
            if (!btn || toolbar->GetItemID(i) != commandId || btn->GetType() != SECStdBtn::BtnCombo) continue;
            if (auto* combo = dynamic_cast<SECComboBtn*>(btn)) combos->Add(combo);
        }
    }
    return combos->GetSize();
}

// Asks for the default definitions, not for what the toolbars show now, so buttons the user has
// moved or removed make no difference.
BOOL CLVDeskTopWnd::IsButtonInAnyDefaultToolbar(UINT id) const {
    SECToolBarManager* manager = GetControlBarManager();
    if (!manager) return FALSE;
    for (const auto& toolbar : m_defaultToolbars) {
        std::vector<UINT> ids;
        if (!manager->GetDefaultBtns(toolbar.first, &ids)) continue;
        for (UINT each : ids)
            if (each == id) return TRUE;
    }
    return FALSE;
}

// Removes the buttons that are in none of the default toolbars, which takes out those a saved
// layout still has but the current definitions no longer offer.
BOOL CLVDeskTopWnd::MaintainToolbarPermissions() {
    for (TUIBarIterator<CUIToolBar> it(this); it; ++it) {
        CUIToolBar* toolbar = it;
        const int before = toolbar->GetBtnCount();
        // Runs from the end, because removing a button shifts the ones after it; going forward
        // would skip the next one.
        for (int i = toolbar->GetBtnCount() - 1; i >= 0; --i) {
            const UINT id = toolbar->GetItemID(i);
            // Separators have id 0 and stay.
            if (id != 0 && !IsButtonInAnyDefaultToolbar(id)) toolbar->RemoveButton(i, TRUE);
        }
        // Hides a toolbar only when this pass emptied it. One that had no buttons before keeps its
        // state, since it may be filled later.
        if (before > 0 && toolbar->GetBtnCount() == 0) SECFrameWnd::ShowControlBar(toolbar, FALSE, FALSE);
    }
    return TRUE;
}

SECCustomToolBar* CLVDeskTopWnd::GetContextToolbar(UINT toolbarId) const {
    SECToolBarManager* manager = GetControlBarManager();
    return manager ? manager->ToolBarFromID(toolbarId) : nullptr;
}

void CLVDeskTopWnd::OnToolsCustomize(CPropertySheet* sheet, CCustomizeShortcuts*) {
    auto* manager = dynamic_cast<CUIToolBarMgr*>(GetControlBarManager());
    // The page stays owned by this window and the sheet gets a bare pointer, so it must not be
    // replaced or reset while the sheet is still open.
    m_customizePage = std::make_unique<CLVToolBarCmdPage>();
    if (manager) {
        m_customizePage->SetToolBarManager(manager);
        for (const auto& toolbar : m_defaultToolbars) {
            std::vector<UINT> ids;
            manager->GetDefaultBtns(toolbar.first, &ids);
            m_customizePage->AddButtonGroup(toolbar.second, static_cast<int>(ids.size()), ids.data());
        }
    }
    if (sheet) sheet->AddPage(m_customizePage.get());
}

// Makes a bar that is named in a docking state but does not exist yet. Ids not listed here give
// null.
CControlBar* CLVDeskTopWnd::DynCreateControlBar(SECControlBarInfo* info) {
    if (!info) return nullptr;
    switch (info->m_nBarID) {
    case kBarTooltabs: return CreateTooltabs();
    case kBarThumbSheet:
    // Both ids lead to the same kind of bar. The pointer is released, so from here on the caller
    // is responsible for it.
    case kBarThumbSheetSelector: return CreateThumbSheet().release();
    default: return nullptr;
    }
}

std::unique_ptr<CUIThumbSheetSelector> CLVDeskTopWnd::CreateThumbSheet() {
    // Without a record there is no user key to take, and the selector is built with an empty one.
    CGKey key = CCommonModuleInfo::Instance()->HasRecord() ? CCommonModuleInfo::Instance()->GetKeyUser() : CGKey();
    CUIDeskTop* desk = GetDeskTop();
    try {
        // A CGException while building is logged and ends in a null result, so the window goes on
        // without the thumbnail bar. Other exceptions pass through.
        auto selector = std::make_unique<CUIThumbSheetSelector>(GetControlBarManager(), &key, CRect(0, 0, 100, 100),
                                                                this, desk ? desk->GetViewingArea() : nullptr);
        selector->EnableDocking(CBRS_ALIGN_ANY);
        return selector;
    } catch (const CGException& e) {
        NGEventLog::LogIf(NGEventLog::Error, kDeskWndLogThumbSheet,
                          [&] { return NGEventLog::CMessage(L"%1") << e.ToString(); });
    }
    return nullptr;
}

// ---- shortcuts and accelerators ----

void CLVDeskTopWnd::ApplyFilteredShortcuts() {
    // The filter works against the menu, so without one nothing is built and the existing tables
    // stay as they are.
    if (!m_menu) return;
    DeskWndDestroyAccel(&m_accelWithArrows);
    DeskWndDestroyAccel(&m_accelWithoutArrows);
    CLVDeskTop* desk = GetLVDeskTop();
    // The desktops up the chain drop their tables too, so that none of them goes on with shortcuts
    // from before the change.
    if (desk) desk->InvalidateAllAccelTables();
    // A main frame's own table would take the keys first. A desktop window
    // as main window keeps its table: it holds that desktop's shortcuts.
    if (auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()); main && !dynamic_cast<CUIDeskTopWnd*>(main))
        DeskWndDestroyAccel(&main->m_hAccelTable);
    if (!desk) return;
    // Reads the user's shortcuts afresh, with the desktop's default text beside them, instead of
    // taking the desktop's own table as GetShortcuts does.
    CUIShortcutTable table(&desk->GetKeyUser(), desk->GetStrShortcutTableDefault());
    // The dynamic commands have to be brought up to date in the table before it is filtered, or
    // the filter would work on old entries.
    ShortcutMaintenance(&table, GetExtraCommands());
    DoApplyFilteredShortcuts(&table);
}

// The command list and the filtered table serve this one call and are dropped. What lasts are the
// copies saved from the window's accelerator tables, and the flag that tells OnActivate to reuse
// them.
void CLVDeskTopWnd::DoApplyFilteredShortcuts(CUIShortcutTable* table) {
    CUICommandList commands;
    CUIShortcutTable filtered(nullptr, CString());
    table->ApplyFiltered(this, m_menu.get(), GetExtraCommands(), &commands, &filtered);
    SaveAccelTables();
    m_accelValid = true;
}

// Fills out and commands from the desktop's own shortcut table. Without a desktop or such a table,
// both are left as the caller passed them.
void CLVDeskTopWnd::GetShortcuts(CUIShortcutTable* out, CUICommandList* commands) {
    if (CUIDeskTop* desk = GetDeskTop())
        if (CUIShortcutTable* own = desk->GetShortcuts())
            own->ApplyFiltered(this, m_menu.get(), GetExtraCommands(), commands, out);
    SaveAccelTables();
    m_accelValid = true;
}

// The range is the one OnShortcutChangePreset accepts, so an entry made here can be turned back
// into a preset name there.
void CLVDeskTopWnd::ShortcutMaintenance(CUIShortcutTable* table, CUICommandList* commands) {
    table->MaintenanceDynamicCommands(commands, kDeskWndShortcutDynFirst, kDeskWndShortcutDynLast);
}

void CLVDeskTopWnd::RemoveDynamicMenuCommands(CUICommandList* list) {
    list->RemoveCmdRange(kDeskWndMenuDynFirst, kDeskWndMenuDynLast);
}

// Takes new copies of both tables. The argument of GetAccelTable asks for the table without arrow
// keys, hence false for the first and true for the second. The old copies are destroyed first, as
// the handles would otherwise be lost.
void CLVDeskTopWnd::SaveAccelTables() {
    DeskWndDestroyAccel(&m_accelWithArrows);
    DeskWndDestroyAccel(&m_accelWithoutArrows);
    m_accelWithArrows = DeskWndCopyAccel(GetAccelTable(false));
    m_accelWithoutArrows = DeskWndCopyAccel(GetAccelTable(true));
}

// Saves only on the way in. On the way back the installed table is the one without arrow keys, and
// saving it then would overwrite the full copy that is about to be restored.
void CLVDeskTopWnd::DisableArrowKeys(bool disable) {
    if (disable) SaveAccelTables();
    // A copy is handed to the window, so the saved one can be used again and is destroyed by this
    // class alone.
    SetAccelTable(DeskWndCopyAccel(disable ? m_accelWithoutArrows : m_accelWithArrows), false);
}

// Built at the first request and then kept. The caller gets a borrowed pointer.
CUICommandList* CLVDeskTopWnd::GetExtraCommands() {
    if (!m_extraCommands) m_extraCommands.reset(CreateExtraCommands());
    return m_extraCommands.get();
}

// Replaces the list at once, so pointers obtained earlier from GetExtraCommands are no longer
// valid.
void CLVDeskTopWnd::UpdateExtraCommands() { m_extraCommands.reset(CreateExtraCommands()); }

// ---- names, automation events ----

CString CLVDeskTopWnd::GetPermanentName() const {
    CString name = CUIDeskTopWnd::GetPermanentName();
    CLVDeskTop* desk = GetLVDeskTop();
    name.AppendFormat(L"-%d", desk ? static_cast<int>(desk->GetModuleOrigin()) : 0);
    return name;
}

// Has the form of a name for a single monitor, with the origin at the end as in GetPermanentName:
// the class name followed by "-1x1-1-2" for origin 2.
CString CLVDeskTopWnd::GetFallbackName() const {
    CLVDeskTop* desk = GetLVDeskTop();
    CString name = GetRuntimeClassName() + L"-1x1-1";
    name.AppendFormat(L"-%d", desk ? static_cast<int>(desk->GetModuleOrigin()) : 0);
    return name;
}

namespace {
// Null when the system information, the automation application or its dispatcher is missing; the
// callers then simply report nothing.
ILVComApplicationEventDispatcher* DeskWndAppEvents() {
    ILVSystemInfo_01* system = CSystemInfo::Instance();
    ICOMApp* app = system ? system->GetCOMApp() : nullptr;
    return app ? app->GetEventDispatcher() : nullptr;
}
} // namespace

void CLVDeskTopWnd::WindowStateChanged(UINT sizeType) {
    // Restored, minimised and maximised (0 to 2) are passed on. The higher size types tell of
    // another window being maximised or restored and say nothing about this one.
    if (sizeType > SIZE_MAXIMIZED) return;
    if (ILVComApplicationEventDispatcher* events = DeskWndAppEvents())
        events->WindowStateChanged(static_cast<int>(sizeType));
}

void CLVDeskTopWnd::ActivateApp(bool active) {
    ILVSystemInfo_01* system = CSystemInfo::Instance();
    // Only a window of the active desktop reports, so that one switch of the application is not
    // announced by the windows of the other desktops as well.
    if (!system || !GetDeskTop() || system->GetActiveDeskTop() != GetDeskTop()) return;
    if (ILVComApplicationEventDispatcher* events = DeskWndAppEvents()) active ? events->ToTop() : events->ToBack();
}

BOOL CLVDeskTopWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The dynamic commands come first; what they handle does not reach the base class or the
    // desktop.
    if (m_dynCommands && m_dynCommands->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return CUIDeskTopWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- tooltips and toolbar notifications ----

BOOL CLVDeskTopWnd::OnToolTipText(UINT id, NMHDR* header, LRESULT* result) {
    // The base class puts in the plain text first; without it there is nothing to add a shortcut
    // to.
    if (!CFrameWnd::OnToolTipText(id, header, result)) return FALSE;
    CLVDeskTop* desk = GetLVDeskTop();
    if (!desk) return TRUE;
    auto* tip = reinterpret_cast<TOOLTIPTEXTW*>(header);
    UINT command = static_cast<UINT>(header->idFrom);
    // With this flag idFrom is a window handle, as for a combo box on a toolbar, and the command
    // is that window's control id.
    if (tip->uFlags & TTF_IDISHWND) {
        CWnd* tool = CWnd::FromHandle(reinterpret_cast<HWND>(header->idFrom));
        command = tool ? static_cast<UINT>(tool->GetDlgCtrlID()) : 0;
    }
    std::unique_ptr<CUIShortcutTable> temporary;
    // Until the accelerator tables are valid the desktop's table is not used; a temporary one is
    // read from the user's key instead.
    const CUIShortcutTable* table = m_accelValid ? desk->GetShortcuts() : nullptr;
    if (!table) {
        temporary = std::make_unique<CUIShortcutTable>(&desk->GetKeyUser(), CString());
        table = temporary.get();
    }
    // These zoom commands are looked up by name instead of by id: 10015 becomes "Image:Zoom:2:1".
    static const struct {
        UINT id;
        const wchar_t* preset;
    } zooms[] = {{10009, L"1"},   {10010, L"2"},   {10011, L"3"},   {10012, L"4"},
                 {10014, L"1:1"}, {10015, L"2:1"}, {10016, L"3:1"}, {10017, L"4:1"}};
    CString name;
    for (const auto& zoom : zooms)
        if (zoom.id == command) name = CString(L"Image:Zoom:") + zoom.preset;
    const CString shortcut = name.IsEmpty() ? table->GetShortcutString(command) : table->GetShortcutString(name);
    if (shortcut.IsEmpty()) return TRUE;
    // The text may stand elsewhere; it goes into the buffer, which holds 80
    // characters with the terminator and is never written past.
    const CString text = CString(tip->lpszText ? tip->lpszText : tip->szText) + L" (" + shortcut + L")";
    constexpr int capacity = static_cast<int>(sizeof(tip->szText) / sizeof(tip->szText[0]));
    // One place is kept for the terminator: a text of 100 characters is cut to 79.
    const int length = text.GetLength() < capacity - 1 ? text.GetLength() : capacity - 1;
    for (int i = 0; i < length; ++i) tip->szText[i] = text[i];
    tip->szText[length] = L'\0';
    tip->lpszText = tip->szText;
    return TRUE;
}

// Reacts to the Enter key in this program's own combo type; any other window fails the cast and is
// ignored. The notification code is in the high word.
LRESULT CLVDeskTopWnd::OnToolBarWndNotify(WPARAM code, LPARAM hwnd) {
    if (auto* combo = dynamic_cast<CLVComboBtn*>(CWnd::FromHandle(reinterpret_cast<HWND>(hwnd))))
        if (HIWORD(code) == SECComboBtn::kNotifyEnterKey) combo->OnNotifyEnterKeyPressed();
    return 0;
}

// Looks at these messages before the base class does, so a tooltip request or toolbar notification
// handled here does not get to the message map.
LRESULT CLVDeskTopWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == TTN_NEEDTEXTW || header->code == TTN_NEEDTEXTA) {
            LRESULT result = 0;
            OnToolTipText(0, header, &result);
            return result;
        }
    }
    if (message == SECComboBtn::ToolBarWndNotifyMessage()) return OnToolBarWndNotify(wParam, lParam);
    return CUIDeskTopWnd::WindowProc(message, wParam, lParam);
}

// ---- message handlers ----

void CLVDeskTopWnd::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
    CUIDeskTop* desk = GetDeskTop();
    CUIViewingArea* area = desk ? desk->GetViewingArea() : nullptr;
    CUIViewport* viewport = area ? area->GetActiveViewport() : nullptr;
    if (!sysMenu && viewport && m_menu && popup) {
        // The popup is found again by its position in the stored menu, and the marker command
        // there tells whether it is the image menu. System menus are left out because their index
        // does not refer to this menu.
        CMenu* sub = m_menu->GetSubMenu(static_cast<int>(index));
        if (sub && sub->GetMenuState(kDeskWndImageMenuMarker, MF_BYCOMMAND) != kMenuError)
            for (UINT id : kDeskWndViewportSubmenus) viewport->UpdateSubmenu(popup, id);
    }
    // Comes last, because the base class updates the state of the items, which must include those
    // the viewport has just put in.
    CFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
}

void CLVDeskTopWnd::OnSetFocus(CWnd* oldWnd) {
    CLVDeskTop* desk = GetLVDeskTop();
    // While the tools are being customised, focus coming from another frame, such as the customise
    // sheet, is given straight back, so a click here does not take it away.
    if (desk && desk->IsToolsCustomizing() && oldWnd && oldWnd->GetSafeHwnd()) {
        CFrameWnd* other = oldWnd->GetParentFrame();
        if (other && other != this) {
            oldWnd->SetFocus();
            return;
        }
    }
    CUIDeskTopWnd::OnSetFocus(oldWnd);
}

void CLVDeskTopWnd::OnKillFocus(CWnd* newWnd) {
    CUIDeskTopWnd::OnKillFocus(newWnd);
    // Keeps the tables as they are when the focus leaves, since OnActivate installs these copies
    // when the window comes back.
    SaveAccelTables();
}

void CLVDeskTopWnd::OnActivate(UINT state, CWnd* other, BOOL minimized) {
    (void)other;
    // State 0 means the window is being deactivated; there is nothing to install then, nor for a
    // minimised window.
    if (state == 0 || minimized) return;
    // The first activation finds no valid tables and builds them through ApplyFilteredShortcuts;
    // later ones only reinstall copies, which avoids reading and filtering the shortcuts again.
    if (m_accelValid)
        SetBothAccelTables(DeskWndCopyAccel(m_accelWithArrows), DeskWndCopyAccel(m_accelWithoutArrows));
    else
        ApplyFilteredShortcuts();
}

// The menu appears only over a toolbar or a dock bar, only for users permitted to customise, and
// not while customising is already going on.
void CLVDeskTopWnd::OnContextMenu(CWnd* wnd, CPoint point) {
    if (!dynamic_cast<CUIToolBar*>(wnd) && !dynamic_cast<CUIDockBar*>(wnd)) return;
    if (!CCommonModuleInfo::Instance()->HasPermission(CCommonModuleInfo::CustomizeUI)) return;
    CLVDeskTop* desk = GetLVDeskTop();
    if (desk && desk->IsToolsCustomizing()) return;
    CMenu menu;
    menu.CreatePopupMenu();
    NUIMenuUtils::AddMenuItem(&menu, kDeskWndCmdCustomize, kDeskWndCmdCustomize, -1);
    // The choice arrives at this window as an ordinary command message, so nothing needs to be
    // read from the return value.
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CLVDeskTopWnd::OnLayoutShowToolTabs() { ShowControlBarOnDeskTop(kBarTooltabs, false); }
void CLVDeskTopWnd::OnLayoutShowPictorialViewing() { ShowControlBarOnDeskTop(kBarThumbSheet, false); }
void CLVDeskTopWnd::OnLayoutShowReport() { ShowControlBarOnDeskTop(kBarReportArea, false); }
// The selector is treated as one bar for the whole monitor group, the bars above as one per
// window.
void CLVDeskTopWnd::OnLayoutShowSelector() { ShowControlBarOnDeskTop(kBarDataSelector, true); }

// Switches a bar on or off. For wholeDesktop the bar counts as shown when any window of the
// monitor group shows it: if it is visible on the second monitor, the command chosen on the first
// one hides it. Otherwise this window's own bar decides.
void CLVDeskTopWnd::ShowControlBarOnDeskTop(UINT barId, bool wholeDesktop) {
    ILVSystemInfo_01* system = CSystemInfo::Instance();
    CUIDeskTop* desk = system ? system->GetActiveDeskTop() : nullptr;
    if (!desk) return;
    const CCtlMonitorGroup* group = CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(this);
    CControlBar* own = GetControlBar(barId);
    const bool show = wholeDesktop ? desk->GetAnyVisibleControlBar(barId, group) == nullptr : !DeskWndBarVisible(own);
    auto* uiBar = dynamic_cast<CUIControlBar*>(own);
    // A bar that closes for the whole group is not tied to one window, so null is passed in place
    // of this window.
    const bool shared = uiBar && uiBar->GetBarType() == UIBarCloseOnGroup;
    desk->ShowControlBar(shared ? nullptr : this, barId, show, true, group);
}

// A bar that has not been created yet counts as hidden and gets no check mark.
void CLVDeskTopWnd::UpdateBarCheck(CCmdUI* ui, UINT barId) const {
    ui->SetCheck(DeskWndBarVisible(GetControlBar(barId)) ? 1 : 0);
}

void CLVDeskTopWnd::OnUpdateLayoutShowToolTabs(CCmdUI* ui) { UpdateBarCheck(ui, kBarTooltabs); }
void CLVDeskTopWnd::OnUpdateLayoutShowThumbSheet(CCmdUI* ui) { UpdateBarCheck(ui, kBarThumbSheet); }
void CLVDeskTopWnd::OnUpdateLayoutShowReportArea(CCmdUI* ui) { UpdateBarCheck(ui, kBarReportArea); }
void CLVDeskTopWnd::OnUpdateLayoutShowDataSelector(CCmdUI* ui) { UpdateBarCheck(ui, kBarDataSelector); }

namespace {
// In screen coordinates, which lets the viewing area find the part that lies on this window's
// monitor.
CPoint DeskWndCentre(const CWnd* wnd) {
    CRect rect;
    wnd->GetWindowRect(&rect);
    return rect.CenterPoint();
}
} // namespace

// Toggles the viewing window that lies under the centre of this frame; the others keep their
// state.
void CLVDeskTopWnd::OnLayoutShowViewingArea() {
    CUIDeskTop* desk = GetDeskTop();
    CUIViewingArea* area = desk ? desk->GetViewingArea() : nullptr;
    if (!area) return;
    const CPoint centre = DeskWndCentre(this);
    CUIViewingSubArea* sub = nullptr;
    CUIViewingAreaWnd* wnd = area->GetViewingAreaWndAt(centre, &sub);
    if (!wnd) return;
    wnd->Enable(!wnd->IsEnabled());
    // Uses the same point as the search above, so the layout is redone where the window was
    // switched.
    area->UpdateLayout(centre);
}

void CLVDeskTopWnd::OnUpdateLayoutShowViewingArea(CCmdUI* ui) {
    CUIDeskTop* desk = GetDeskTop();
    CUIViewingArea* area = desk ? desk->GetViewingArea() : nullptr;
    CUIViewingSubArea* sub = nullptr;
    CUIViewingAreaWnd* wnd = area ? area->GetViewingAreaWndAt(DeskWndCentre(this), &sub) : nullptr;
    // Without a viewing window at this place the menu item is left as it is.
    if (!wnd || !sub) return;
    ui->SetCheck(wnd->IsEnabled() ? 1 : 0);
    // The part that holds the hanging protocol can't be switched off from the menu.
    ui->Enable(sub != area->GetHPViewingSubArea());
}

void CLVDeskTopWnd::OnHelp() {
    // Sends itself the help message with id 0. OnCommandHelp answers 0 to that, so the general
    // help opens unless another handler has dealt with the message.
    if (!SendMessage(WM_COMMANDHELP, 0, 0)) WinHelp(0, 0);
}

LRESULT CLVDeskTopWnd::OnCommandHelp(WPARAM, LPARAM lParam) {
    const UINT id = static_cast<UINT>(lParam);
    // Returns 0 for no id and for the default help command, which tells the sender to open the
    // general help itself. Any other id opens its own topic and returns 1.
    if (id == 0 || id == kDeskWndDefaultHelp) return 0;
    WinHelp(id, 0);
    return 1;
}
