#include "common/services/systeminfo.h"

ILVSystemInfo_01* CSystemInfo::_psysinfo = nullptr;
ILVSetSystemInfo_01* CSystemInfo::_psetsysinfo = nullptr;

int CSystemInfo::Init(IGUnknown* host) {
    _psysinfo = host ? dynamic_cast<ILVSystemInfo_01*>(host->QueryInterface(QI_SYSTEM_INFO)) : nullptr;
    _psetsysinfo = host ? dynamic_cast<ILVSetSystemInfo_01*>(host->QueryInterface(QI_SET_SYSTEM_INFO)) : nullptr;
    return _psysinfo && _psetsysinfo ? 1 : 0;
}
