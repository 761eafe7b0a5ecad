// CGenericEventHandler: how the main program's event dispatcher reaches
// ToolSuite. It adds the generic menu to every desktop's menu bar, gives
// each desktop (data selectors excepted) its cine and cutline command
// targets, the toolbar window buttons and the tool-tab cards of its module,
// loads and saves the annotation settings with the desktops, and routes the
// commands that belong to no one module. Its module origin is 16, which no
// desktop carries, so the dispatcher asks it after the active module.
#pragma once

#include "common/services/moduleprotocol.h"

class CGenericEventHandler final : public ILVEventHandler_01 {
public:
    static constexpr int kModuleOrigin = 16;

    // Made on the first call; lives until the library unloads.
    static CGenericEventHandler* Instance();

    int GetModuleOrigin() override { return kModuleOrigin; }
    bool OnInitPopupMenu(int moduleOrigin, int menuOrigin, CMenu* menu, IMenuData_01* data,
                         bool applyExclusions) override;
    void OnDeskTopCreated(int moduleOrigin, CLVDeskTop* desktop) override;
    bool CanChange(int moduleOrigin, CLVDeskTop* desktop, bool flag, int saveProtocol) override;
    void OnDeskTopDestroyed(int moduleOrigin, CLVDeskTop* desktop) override;
    void AddTooltabs(int moduleOrigin, CLVTooltabs* tooltabs) override;
    bool OnCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

    // Loads the annotation settings once, from Common's user key (what a
    // new desktop does); SaveAnnotationSettings writes back what changed.
    static void LoadAnnotationSettings();
    static void SaveAnnotationSettings();
};
