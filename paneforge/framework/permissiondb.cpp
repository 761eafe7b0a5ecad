#include "paneforge/framework/permissiondb.h"

#include <algorithm>
#include <atomic>

std::unique_ptr<CPermissionDatabase> CPermissionDatabase::s_qtype;
CCriticalSection CPermissionDatabase::s_sect;

namespace {

// The unlocked first look of Instance(): the database once it exists.
std::atomic<CPermissionDatabase*> g_permissionDatabase{nullptr};

} // namespace

CPermissionDatabase* CPermissionDatabase::Instance() {
    if (CPermissionDatabase* db = g_permissionDatabase.load()) return db;
    CCritSecLock lock(s_sect);
    if (!s_qtype) {
        s_qtype.reset(new CPermissionDatabase);
        g_permissionDatabase.store(s_qtype.get());
    }
    return s_qtype.get();
}

CPermissionDatabase::CPermissionDatabase() { CGTerminateMgr::Register(this); }

CPermissionDatabase::~CPermissionDatabase() { g_permissionDatabase.store(nullptr); }

void CPermissionDatabase::SetPermissions(EModuleOrigin module, std::vector<ENormalizedPermission> permissions) {
    m_permissions[module] = std::move(permissions);
}

std::vector<ENormalizedPermission> CPermissionDatabase::GetPermissions(EModuleOrigin module) {
    return m_permissions[module];
}

void CPermissionDatabase::SetRevokedPermission(EModuleOrigin module, ENormalizedPermission permission) {
    std::vector<ENormalizedPermission>& revoked = m_revoked[module];
    if (std::find(revoked.begin(), revoked.end(), permission) == revoked.end()) revoked.push_back(permission);
}

std::vector<ENormalizedPermission> CPermissionDatabase::GetRevokedPermissions(EModuleOrigin module) {
    return m_revoked[module];
}

void CPermissionDatabase::ResetRevokedPermissions() {
    for (auto& [module, revoked] : m_revoked) revoked.clear();
}

void CPermissionDatabase::Terminate() {
    m_permissions.clear();
    m_revoked.clear();
}
