/*
 * Adds the reporting entries to popup menus and passes commands on to CReportCommandHandler. The
 * module and the menu that a popup comes from together pick one menu resource, and entries the
 * user has no right to are deleted after loading. The result tells the caller whether a menu was
 * added.
 */
#include "reports/reporteventhandler.h"

#include "basecraft/rgr.h"
#include "basecraft/security.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/lvselectionutils.h"
#include "orderlink/risbase.h"
#include "platform/ui/menu.h"
#include "queuegrid/control/queuegrid.h"
#include "reports/reportcommandhandler.h"
#include "reports/reportsfactory.h"
#include "reports/reportsmoduleinfo.h"
#include "reports/reportsres.h"
#include "reports/settings/settingmgr.h"

#include <memory>

namespace {

// Reports exist only for the workstation's own worklist entries, patients and studies.
bool SelectionHasOwnReports() {
    CUIQueueGrid* grid = CLVListFacade::Config()->GetActive();
    RGR<IRisBase> selection;
    if (!grid || !grid->GetSelection(&selection)) return false;
    for (int i = 0; i < selection.GetSize(); ++i) {
        IRisBase* item = selection[i];
        // Null and foreign items are skipped, so one own entry in a mixed selection is enough.
        if (!item || !NLVSelectionUtils::IsOstrelItem(item)) continue;
        const ERisItem kind = item->GetItemType();
        if (kind == RIS_ITEM_WORKLISTITEM || kind == RIS_ITEM_PATIENT || kind == RIS_ITEM_STUDY) return true;
    }
    return false;
}

} // namespace

CReportEventHandler* CReportEventHandler::Instance() {
    static const std::unique_ptr<CReportEventHandler> s_instance(new CReportEventHandler());
    return s_instance.get();
}

bool CReportEventHandler::OnInitPopupMenu(int moduleOrigin, int menuOrigin, CMenu* menu, IMenuData_01*, bool) {
    if (!menu) return false;
    CReportsFactory* factory = CReportsFactory::Instance();
    const CReportsModuleInfo* info = CReportsModuleInfo::Instance();
    bool attached = false;
    if (moduleOrigin == CReportsFactory::kOriginViewer && menuOrigin == MENU_ORIGIN_VIEWPORT) {
        // The order matters: the menu is loaded only if reporting is available.
        attached = factory->IsReportingAvailable(CReportsFactory::kOriginViewer) && menu->LoadMenu(NReportsRes::kMenuViewport);
    } else if (moduleOrigin == CReportsFactory::kOriginSelector && menuOrigin == MENU_ORIGIN_DESKTOP) {
        attached = menu->LoadMenu(NReportsRes::kMenuSelectorDesktop);
        // Configuring takes both the permission and an administrator; if either is missing, the
        // entry goes.
        if (attached && !(info->HasPermission(EReportPermission::Configure) && CGSecurity::IsAdministrator()))
            menu->DeleteMenu(NReportsRes::kCmdConfigure, MF_BYCOMMAND);
    } else if ((moduleOrigin == CReportsFactory::kOriginSelector || moduleOrigin == CReportsFactory::kOriginViewer) &&
               menuOrigin == MENU_ORIGIN_QUEUEGRID) {
        // This system has no data-selection desktop: the viewer's worklist
        // pane offers what that desktop's worklist popup would.
        const bool local = CSettingMgr::Instance()->GetReportingLocal();
        // The selection matters only in local reporting; otherwise the worklist menu is offered
        // for any selection.
        if ((!local || SelectionHasOwnReports()) && factory->IsReportingAvailable(CReportsFactory::kOriginSelector))
            attached = menu->LoadMenu(NReportsRes::kMenuWorklistSelection);
    }
    // Runs for whichever menu was loaded. MF_BYCOMMAND finds the entry by its id, so a menu
    // without it stays unchanged.
    if (attached && !info->HasPermission(EReportPermission::ReadReports))
        menu->DeleteMenu(NReportsRes::kCmdReportSelection, MF_BYCOMMAND);
    return attached;
}

bool CReportEventHandler::OnCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    // True only if the command handler dealt with the command.
    return CReportCommandHandler::Instance()->OnCmdMsg(id, code, extra, handlerInfo) != FALSE;
}
