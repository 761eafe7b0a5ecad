#include "common/services/commonmoduleinfo.h"

ILVEventDispatcher_01* g_pEventDispatcher = nullptr;

CCommonModuleInfo::CCommonModuleInfo() = default;
CCommonModuleInfo::~CCommonModuleInfo() = default;

CCommonModuleInfo* CCommonModuleInfo::Instance() {
    static std::unique_ptr<CCommonModuleInfo> s_instance(new CCommonModuleInfo());
    return s_instance.get();
}

int CCommonModuleInfo::Init(int moduleId, IGUnknown* host) { return CLVModuleInfo::Init(moduleId, host); }
