// ToolSuite's load and unload: while the library is loaded it is registered
// for its language bundles, which hold its menu, card templates, bitmaps
// and texts, so that they follow the user's language.
#include "widgetry/resourcemanager.h"

namespace {

CUIModuleBundles g_bundles;

} // namespace
