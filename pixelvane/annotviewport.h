// CVAnnotViewport: the corner texts and caliper of viewports. Only the
// caliper switch per modality, which image contexts ask for, is here yet.
#pragma once

#include "platform/cstring.h"

class CVAnnotViewport {
public:
    // Whether the caliper is shown for the modality at the basic or the full
    // annotation level; false while no answer is installed.
    static bool IsCaliperEnabled(const CString& modality, bool full);
    using FIsCaliperEnabled = bool (*)(const CString& modality, bool full);
    // Where IsCaliperEnabled turns until the viewport texts are read from the
    // configuration; null: always false.
    static void SetCaliperQuery(FIsCaliperEnabled query);
};
