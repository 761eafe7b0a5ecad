/*
 * Builds one message per call and writes it to the CAuditTrail singleton, with "Unknown" in place
 * of a role profile.
 */
#include "gatekeep/logonaudit.h"

#include "authority/audittrail.h"

namespace NLogOnAudit {

void Write(const CString& user, bool accepted) {
    // A user-name log-on takes no role profile.
    CAuditTrail::Instance()->Write(CAuditTrailMessage(accepted ? AUDIT_AUTHENTICATION : AUDIT_AUTHENTICATION_FAILURE,
                                                      user, L"Unknown",
                                                      accepted ? L"Authentication" : L"Authentication failure"));
}

// The caller's reason takes the place of the fixed description that Write() uses.
void WriteLogOff(const CString& user, const CString& reason) {
    CAuditTrail::Instance()->Write(CAuditTrailMessage(AUDIT_SESSION_ENDED, user, L"Unknown", reason));
}

} // namespace NLogOnAudit
