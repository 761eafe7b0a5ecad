// The reporting module's load and unload: while the library is loaded its
// language bundles are in the resource chain, so that its texts, menus and
// dialogs follow the user's language.
#include "widgetry/resourcemanager.h"

namespace {

CUIModuleBundles g_reportsBundles;

} // namespace
