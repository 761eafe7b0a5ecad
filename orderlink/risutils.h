// NRUtils: whether the current user may act on patient data, asked of the
// RIS implementations as the transaction CHECK_ACCESS, and the audit
// records handed to them as the notification AUDIT_LOG.
#pragma once

#include "basecraft/refobject.h"
#include "orderlink/orderlinkapi.h"
#include "platform/cstring.h"

class CDDicomIOD;
class CGUID;
class CSProtocol;
class IRisBase;
namespace NDcm {
class CSet;
}

enum EAccess : int {
    ACCESS_QUERY = 0,
    ACCESS_VIEW = 1,
    ACCESS_DELETE = 2,
    ACCESS_SAVE = 3,
    ACCESS_CHANGE = 4,
    ACCESS_MOVE = 5,
    ACCESS_PRINT = 6,
};

namespace NRUtils {

// The name the check sends for a kind; empty outside the table.
LV_ORDERLINK_API CString AccessName(EAccess kind);

// Allowed when no implementation checks access, unless the configuration
// names a checking implementation that is not loaded.
LV_ORDERLINK_API bool IsAccessAllowed(EAccess kind, const CDDicomIOD* object);
LV_ORDERLINK_API bool IsAccessAllowed(EAccess kind, const NDcm::CSet& set);
// Decided as the session's client: its account's name goes out as the user.
LV_ORDERLINK_API bool IsAccessAllowed(const CSProtocol& session, EAccess kind, const CGUID& studyUid);

LV_ORDERLINK_API void LogAuditTrail(const NDcm::CSet& set);
// The record with its outcome ("ERROR" when not successful) and event text.
LV_ORDERLINK_API void LogAuditTrail(const CString& event, const NDcm::CSet& set, bool success);
LV_ORDERLINK_API void LogAuditTrail(const CString& event, ref_ptr<IRisBase> item, bool success);

} // namespace NRUtils
