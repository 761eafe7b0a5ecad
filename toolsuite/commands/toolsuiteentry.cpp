/*
 * Starts the module in a fixed order: its information is initialised from the host first, then the
 * host's dispatcher is fetched and given the generic handler.
 */
#include "toolsuite/commands/toolsuiteentry.h"

#include "toolsuite/commands/genericeventhandler.h"

#include "common/desktop/lvmoduleinfo.h"

#include <memory>

namespace NToolSuiteEntry {

CLVModuleInfo* GetModuleInfo() {
    static const std::unique_ptr<CLVModuleInfo> s_qtype = std::make_unique<CLVModuleInfo>();
    return s_qtype.get();
}

} // namespace NToolSuiteEntry

extern "C" int InitLVModule(int moduleId, IGUnknown* host, bool* upgraded) {
    // Set before the checks, so the caller reads true even when the start fails with 0.
    if (upgraded) *upgraded = true;
    if (!host || !NToolSuiteEntry::GetModuleInfo()->Init(moduleId, host)) return 0;
    auto* dispatcher = dynamic_cast<ILVEventDispatcher_01*>(host->QueryInterface(QI_EVENT_DISPATCHER));
    if (!dispatcher) return 0;
    // The dispatcher keeps one entry per handler: a second start adds none.
    dispatcher->RegisterEventHandler(CGenericEventHandler::Instance());
    return 1;
}
