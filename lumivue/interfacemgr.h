// CInterfaceMgr: the host's service registry, which maps the service ids of
// the module protocol to the objects that the program and its modules
// register. It holds raw pointers and never deletes them: every service is
// a singleton of the program or of a module library, and module libraries
// are never unloaded.
#pragma once

#include "common/services/moduleprotocol.h"

#include <unordered_map>

class CInterfaceMgr : public IGUnknown {
public:
    // The process's registry, made on first use.
    static CInterfaceMgr* Instance();

    // Registers itself under id 1. (Tests make registries of their own.)
    CInterfaceMgr();
    CInterfaceMgr(const CInterfaceMgr&) = delete;
    CInterfaceMgr& operator=(const CInterfaceMgr&) = delete;

    // The service registered under the id, or null.
    IGUnknown* QueryInterface(EQueryInterface id) override;
    // False, the earlier service kept, when the id is taken. A null service
    // takes the id like any other.
    bool RegisterInterface(EQueryInterface id, IGUnknown* service);
    // False when nothing was registered under the id.
    bool UnregisterInterface(EQueryInterface id);

private:
    // No lock: services are registered and asked for on the user-interface thread.
    std::unordered_map<int, IGUnknown*> m_services;
};
