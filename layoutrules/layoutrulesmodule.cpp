// LayoutRules' entry and exit: it registers for its language bundles while
// it is loaded.
#include "widgetry/resourcemanager.h"

namespace {

CUIModuleBundles g_bundles;

} // namespace
