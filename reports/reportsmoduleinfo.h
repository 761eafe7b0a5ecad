// CReportsModuleInfo: the reporting module's information: its registry keys
// and work directory through the host, the user's three report permissions,
// and the host's system information, through which every part of the
// module reaches the other services.
#pragma once

#include "basecraft/rg.h"
#include "common/desktop/lvmoduleinfo.h"

// The order is the index into the permissions; the registry values carry the same names.
enum class EReportPermission : int { Configure = 0, ReadReports = 1, WriteReports = 2 };

class CReportsModuleInfo : public CLVModuleInfo {
public:
    // Made on the first call, from any thread; lives as long as the module.
    static CReportsModuleInfo* Instance();
    ~CReportsModuleInfo();
    CReportsModuleInfo(const CReportsModuleInfo&) = delete;
    CReportsModuleInfo& operator=(const CReportsModuleInfo&) = delete;

    // The host's module record, then the permissions; false without a record.
    bool Init(int moduleId, IGUnknown* host);
    // Every permission granted, then those a value under "Permissions" of the
    // module's user key withdraws; each is logged. Always true.
    bool ReadPermissions();
    // After a change of the user's permissions: all withdrawn, or read again
    // less those revoked for the reporting module since log-on.
    void OnPermissionsChanged(bool revokeAll);
    bool HasPermission(EReportPermission permission) const;

    // Null until the module entry took it from the host.
    ILVSystemInfo_01* GetSystemInfo() const { return m_systemInfo; }
    void SetSystemInfo(ILVSystemInfo_01* systemInfo) { m_systemInfo = systemInfo; }

private:
    CReportsModuleInfo();

    RG<int> m_permissions;
    ILVSystemInfo_01* m_systemInfo = nullptr;
};
