// CViewEventHandler: what the viewer module answers to the host's event
// dispatcher: its contributions to the menus of its own desktops (module
// origin 2) and of the data-selection desktops (3), the toolbars of a new
// viewer desktop, commands and desktop events.
#pragma once

#include "common/services/moduleprotocol.h"

class CViewEventHandler : public ILVEventHandler_01 {
public:
    // Made on the first call, from any thread; lives as long as the library.
    static CViewEventHandler* Instance();
    CViewEventHandler(const CViewEventHandler&) = delete;
    CViewEventHandler& operator=(const CViewEventHandler&) = delete;

    int GetModuleOrigin() override;
    // Fills the empty menu with the viewer's part of the popup: real for a
    // popup about to be shown, false when the host lists every item a module
    // can add. True when the viewer added a menu.
    bool OnInitPopupMenu(int moduleOrigin, int menuOrigin, CMenu* menu, IMenuData_01* data, bool real) override;
    // A new viewer desktop gets the layout combo box and its toolbars.
    void OnDeskTopCreated(int moduleOrigin, CLVDeskTop* desktop) override;
    // A viewer desktop goes only when the view command handler lets it
    // (its changed studies saved first); other modules' desktops always may.
    bool CanChange(int moduleOrigin, CLVDeskTop* desktop, bool flag, int value) override;
    void OnDeskTopDestroyed(int moduleOrigin, CLVDeskTop* desktop) override;
    void AddTooltabs(int moduleOrigin, CLVTooltabs* tooltabs) override;
    // Through the view command handler's command map.
    bool OnCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

private:
    CViewEventHandler() = default;
    ~CViewEventHandler() = default;
};
