// CReportEventHandler: what the reporting module gives the host's event
// dispatcher: its report menus for the worklist selection, the data
// selector's desktop and the viewer's viewport, and its commands.
#pragma once

#include "common/services/moduleprotocol.h"

class CReportEventHandler final : public ILVEventHandler_01 {
public:
    static constexpr int kModuleOrigin = 12;

    // Made on the first call; lives as long as the module.
    static CReportEventHandler* Instance();

    int GetModuleOrigin() override { return kModuleOrigin; }
    // Attaches the module's menu for the place to the empty menu; true when it did.
    bool OnInitPopupMenu(int moduleOrigin, int menuOrigin, CMenu* menu, IMenuData_01* data,
                         bool applyExclusions) override;
    void OnDeskTopCreated(int, CLVDeskTop*) override {}
    // The module never keeps the user from leaving a desktop.
    bool CanChange(int, CLVDeskTop*, bool, int) override { return true; }
    void OnDeskTopDestroyed(int, CLVDeskTop*) override {}
    void AddTooltabs(int, CLVTooltabs*) override {}
    // Whether the module's command handler took the command.
    bool OnCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

private:
    CReportEventHandler() = default;
};
