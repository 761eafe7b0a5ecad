// The process-wide command targets that the generic event handler routes
// every dispatched command through: CCommonCommandHandler, the commands
// that belong to no one desktop (manual, about box, customisation, ...),
// then CCommonUpdateUI, their enabling rules. Each is made on first use
// and lives until the library unloads. Neither takes a command yet.
#pragma once

#include "platform/ui/cmdtarget.h"

class CCommonCommandHandler : public CCmdTarget {
public:
    static CCommonCommandHandler* Instance();
};

class CCommonUpdateUI : public CCmdTarget {
public:
    static CCommonUpdateUI* Instance();
};
