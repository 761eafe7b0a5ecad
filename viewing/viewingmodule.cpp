// The viewer module's library: its language bundles registered while it is
// loaded, and its one export, the module entry the main program calls.
#include "common/services/moduleprotocol.h"
#include "viewing/core/viewentry.h"
#include "widgetry/resourcemanager.h"

namespace {

CUIModuleBundles g_bundles;

} // namespace

extern "C" __attribute__((visibility("default"))) int InitLVModule(int moduleId, IGUnknown* host, bool* upgraded) {
    return NViewEntry::Start(moduleId, host, upgraded);
}
