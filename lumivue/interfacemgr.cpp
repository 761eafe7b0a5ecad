#include "lumivue/interfacemgr.h"

#include <memory>

CInterfaceMgr* CInterfaceMgr::Instance() {
    // Made once, whichever thread asks first.
    static const std::unique_ptr<CInterfaceMgr> s_qtype(new CInterfaceMgr);
    return s_qtype.get();
}

CInterfaceMgr::CInterfaceMgr() { RegisterInterface(QI_INTERFACE_MGR, this); }

IGUnknown* CInterfaceMgr::QueryInterface(EQueryInterface id) {
    const auto at = m_services.find(static_cast<int>(id));
    return at == m_services.end() ? nullptr : at->second;
}

bool CInterfaceMgr::RegisterInterface(EQueryInterface id, IGUnknown* service) {
    return m_services.emplace(static_cast<int>(id), service).second;
}

bool CInterfaceMgr::UnregisterInterface(EQueryInterface id) { return m_services.erase(static_cast<int>(id)) == 1; }
