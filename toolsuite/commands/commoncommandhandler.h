// CCommonCommandHandler: the process-wide target of the commands that
// belong to no one desktop (manual, about box, customisation, ...), the
// first the generic event handler routes a dispatched command through.
// Made on first use, it lives until the library unloads. It takes no
// command yet.
#pragma once

#include "platform/ui/cmdtarget.h"

class CCommonCommandHandler : public CCmdTarget {
public:
    static CCommonCommandHandler* Instance();
};
