// TaskLane's language bundles (its dialog templates) for as long as the
// plug-in is loaded.
#include "widgetry/resourcemanager.h"

namespace {

CUIModuleBundles g_taskLaneBundles;

} // namespace
