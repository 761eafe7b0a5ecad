/*
 * Keeps the user's three report permissions as flags, 1 for granted and 0 for withdrawn. Init
 * fills them from the registry after the base class has set up the module record,
 * OnPermissionsChanged refreshes them, and HasPermission answers from them without reading the
 * registry again.
 */
#include "reports/reportsmoduleinfo.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "paneforge/framework/permissiondb.h"

#include <memory>

namespace {

constexpr int kPermissionCount = 3;
// The order must match EReportPermission, whose values index both this array and m_permissions.
const wchar_t* const kPermissionNames[kPermissionCount] = {L"Configure", L"ReadReports", L"WriteReports"};

} // namespace

CReportsModuleInfo::CReportsModuleInfo() {
    // Gives the array its full size before Init, so that OnPermissionsChanged can write by index
    // at any time.
    for (int i = 0; i < kPermissionCount; ++i) m_permissions.Add(1);
}

CReportsModuleInfo::~CReportsModuleInfo() = default;

CReportsModuleInfo* CReportsModuleInfo::Instance() {
    static const std::unique_ptr<CReportsModuleInfo> s_instance(new CReportsModuleInfo());
    return s_instance.get();
}

bool CReportsModuleInfo::Init(int moduleId, IGUnknown* host) {
    if (!CLVModuleInfo::Init(moduleId, host)) return false;
    return ReadPermissions();
}

bool CReportsModuleInfo::ReadPermissions() {
    m_permissions.RemoveAll();
    for (int i = 0; i < kPermissionCount; ++i) m_permissions.Add(1);
    CGKey permissions;
    // Without a module record or a "Permissions" key, the three flags keep the 1 set above.
    if (HasRecord() && permissions.OpenIfExists(GetKeyUser(), L"Permissions"))
        for (int i = 0; i < kPermissionCount; ++i) m_permissions[i] = permissions.HasPermission(kPermissionNames[i]) ? 1 : 0;
    for (int i = 0; i < kPermissionCount; ++i) NGEventLog::LogPermissionInfo(kPermissionNames[i], m_permissions[i] != 0);
    return true;
}

void CReportsModuleInfo::OnPermissionsChanged(bool revokeAll) {
    if (revokeAll) {
        for (int i = 0; i < kPermissionCount; ++i) m_permissions[i] = 0;
        return;
    }
    // Has to run before the loop: it sets the flags anew and would undo the revocations if it came
    // later.
    ReadPermissions();
    for (const ENormalizedPermission revoked :
         CPermissionDatabase::Instance()->GetRevokedPermissions(MODULE_ORIGIN_REPORTING)) {
        const int index = static_cast<int>(revoked);
        // Values beyond the module's permissions name nothing here.
        if (index >= 0 && index < kPermissionCount) m_permissions[index] = 0;
    }
}

bool CReportsModuleInfo::HasPermission(EReportPermission permission) const {
    const int index = static_cast<int>(permission);
    return index >= 0 && index < m_permissions.GetSize() && m_permissions[index] != 0;
}
