// The command side of the viewer frame: its menu bar trimmed by the user's
// viewer permissions, the popups the active viewport fills as they open,
// and the extra commands (filters, default hanging protocols, special
// commands) with their shortcuts.
#include "viewing/ui/viewdesktopwnd.h"

#include "basecraft/eventlog.h"
#include "common/desktop/lvaccessors.h"
#include "common/imagesettings/lvfiltermgr.h"
#include "common/imagesettings/lvfilterset.h"
#include "layoutrules/hpmgr.h"
#include "layoutrules/layout.h"
#include "paneforge/framework/commandlist.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/menuutils.h"
#include "paneforge/framework/shortcuttable.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/filter.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/menu.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/resources.h"
#include "viewing/core/viewlistpane.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/ui/lvoskemgr.h"
#include "viewing/ui/specialcommandspage.h"
#include "widgetry/msgstr.h"

#include <memory>

namespace {

constexpr UINT kMenuViewer = 15116;
constexpr int kLogNoStudyMenu = 32204, kLogNoImageMenu = 32205;

CString MenuText(UINT id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text;
}

// Every item of the command, popups searched.
void RemoveCommand(CMenu* menu, UINT id) {
    // DeleteMenu takes away one match per call and returns zero when none is left, so a command
    // present twice takes three calls and the loop needs no body.
    while (menu->DeleteMenu(id, MF_BYCOMMAND)) {
    }
}

bool Holds(int permission) { return CViewModuleInfo::Instance()->HasPermission(permission); }

} // namespace

BEGIN_MESSAGE_MAP(CViewDeskTopWnd, CLVDeskTopWnd)
ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

CMenu* CViewDeskTopWnd::CreateDesktopMenu() {
    // Held by the smart pointer until the end, so that each early return destroys the half-built
    // menu.
    auto menu = std::make_unique<CMenu>();
    if (!menu->LoadMenu(kMenuViewer)) return nullptr;
    if (!Holds(CViewModuleInfo::PrintToPaper)) RemoveCommand(menu.get(), 10065);
    if (!Holds(CViewModuleInfo::StudyInfo)) RemoveCommand(menu.get(), 10062);

    // The popups are found by position, not by id: Study must stay at 0 and Image at 1 in the menu
    // resource. OnInitMenuPopup counts on the same two positions.
    CMenu* study = menu->GetSubMenu(0);
    if (!study) {
        NGEventLog::LogIf(NGEventLog::Error, kLogNoStudyMenu,
                          [] { return NGEventLog::CMessage(L"Could not find first submenu (should be Study)"); });
        return nullptr;
    }
    // OnInitMenuPopup has the active viewport update popup 10021 whenever the Study popup opens.
    NUIMenuUtils::AddSubmenuBefore(study, 10021, 10071, 10064);
    // A busy desktop loses the view, forced view, previous and next commands along with 15573.
    // Otherwise, with a suitable active list, 15589 stands in for the two view commands.
    if (CViewModuleInfo::Instance()->IsDeskTopBusy(GetDeskTop())) {
        for (UINT id : {15574u, 15586u, 15573u, 30118u, 30117u}) RemoveCommand(study, id);
    } else if (CViewListDlg::IsActiveListSuitable()) {
        // The position is looked up while 15574 is still in the menu, so that its replacement
        // appears in the same place; removing it first would leave nothing to find.
        const int at = NUIMenuUtils::FindMenuItem(*study, 15574);
        NUIMenuUtils::AddMenuItem(study, 15589, 15011, at);
        RemoveCommand(study, 15574);
        RemoveCommand(study, 15586);
    }

    CMenu* image = menu->GetSubMenu(1);
    if (!image) {
        NGEventLog::LogIf(NGEventLog::Error, kLogNoImageMenu,
                          [] { return NGEventLog::CMessage(L"Could not find second submenu (should be Image)"); });
        return nullptr;
    }
    // Each popup inserted at the top comes before the ones inserted earlier.
    NUIMenuUtils::AddSubmenu(image, 15582, 15582, 0);
    NUIMenuUtils::AddSubmenu(image, 15119, 15119, 0);
    if (Holds(CViewModuleInfo::Filtering)) NUIMenuUtils::AddSubmenu(image, 15117, 15117, 0);
    NUIMenuUtils::AddSubmenu(image, 30402, 30402, -1);
    NUIMenuUtils::AddSubmenu(image, 10108, 10108, 0);
    NUIMenuUtils::AddSubmenu(image, 10025, 10070, 0);
    NUIMenuUtils::AddSubmenu(image, 10625, 10082, 0);
    NUIMenuUtils::AddSubmenu(image, 10583, 10073, 0);
    if (Holds(CViewModuleInfo::AnnotMeas)) {
        // No popup is added when there are no predefined texts to show. Otherwise release gives
        // the popup away to the menu, and 10024, inserted next at position 0, lands above it.
        if (std::unique_ptr<CMenu> texts = CViewModuleInfo::Instance()->CreatePredefTextAnnotsMenu())
            NUIMenuUtils::AddSubmenu(image, texts.release(), 15012, 0);
        NUIMenuUtils::AddSubmenu(image, 10024, 10067, 0);
    }
    NUIMenuUtils::AddSubmenu(image, 10023, 10069, 0);
    if (Holds(CViewModuleInfo::CineOperation)) {
        NUIMenuUtils::AddSubmenu(image, 10030, 10078, 0);
        NUIMenuUtils::AddSubmenu(image, 10022, 10068, 0);
    }
    // Inserted last at position 0, so it heads the Image popup. With the cine permission 10022,
    // 10030 and 10023 follow it; without that permission 10023 comes directly after it.
    NUIMenuUtils::AddSubmenu(image, 10020, 10074, 0);

    // These removals search the whole menu, and running them after the insertions lets them reach
    // the added popups as well.
    if (!Holds(CViewModuleInfo::ExportToJPEG)) RemoveCommand(menu.get(), 30527);
    if (!Holds(CViewModuleInfo::ExportToClipboard)) RemoveCommand(menu.get(), 10063);
    return menu.release();
}

void CViewDeskTopWnd::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
    CUIDeskTop* desk = GetDeskTop();
    CUIViewingArea* area = desk ? desk->GetViewingArea() : nullptr;
    CUIViewport* viewport = area ? area->GetActiveViewport() : nullptr;
    // The system menu also reports a position, which could be mistaken for Study or Image, so it
    // is left out. The viewport fills its popups before the base handler runs, and the tidying
    // comes last so that it sees the final items.
    if (!sysMenu && viewport && popup) {
        if (index == 0) viewport->UpdateSubmenu(popup, 10021);
        if (index == 1)
            for (UINT id : {15117u, 30402u, 15119u, 15582u}) viewport->UpdateSubmenu(popup, id);
    }
    CLVDeskTopWnd::OnInitMenuPopup(popup, index, sysMenu);
    if (popup) NUIMenuUtils::SanitizeMenu(popup);
}

CUICommandList* CViewDeskTopWnd::CreateExtraCommands() {
    std::unique_ptr<CUICommandList> list(CLVDeskTopWnd::CreateExtraCommands());
    static const struct {
        UINT id, name, description;
    } fixed[] = {{30348, 30758, 30759}, {30345, 30760, 30761}, {30347, 30762, 30763}, {30349, 30764, 30765}};
    for (const auto& command : fixed)
        list->Add(CUICommand(command.id, MenuText(command.name), MenuText(command.description), false));

    // The filter commands depend on the image active at the time of the call: without a context,
    // an image or a filter set for that image, none are added. Their names are two category texts
    // and the filter name, joined by colons.
    if (Holds(CViewModuleInfo::Filtering)) {
        const CString prefix = MenuText(15129) + L":" + MenuText(15130) + L":";
        CVImageContext* context = NLVAccessors::GetActiveImageContext();
        const CDImage* image = context ? context->GetImage() : nullptr;
        const CLVFilterSet* set = image ? CLVFilterMgr::Instance()->FindFilterSet(image) : nullptr;
        if (set) {
            const CString reset = MenuText(15131);
            list->Add(CUICommand(set->GetFilterResetId(), prefix + reset,
                                 (CUIMsgStr(15008, 1) << reset).ToString(), false));
            for (int i = 0; i < set->GetCount(); ++i) {
                const CVFilter* filter = set->GetFilter(i);
                // A null filter is skipped without shifting the others, because each id is asked
                // for by the index in the set.
                if (!filter) continue;
                const CString name = filter->GetFilterName();
                list->Add(CUICommand(set->GetFilterId(i), prefix + name, (CUIMsgStr(15008, 1) << name).ToString(),
                                     false));
            }
        }
    }

    if (CUIHPMgr* manager = CViewModuleInfo::Instance()->GetHPMgr()) {
        RGR<CVLayout> defaults;
        manager->GetDefaultHPs(&defaults);
        const CString prefix = MenuText(15132) + L":" + MenuText(15133) + L":";
        const CString description = MenuText(15009);
        // The id block holds 100 protocols, since 19984 - 19885 = 99 is the last index allowed.
        // Index 5 gets 19890, and a protocol at index 100 gets no command. A null entry still uses
        // up its id, with just the prefix as its name, so that later ids keep matching their
        // index.
        for (int i = 0; i < defaults.GetSize() && i <= static_cast<int>(kLastDefaultProtocol - kFirstDefaultProtocol);
             ++i)
            list->Add(CUICommand(kFirstDefaultProtocol + static_cast<UINT>(i),
                                 prefix + (defaults[i] ? defaults[i]->GetName() : CString()), description, false));
    }

    AddSpecialCommands(*list);
    return list.release();
}

void CViewDeskTopWnd::RemoveDynamicMenuCommands(CUICommandList* list) {
    CLVDeskTopWnd::RemoveDynamicMenuCommands(list);
    list->RemoveCmdRange(kFirstCutlineSet, kLastCutlineSet);
}

void CViewDeskTopWnd::ShortcutMaintenance(CUIShortcutTable* table, CUICommandList* list) {
    CLVDeskTopWnd::ShortcutMaintenance(table, list);
    // Both ends of a range belong to it, 100 ids each. The protocol range shares its constants
    // with CreateExtraCommands, so the two stay in step; its lower neighbour ends at 19884,
    // directly before it.
    static const struct {
        UINT first, last;
    } ranges[] = {{30244, 30343}, {19785, 19884}, {kFirstDefaultProtocol, kLastDefaultProtocol}, {30543, 30642}};
    for (const auto& range : ranges) table->MaintenanceDynamicCommands(list, range.first, range.last);
}

void CViewDeskTopWnd::OnToolsCustomize(CPropertySheet* sheet, CCustomizeShortcuts* shortcuts) {
    CLVDeskTopWnd::OnToolsCustomize(sheet, shortcuts);
    CUIDeskTop* desk = GetDeskTop();
    // Each call makes a new page and destroys the previous one. The sheet gets only a pointer, so
    // the page is a member in order to outlive this call and last while the sheet is open.
    m_specialCommandsPage = std::make_unique<CLVSpecialCommandsPage>(this, desk ? desk->GetKeyUser() : CGKey(), shortcuts);
    if (sheet) sheet->AddPage(m_specialCommandsPage.get());
}
