// CCommonModuleInfo: Common's own module information, through which its
// parts reach Common's registry keys; and the host's event dispatcher that
// Common keeps for its desktop, menus and worklist controls.
#pragma once

#include "common/desktop/lvmoduleinfo.h"

#include <memory>

class CCommonModuleInfo : public CLVModuleInfo {
public:
    static CCommonModuleInfo* Instance();
    ~CCommonModuleInfo();
    CCommonModuleInfo(const CCommonModuleInfo&) = delete;
    CCommonModuleInfo& operator=(const CCommonModuleInfo&) = delete;

    // Non-zero when the host has a module record.
    int Init(int moduleId, IGUnknown* host);

private:
    CCommonModuleInfo();
};

// Null until the module entry took it from the host.
extern ILVEventDispatcher_01* g_pEventDispatcher;
