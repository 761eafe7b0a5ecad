// SLeaveCommand: what a special command or an automation client decided in
// advance about studies being left: the save behaviour, the new status and
// the statuses for which the command may be given.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

struct SLeaveCommand {
    // 0 leave unsaved, 1 ask with the Save Data dialog, 2 save without asking.
    int saveBehaviour = 1;
    CString newStatus;
    RG<CString> currentStatuses;
    bool restricted = true;

    bool AppliesToStatus(const CString& status) const {
        if (!restricted) return true;
        for (int i = 0; i < currentStatuses.GetSize(); ++i)
            if (currentStatuses[i] == status) return true;
        return false;
    }
};
