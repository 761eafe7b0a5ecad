// CSystemInfo: where Common and the modules built on it reach the host's
// system-information service and its setter side, cached at start-up.
#pragma once

#include "common/services/moduleprotocol.h"

class CSystemInfo {
public:
    CSystemInfo() = delete;

    // Takes ids 4 and 5 from the host; non-zero only when it has both.
    static int Init(IGUnknown* host);
    // Null until Init found them.
    static ILVSystemInfo_01* Instance() { return _psysinfo; }
    static ILVSetSystemInfo_01* InstanceSet() { return _psetsysinfo; }

private:
    static ILVSystemInfo_01* _psysinfo;
    static ILVSetSystemInfo_01* _psetsysinfo;
};
