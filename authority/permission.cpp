#include "authority/permission.h"

#include "authority/audittrail.h"
#include "authority/authority.h"
#include "basecraft/eventlog.h"
#include "platform/permgate/permgate.h"
#include "widgetry/messageboxes.h"

#include <vector>

CPrincipalPermission::CPrincipalPermission(CString roles) {
    int start = 0;
    while (start <= roles.GetLength()) {
        int bar = roles.Find(L'|', start);
        if (bar < 0) bar = roles.GetLength();
        if (bar > start) m_roles.Add(roles.Mid(start, bar - start));
        start = bar + 1;
    }
}

bool CPrincipalPermission::Demand() {
    // Our own count of the principal: a log-off on another thread cannot
    // take it away while it is asked.
    const std::shared_ptr<const IPrincipal> principal = CAuthority::Instance()->GetCurrentPrincipal();
    if (!principal) {
        NGEventLog::LogIf(NGEventLog::Error, -1,
                          [] { return NGEventLog::CMessage(L"No principal permission available"); });
        return false;
    }
    return principal->IsInRole(std::vector<CString>(m_roles.begin(), m_roles.end()));
}

CPrincipalPermission& CPrincipalPermission::StudyCreator() {
    static CPrincipalPermission permission(L"StudyCreator");
    return permission;
}
CPrincipalPermission& CPrincipalPermission::StudyViewer() {
    static CPrincipalPermission permission(L"StudyViewer");
    return permission;
}
CPrincipalPermission& CPrincipalPermission::StudyModifier() {
    static CPrincipalPermission permission(L"StudyModifier");
    return permission;
}
CPrincipalPermission& CPrincipalPermission::StudyExporter() {
    static CPrincipalPermission permission(L"StudyExporter");
    return permission;
}

namespace NPrincipalPermissionUtils {

void DisplayNotAuthorizedMessage() {
    NUIWndUtils::MessageBoxW(CString(L"Access denied.\r\nPlease, contact your system administrator."),
                             CString(L"Access denied"), 0, nullptr, false);
    NGEventLog::LogIf(NGEventLog::Information, -1, [] { return NGEventLog::CMessage(L"Access denied."); });
}

void RefuseAccess(const CString& right) {
    DisplayNotAuthorizedMessage();
    CAuditTrail::Instance()->Write(CAuditTrailMessage(AUDIT_AUTHENTICATION_FAILURE, L"Access denied: " + right, CString()));
}

} // namespace NPrincipalPermissionUtils
