/*
 * Builds the popup that offers the worklist views and carries out its commands. Menu and handlers
 * share no stored list: AddListChoice turns a view's position into a command id, and OnShowList
 * fetches the views again and turns the id back into a position, so both rely on the view manager
 * giving the same order. A choice that took effect is saved in the user's key, where KeptList
 * reads it. Configuring the lists depends on finding the local worklist among the configured RIS
 * DLLs.
 */
#include "viewing/core/viewworklists.h"

#include "basecraft/eventlog.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "orderlink/risconfig.h"
#include "orderlink/risdll.h"
#include "orderlink/risfacade.h"
#include "paneforge/framework/menuutils.h"
#include "platform/ui/menu.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlfacade.h"
#include "queuegrid/control/wlviewmgr.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewlistpane.h"
#include "viewing/core/viewload.h"
#include "viewing/core/viewmoduleinfo.h"
#include "widgetry/msgstr.h"

#include <memory>

namespace {

constexpr const wchar_t* kKeptListSetting = L"WorklistPaneList";

// The RIS implementation whose lists the configuration defines.
constexpr const wchar_t* kLocalWorklist = L"Lumivue Default";
constexpr int kLogNoLocalWorklist = 32295;

// The views the pane can show, in the view manager's order: the command of
// the n-th is kCmdFirstList + n.
RGR<IUIWLView> PaneViews() {
    RGR<IUIWLView> views;
    if (CUIWLViewMgr* manager = CUIWLFacade::ViewMgr()) manager->GetViewList(&views);
    return views;
}

CRRisDll* LocalWorklistDll() {
    IRisConfig* config = NRRisFacade::Config();
    if (!config) return nullptr;
    // A null entry is skipped, and the first DLL with the matching short name is taken.
    for (int i = 0; i < config->GetDllCount(); ++i)
        if (CRRisDll* dll = config->GetDll(i); dll && dll->GetShortName() == kLocalWorklist) return dll;
    return nullptr;
}

} // namespace

BEGIN_MESSAGE_MAP(CViewWorklists, CCmdTarget)
ON_COMMAND(CViewWorklists::kCmdConfigureLists, OnConfigureLists)
ON_UPDATE_COMMAND_UI(CViewWorklists::kCmdConfigureLists, OnUpdateConfigureLists)
ON_COMMAND_RANGE(CViewWorklists::kCmdFirstList, CViewWorklists::kCmdLastList, OnShowList)
ON_UPDATE_COMMAND_UI_RANGE(CViewWorklists::kCmdFirstList, CViewWorklists::kCmdLastList, OnUpdateShowList)
END_MESSAGE_MAP()

CViewWorklists* CViewWorklists::Instance() {
    static CViewWorklists* s_commands = new CViewWorklists;
    return s_commands;
}

// The first pane that has a grid wins. The result is null when no pane has one and there is no
// active grid either, so callers have to check it.
CUIQueueGrid* CViewWorklists::PaneWorklist() {
    for (CViewListDlg* pane : CViewCommandHandler::Instance()->GetListPanes())
        if (CUIQueueGrid* grid = pane ? pane->GetQueueGrid() : nullptr) return grid;
    ILVQueueGridMgr* grids = CLVListFacade::Config();
    return grids ? grids->GetActive() : nullptr;
}

void CViewWorklists::AddListChoice(CMenu* menu) {
    if (!menu) return;
    // The caller may pass a menu object that has no menu behind it yet.
    if (!menu->GetSafeHmenu()) menu->CreatePopupMenu();
    auto lists = std::make_unique<CMenu>();
    lists->CreatePopupMenu();
    const RGR<IUIWLView> views = PaneViews();
    CUIQueueGrid* grid = PaneWorklist();
    const ref_ptr<IUIWLView> shown = grid ? grid->GetView() : ref_ptr<IUIWLView>();
    // The range 15701 to 15760 has room for 60 views. Further ones are left out, because their ids
    // would lie outside the range the message map sends to OnShowList.
    const int count = std::min<int>(views.GetSize(), static_cast<int>(kCmdLastList - kCmdFirstList + 1));
    for (int i = 0; i < count; ++i) {
        // The pane's first view may be a default of its own over a stored list.
        const bool current = shown && shown->GetListUID() == views[i]->GetListUID();
        lists->AppendMenu(MF_STRING | (current ? MF_CHECKED : 0), kCmdFirstList + static_cast<UINT>(i),
                          views[i]->GetDescription().GetString());
    }
    // The placeholder borrows the first list id. OnUpdateShowList keeps it disabled too, since
    // index 0 is not below a count of 0.
    if (count == 0)
        lists->AppendMenu(MF_STRING | MF_GRAYED, kCmdFirstList, CUIMsgStr(kTextNoLists, 0).ToString().GetString());
    // The separator is left out of an empty menu, which would otherwise begin with one.
    if (menu->GetMenuItemCount() > 0) menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_POPUP, std::move(lists), CUIMsgStr(kTextLists, 0).ToString());
    NUIMenuUtils::AddMenuItem(menu, kCmdConfigureLists, kCmdConfigureLists, -1);
}

bool CViewWorklists::ConfigureLists(CWnd* parent) {
    CRRisDll* dll = LocalWorklistDll();
    IRisConfig* config = NRRisFacade::Config();
    if (!dll || !config) {
        NGEventLog::LogIf(NGEventLog::Error, kLogNoLocalWorklist,
                          [] { return NGEventLog::CMessage(L"The local worklist is not installed"); });
        return false;
    }
    // When this returns false the views are left as they are.
    if (!config->ConfigureDll(dll, parent)) return false;
    // Lists defined now get their views; the others keep theirs.
    if (CUIWLViewMgr* manager = CUIWLFacade::ViewMgr()) manager->CreateDefaultViews();
    return true;
}

void CViewWorklists::OnConfigureLists() { ConfigureLists(NViewLoad::GetMainWindow()); }

CString CViewWorklists::KeptList() {
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    // Without a record the user key is not read, and the answer is the same as for a user who
    // never chose a list.
    if (!info->HasRecord()) return CString();
    return info->GetKeyUser().GetTagCString(kKeptListSetting, CString(), false, false);
}

void CViewWorklists::OnShowList(UINT id) {
    const RGR<IUIWLView> views = PaneViews();
    const int index = static_cast<int>(id - kCmdFirstList);
    CUIQueueGrid* grid = PaneWorklist();
    // The message map lets only ids from kCmdFirstList up through, so the index cannot be
    // negative. It can be too large if views have gone since the menu was built. The setting is
    // written only after the grid accepted the view.
    if (!grid || index >= views.GetSize() || !grid->SetView(views[index])) return;
    // The pane opens on it at the next start.
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    if (info->HasRecord()) info->GetKeyUser().SetTagCString(kKeptListSetting, views[index]->GetDescription());
}

void CViewWorklists::OnUpdateShowList(CCmdUI* ui) {
    if (!ui) return;
    // For example, id 15703 gives index 2, which is enabled only with three or more views and a
    // grid to show them in.
    const int index = static_cast<int>(ui->m_nID - kCmdFirstList);
    ui->Enable(index < PaneViews().GetSize() && PaneWorklist() != nullptr);
}

void CViewWorklists::OnUpdateConfigureLists(CCmdUI* ui) {
    // Uses the same lookup as ConfigureLists, so the command is greyed where that would only log
    // an error.
    if (ui) ui->Enable(LocalWorklistDll() != nullptr);
}
