// The handlers of the RIS layer's notification "AUDIT_LOG" and transactions
// CHECK_ACCESS and TRANSLATE: the audit trail log, the access-check script
// and the marking of query results with the location of their study.
#pragma once

#include "basecraft/eventlog.h"
#include "platform/cstring.h"

class CGLogStream;

namespace NDcm {
class CSet;
}

namespace NRisHandlers {

// Writes the record to the audit trail; always true.
bool HandleAuditLog(const NDcm::CSet& record);
// Runs the JScript access-check script over the request; on success the
// answer gets (3109,1011) "TRUE" or "FALSE".
bool CheckAccessByScript(const CString& script, const NDcm::CSet& request, NDcm::CSet* answer);
// With translate on, marks out with the study's location (3109,1010).
bool ProcessDcmSet(bool translate, const NDcm::CSet& result, NDcm::CSet* out);

// The audit trail, configured from the library's "AuditTrail" key on the
// first call; without the key or with "Enable" off it writes nowhere.
CGLogStream* GetAuditTrailLog();
void WriteAuditTrail(NGEventLog::EKind kind, const CString& text);
// The configured pipe of the local database service, split into host and
// pipe path; host stays as given for a pipe without one.
bool GetDatabasePipe(CString* host, CString* pipe);

} // namespace NRisHandlers
