// NLogOnAudit: the audit record of each user-name and password log-on
// attempt, accepted or refused, and of each log-off, under the user name
// given (the password is never part of a record).
#pragma once

#include "platform/cstring.h"

namespace NLogOnAudit {

// Type 0 "Authentication" when accepted, else type 1 "Authentication failure".
void Write(const CString& user, bool accepted);

// Type 4, the session ended, with the reason.
void WriteLogOff(const CString& user, const CString& reason);

} // namespace NLogOnAudit
