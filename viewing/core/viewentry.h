// The viewer module's start: the host's services it keeps for the life of
// the library, and the steps of its entry "InitLVModule" (the settings of
// older versions moved, the module information and its permissions, the
// study-status permissions, the Direct View settings, the services and the
// event handler registered, the auto-routing triggers).
#pragma once

#include "common/services/moduleprotocol.h"

class CGKey;

namespace NViewEntry {

// 1 when the viewer is ready; with upgraded given, the settings of older
// versions are moved first and the flag set.
int Start(int moduleId, IGUnknown* host, bool* upgraded);

// The host's services the entry kept; null before it ran.
ILVSystemInfo_01* SystemInfo();
ILVEventDispatcher_01* EventDispatcher();

// The Direct View settings an older version kept per user go to the module
// key, when it has none yet.
void CopyDirectViewSettings(const CGKey& moduleKey, const CGKey& userKey);

} // namespace NViewEntry
