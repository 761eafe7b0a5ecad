// InitCommon: the main program starts Common through it, first of all
// modules, so that the services every module shares are ready: Common's
// module information and permissions, the RIS layer, the worklist views,
// the cached host services, the filter sets, the zoom presets, the
// person-name display and the display settings.
#pragma once

#include "common/services/moduleprotocol.h"
#include "platform/cstring.h"

#include <functional>

class CGKey;

// 1 when Common is ready, 0 when a service it cannot do without failed.
// With upgradeResult the settings of older versions are moved first and the
// result lands there; without it the old settings are left alone.
int InitCommon(int moduleId, IGUnknown* host, bool* upgradeResult);

namespace NLVCommonEntry {

// The two shared services whose failure stops the start, as the start
// reaches them; tests put failing ones in their place.
struct SStartServices {
    std::function<bool()> initFilters;
    std::function<int(const CGKey& appKey)> loadZoomPresets;
};

SStartServices ProcessServices();
int Start(int moduleId, IGUnknown* host, bool* upgradeResult, const SStartServices& services);

// "Single-byte" 0, "Ideographic" 1, "Phonetic" 2, exactly so; else 0.
int PersonNameRepIndex(const CString& text);
// Person names show the groups the library layer's settings prefer.
void InitPersonNameRepresentation();

} // namespace NLVCommonEntry
