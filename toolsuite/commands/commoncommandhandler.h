// CCommonCommandHandler: the process-wide target of the commands that
// belong to no one desktop (manual, about box, customisation, ...), the
// first the generic event handler routes a dispatched command through.
// Made on first use, it lives until the library unloads. Of the common
// commands only the key-note list's refresh (656) is here so far.
#pragma once

#include "platform/ui/cmdtarget.h"

class CCmdUI;

class CCommonCommandHandler : public CCmdTarget {
public:
    static CCommonCommandHandler* Instance();

protected:
    // The key-note lists behind the command-UI refill themselves.
    void OnUpdateKeyNotes(CCmdUI* cmdUI);

    DECLARE_MESSAGE_MAP()
};
