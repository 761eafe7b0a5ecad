#include "viewing/core/viewentry.h"
#include "authority/permission.h"
#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/gkeytransaction.h"
#include "common/services/autoroute.h"
#include "common/services/lvcomcommandhandler.h"
#include "modelcore/studystate.h"
#include "paneforge/framework/permissiondb.h"
#include "platform/syncobjects.h"
#include "viewing/core/comviewhandler.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewdatamanagement.h"
#include "viewing/core/vieweventhandler.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/viewupgrade.h"

#include <atomic>

namespace NViewEntry {

namespace {

constexpr int kLogStudyStatusPermissions = 32265;

std::atomic<ILVSystemInfo_01*> g_systemInfo{nullptr};
std::atomic<ILVEventDispatcher_01*> g_eventDispatcher{nullptr};

} // namespace

ILVSystemInfo_01* SystemInfo() { return g_systemInfo.load(); }

ILVEventDispatcher_01* EventDispatcher() { return g_eventDispatcher.load(); }

int Start(int moduleId, IGUnknown* host, bool* upgraded) {
    if (upgraded) {
        NViewUpgrade::UpgradeSettings();
        *upgraded = true;
    }
    auto* system = host ? dynamic_cast<ILVSystemInfo_01*>(host->QueryInterface(QI_SYSTEM_INFO)) : nullptr;
    if (!system) return 0;
    g_systemInfo.store(system);

    CViewModuleInfo* info = CViewModuleInfo::Instance();
    if (!info->Init(moduleId, host)) {
        // Without ViewStudies there is no viewer: the user is told why, and the trail keeps it.
        if (!info->HasPermission(CViewModuleInfo::ViewStudies))
            NPrincipalPermissionUtils::RefuseAccess(L"ViewStudies");
        return 0;
    }

    auto* dispatcher = dynamic_cast<ILVEventDispatcher_01*>(host->QueryInterface(QI_EVENT_DISPATCHER));
    if (!dispatcher) return 0;
    g_eventDispatcher.store(dispatcher);

    // The viewer's menu bar carries what the data-selection desktop's would
    // (this system has no such desktop): the reports that its menus open ask
    // for the statuses of that origin, which are the viewer's.
    if (!CDStudyStateProvider::SetPermissions(MODULE_ORIGIN_VIEWER, info->GetKeyUser(),
                                              info->CanSetBackStudyStatus()) ||
        !CDStudyStateProvider::SetPermissions(MODULE_ORIGIN_DATASELECTOR, info->GetKeyUser(),
                                              info->CanSetBackStudyStatus())) {
        NGEventLog::LogIf(NGEventLog::Error, kLogStudyStatusPermissions, [] {
            return NGEventLog::CMessage(L"Could not initialize study status permissions for Viewing Module");
        });
        return 0;
    }

    CopyDirectViewSettings(info->GetKeyModu(), info->GetKeyUser());

    dispatcher->RegisterEventHandler(CViewEventHandler::Instance());
    system->RegisterInterface(QI_VIEW_DATA_MANAGEMENT, CViewDataManagement::Instance());
    system->RegisterInterface(QI_VIEWING, CViewCommandHandler::Instance());
    // One handler under both ids: the Viewport object only reads its last error.
    CLVComCommandHandler* automation = CComViewCommandHandler::Instance();
    system->RegisterInterface(QI_COM_VIEW_COMMAND_HANDLER, automation);
    system->RegisterInterface(QI_COM_VIEW_COMMAND_HANDLER_2, automation);

    NLVAutoRoute::Register(eForwardiaKeyImagesDefined);
    NLVAutoRoute::Register(eForwardiaSaveAfterViewing);
    return 1;
}

void CopyDirectViewSettings(const CGKey& moduleKey, const CGKey& userKey) {
    CGKey existing;
    if (existing.OpenIfExists(moduleKey, L"DirectView")) return;
    CGKey user;
    if (!user.OpenIfExists(userKey, L"DirectView")) return;
    const bool enabled = user.GetTagBool(L"Enabled", false);
    const CString retrieveAETitle = user.GetTagCString(L"RetrieveAETitle", CString());

    // The key appears with both values or not at all: a key alone would count as copied.
    CGKey module(moduleKey);
    CGKeyTransaction txn(module);
    CGKey target;
    const bool copied = target.Open(module, L"DirectView", true) && target.SetTagBool(L"Enabled", enabled) &&
                        target.SetTagCString(L"RetrieveAETitle", retrieveAETitle);
    if (txn.IsActive()) txn.End(copied);
}

} // namespace NViewEntry
