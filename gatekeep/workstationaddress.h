// The workstation's network name and address, as the log-ons that tell the
// security service where they come from send them.
#pragma once

#include "platform/cstring.h"

namespace NWorkstationAddress {

// The host name, and the first IPv4 address it resolves to in dotted
// form; either empty when the system cannot say.
void Get(CString* hostName, CString* ipAddress);

} // namespace NWorkstationAddress
