// CCommonModuleInfo: Common's own module information, through which its
// parts reach Common's registry keys, with the user's four Common
// permissions; and the host's event dispatcher that Common keeps for its
// desktop, menus and worklist controls.
#pragma once

#include "basecraft/rg.h"
#include "common/desktop/lvmoduleinfo.h"

#include <memory>

class CCommonModuleInfo : public CLVModuleInfo {
public:
    // The order is the index into the flags and is shared with the callers.
    enum EPermission : int { CustomizeUI = 0, AnnotMeas = 1, ConfigStudyStatus = 2, AddModifyWindowLevel = 3 };

    // Made on the first call, from any thread.
    static CCommonModuleInfo* Instance();
    ~CCommonModuleInfo();
    CCommonModuleInfo(const CCommonModuleInfo&) = delete;
    CCommonModuleInfo& operator=(const CCommonModuleInfo&) = delete;

    // Reads the permissions and moves old annotation settings into place.
    // Non-zero when the host has a module record.
    int Init(int moduleId, IGUnknown* host);

    // 1 granted, 0 denied, as read at start-up.
    int HasPermission(EPermission permission) const;

private:
    CCommonModuleInfo();

    void InitPermission();

    RG<int> m_permissions;
};

// Null until the module entry took it from the host.
extern ILVEventDispatcher_01* g_pEventDispatcher;
