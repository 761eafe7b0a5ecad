#include "viewing/core/viewcommandhandler.h"

#include "authority/permission.h"
#include "basecraft/gkey.h"
#include "basecraft/security.h"
#include "common/desktop/lvaccessors.h"
#include "common/imagesettings/lvviewcmds.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "layoutrules/hpmgr.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/contextloader.h"
#include "platform/syncobjects.h"
#include "platform/ui/resources.h"
#include "queuegrid/control/queuegrid.h"
#include "viewing/core/viewmoduleinfo.h"

#include <atomic>
#include <memory>

namespace {

// The caption of the viewer's messages and of the hanging-protocol manager.
constexpr UINT kTextViewer = 15074;

bool Permitted(int permission) { return CViewModuleInfo::Instance()->HasPermission(permission); }

bool MayViewStudies() {
    return Permitted(CViewModuleInfo::ViewStudies) && CPrincipalPermission::StudyViewer().Demand();
}

CWnd* ActiveWorklistWindow() {
    ILVQueueGridMgr* grids = CLVListFacade::Config();
    return grids ? grids->GetActive() : nullptr;
}

} // namespace

BEGIN_MESSAGE_MAP(CViewCommandHandler, CCmdTarget)
ON_COMMAND(CViewCommandHandler::kCmdContextLoader, OnContextLoader)
ON_COMMAND(CViewCommandHandler::kCmdHangingProtocols, OnHangingProtocols)
ON_UPDATE_COMMAND_UI(CViewCommandHandler::kCmdView, OnUpdateView)
ON_UPDATE_COMMAND_UI(CViewCommandHandler::kCmdViewFromOrigin, OnUpdateView)
ON_UPDATE_COMMAND_UI(CViewCommandHandler::kCmdConfigure, OnUpdateConfigure)
ON_UPDATE_COMMAND_UI(CViewCommandHandler::kCmdCalibrate, OnUpdateCalibrate)
ON_UPDATE_COMMAND_UI(CViewCommandHandler::kCmdHangingProtocols, OnUpdateHangingProtocols)
END_MESSAGE_MAP()

CViewCommandHandler* CViewCommandHandler::Instance() {
    static CCriticalSection s_sect;
    static std::atomic<CViewCommandHandler*> s_made{nullptr};
    if (CViewCommandHandler* made = s_made.load()) return made;
    CCritSecLock lock(s_sect);
    // Never deleted before the library goes: the host keeps its ILVViewing.
    static CViewCommandHandler* s_handler = new CViewCommandHandler;
    s_made.store(s_handler);
    return s_handler;
}

CViewCommandHandler::CViewCommandHandler() { CMsgPermissionChanged::AttachObserver(this); }

CViewCommandHandler::~CViewCommandHandler() { CMsgPermissionChanged::DetachObserver(this); }

IGUnknown* CViewCommandHandler::QueryInterface(EQueryInterface id) { return id == QI_VIEWING ? this : nullptr; }

CWnd* CViewCommandHandler::GetWindow() {
    CUIDeskTop* desk = CViewModuleInfo::Instance()->GetActiveDeskTop();
    return desk ? desk->GetWindow() : nullptr;
}

bool CViewCommandHandler::IsPriorViewEnabled() {
    if (m_priorView < 0) {
        CViewModuleInfo* info = CViewModuleInfo::Instance();
        if (!info->HasRecord()) return false;
        m_priorView = info->GetKeyUser().GetTagBool(L"PriorView", false) ? 1 : 0;
    }
    return m_priorView == 1;
}

void CViewCommandHandler::OnNotify(const CMsgPermissionChanged& message) {
    CViewModuleInfo::Instance()->RefreshPermissions(static_cast<int>(message.GetReason()) == 0);
}

// ---- commands ----

void CViewCommandHandler::OnContextLoader() {
    CUIViewport* viewport = NLVAccessors::GetActiveViewport();
    const ref_ptr<IVContextLoader> loader = IVContextLoader::GetDefault();
    if (viewport && loader) viewport->ProcessScopedCommand(std::make_unique<CLVViewCmdContextLoader>(loader.get()));
}

void CViewCommandHandler::OnHangingProtocols() {
    CWnd* worklist = ActiveWorklistWindow();
    CUIHPMgr* manager = CViewModuleInfo::Instance()->GetHPMgr();
    if (!worklist || !manager) return;
    CString caption;
    NUi::LoadStringW(kTextViewer, &caption);
    manager->ShowDialog(worklist, caption);
}

void CViewCommandHandler::OnUpdateView(CCmdUI* ui) { ui->Enable(MayViewStudies()); }

void CViewCommandHandler::OnUpdateConfigure(CCmdUI* ui) { ui->Enable(Permitted(CViewModuleInfo::Configure)); }

void CViewCommandHandler::OnUpdateCalibrate(CCmdUI* ui) { ui->Enable(Permitted(CViewModuleInfo::CalibrateMonitors)); }

void CViewCommandHandler::OnUpdateHangingProtocols(CCmdUI* ui) {
    ui->Enable(CGSecurity::IsAdministrator() || Permitted(CViewModuleInfo::ViewStudies));
}
