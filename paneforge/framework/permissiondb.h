// CPermissionDatabase: the process-wide store of each module's granted
// permissions and of the permissions revoked for it after log-on; the
// modules ask it which of their permissions are revoked.
// CMsgPermissionChanged announces a change of permissions to the modules.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/terminatemgr.h"
#include "platform/syncobjects.h"

#include <map>
#include <memory>
#include <vector>

// The module ids of the host; stored as given. The generic module answers
// 16, which no desktop carries.
enum EModuleOrigin : int { MODULE_ORIGIN_NONE = 0, MODULE_ORIGIN_COMMON = 1, MODULE_ORIGIN_VIEWER = 2,
                           MODULE_ORIGIN_DATASELECTOR = 3, MODULE_ORIGIN_ACQUIRE = 4, MODULE_ORIGIN_QC = 5,
                           MODULE_ORIGIN_MPR = 6, MODULE_ORIGIN_ARCHIVE = 7, MODULE_ORIGIN_CONNECTION = 8,
                           MODULE_ORIGIN_CONVERT = 9, MODULE_ORIGIN_INTEGRATION = 10, MODULE_ORIGIN_PRINT = 11,
                           MODULE_ORIGIN_REPORTING = 12, MODULE_ORIGIN_GENERIC = 16 };
// A permission in the access-control layer's normalised numbering; stored as given.
enum ENormalizedPermission : int {};

class CPermissionDatabase : public CGTerminateable {
public:
    static CPermissionDatabase* Instance();

    CPermissionDatabase(const CPermissionDatabase&) = delete;
    CPermissionDatabase& operator=(const CPermissionDatabase&) = delete;
    ~CPermissionDatabase() override;

    void SetPermissions(EModuleOrigin module, std::vector<ENormalizedPermission> permissions);
    // A module without an entry gets an empty one.
    std::vector<ENormalizedPermission> GetPermissions(EModuleOrigin module);
    // Appended unless the module's list holds it already.
    void SetRevokedPermission(EModuleOrigin module, ENormalizedPermission permission);
    // In the order they were revoked.
    std::vector<ENormalizedPermission> GetRevokedPermissions(EModuleOrigin module);
    // Empties every module's revoked list; the granted lists stay.
    void ResetRevokedPermissions();
    // Empties both maps at program end.
    void Terminate() override;

private:
    CPermissionDatabase();

    std::map<EModuleOrigin, std::vector<ENormalizedPermission>> m_permissions;
    std::map<EModuleOrigin, std::vector<ENormalizedPermission>> m_revoked;

    static std::unique_ptr<CPermissionDatabase> s_qtype;
    static CCriticalSection s_sect;
};

class CMsgPermissionChanged : public TMsg<CMsgPermissionChanged> {
public:
    // Left to the sender; no value is reserved yet.
    enum EReason : int {};

    explicit CMsgPermissionChanged(EReason reason) : m_reason(reason) {}
    CMsgPermissionChanged(const CMsgPermissionChanged&) = default;
    ~CMsgPermissionChanged() override = default;
    EReason GetReason() const { return m_reason; }

private:
    EReason m_reason;
};
