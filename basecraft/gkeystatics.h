// The shared state of configuration keys: the key names set at start-up,
// the switch that turns the registry off, and the %NAME% macro table.
// Internal to the configuration key's own files.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

struct CGKeyStatics {
    CString strKeyAppBase;
    CString strKeyAppVersion;
    CString strKeyVestralVersion;
    CString strKeyVestralBase;
    CString strKeyPrefix;
    CString strKeyVestralPrefix = L"SOFTWARE\\Ostrel\\Vestral";
    bool bUseRegistry = true;
    RG<CString> rgstrReplaceKey;
    RG<CString> rgstrReplaceValue;

    // Set at start-up before other threads run, read afterwards.
    static CGKeyStatics& Get() {
        static CGKeyStatics s;
        return s;
    }
};
