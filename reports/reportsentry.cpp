/*
 * Brings the reporting module up in a fixed order: module record and permissions, settings
 * upgrade, system information and factory, commands, settings, event handler. Each failing step
 * ends the start with 0.
 */
#include "reports/reportsentry.h"

#include "reports/reportcommandhandler.h"
#include "reports/reporteventhandler.h"
#include "reports/reportsfactory.h"
#include "reports/reportsmoduleinfo.h"
#include "reports/settings/settingmgr.h"
#include "reports/settings/upgradesettings.h"

int InitLVModule(int moduleId, IGUnknown* host, bool* upgraded) {
    // The module's texts, menus and dialogs come from its language bundles,
    // registered when the library was loaded.
    CReportsModuleInfo* info = CReportsModuleInfo::Instance();
    if (!host || !info->Init(moduleId, host)) return 0;

    // Must come before CSettingMgr::Initialize below, which reads the same key and should find the
    // upgraded settings.
    if (upgraded) *upgraded = NReportsUpgrade::UpgradeReportSettings(info->GetKeyModu());

    auto* systemInfo = dynamic_cast<ILVSystemInfo_01*>(host->QueryInterface(QI_SYSTEM_INFO));
    if (!systemInfo) return 0;
    info->SetSystemInfo(systemInfo);
    if (!systemInfo->RegisterInterface(QI_REPORTS_FACTORY, CReportsFactory::Instance())) return 0;

    CReportCommandHandler::Instance()->Init();

    auto* dispatcher = dynamic_cast<ILVEventDispatcher_01*>(host->QueryInterface(QI_EVENT_DISPATCHER));
    if (!dispatcher) return 0;

    if (!CSettingMgr::Instance()->Initialize(info->GetKeyModu())) return 0;

    // Registered last, so the dispatcher gets the handler only once the settings are loaded.
    dispatcher->RegisterEventHandler(CReportEventHandler::Instance());
    return 1;
}
