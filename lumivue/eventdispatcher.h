// CEventDispatcher: the program's event dispatcher (service id 3). Every
// module registers one event handler; the desktops, menus and tool tabs
// that Common builds call the dispatcher, which hands each call to the
// handlers in the order they registered: their popup-menu contributions are
// merged, a desktop is left only when all agree, and a command goes to the
// active desktop's module first.
#pragma once

#include "common/services/moduleprotocol.h"

#include <vector>

class CInterfaceMgr;

class CEventDispatcher : public ILVEventDispatcher_01 {
public:
    // The process's dispatcher over the process's registry, made on first use.
    static CEventDispatcher* Instance();

    explicit CEventDispatcher(CInterfaceMgr* registry);
    CEventDispatcher(const CEventDispatcher&) = delete;
    CEventDispatcher& operator=(const CEventDispatcher&) = delete;

    // Every id is the registry's.
    IGUnknown* QueryInterface(EQueryInterface id) override;
    // Each handler fills a menu of its own, merged into the target; one that
    // throws adds nothing and is logged. Then, when asked, the configured
    // exclusions go, and the target is tidied.
    void OnInitPopupMenu(int moduleOrigin, int menuOrigin, CMenu* menu, IMenuData_01* data,
                         bool applyExclusions) override;
    void OnDeskTopCreated(int moduleOrigin, CLVDeskTop* desktop) override;
    // False at the first handler of the extended kind that says no.
    bool QueryExtendedHandlers(int what, bool flag) override;
    // False at the first handler that refuses.
    bool CanChange(int moduleOrigin, CLVDeskTop* desktop, bool flag, int value) override;
    void OnDeskTopDestroyed(int moduleOrigin, CLVDeskTop* desktop) override;
    void AddTooltabs(int moduleOrigin, CLVTooltabs* tooltabs) override;
    // The active desktop's module first, then the others in order; true at
    // the first that handles the command.
    bool OnCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    // A handler registered already is not added again.
    void RegisterEventHandler(ILVEventHandler_01* handler) override;
    void UnregisterEventHandler(ILVEventHandler_01* handler) override;

    // The index of the handler of the active desktop's module; -1 without an
    // active module desktop or without a handler of its module.
    int FindActiveHandler() const;

private:
    CInterfaceMgr* m_registry;
    // Not owned: module singletons that live as long as the process.
    std::vector<ILVEventHandler_01*> m_handlers;
};
