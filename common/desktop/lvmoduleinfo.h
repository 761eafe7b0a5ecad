// CLVModuleInfo: what a module knows of itself through the host, its
// registry keys and work directory by its index in the host's module list.
// CLVModuleInfoView adds, for the viewing modules, the monitor groups the
// module shows on and its hanging-protocol manager.
#pragma once

#include "common/services/moduleprotocol.h"
#include "platform/cstring.h"
#include "widgetry/monitorconfig.h"

#include <memory>
#include <vector>

class CGKey;
class CUIHPMgr;

class CLVModuleInfo {
public:
    // Non-zero when the host has a module record (id 2).
    int Init(int moduleId, IGUnknown* host);

    // Whether Init found the host's module record: the keys below are
    // there only then.
    bool HasRecord() const { return m_moduleInfo != nullptr; }
    // Only after a successful Init; the keys are the host's own objects.
    CGKey& GetKeyModu() const { return m_moduleInfo->GetKeyModu(m_moduleId); }
    CGKey& GetKeyUser() const { return m_moduleInfo->GetKeyUser(m_moduleId); }
    // Empty before a successful Init: the shared database client may be
    // asked for before the module has started.
    CString GetDirWork() const { return m_moduleInfo ? m_moduleInfo->GetDirWork(m_moduleId) : CString(); }

private:
    ILVModuleInfo_01* m_moduleInfo = nullptr;
    [[maybe_unused]] ILVSystemInfo_01* m_systemInfo = nullptr;
    int m_moduleId = 0;
};

class CLVModuleInfoView : public CLVModuleInfo {
public:
    CLVModuleInfoView();
    ~CLVModuleInfoView();
    CLVModuleInfoView(const CLVModuleInfoView&) = delete;
    CLVModuleInfoView& operator=(const CLVModuleInfoView&) = delete;

    // Reads the module's monitor groups and builds a new hanging-protocol
    // manager; false (the old manager kept) without a module record or a
    // valid monitor configuration.
    bool Init(int moduleId, IGUnknown* host, const CString& moduleName, unsigned long hpOptions);

    CUIHPMgr* GetHPMgr() const { return m_hpMgr.get(); }
    const CCtlMonitorConfigEx& GetMonitorConfig() const { return m_monitorConfig; }

private:
    std::unique_ptr<CUIHPMgr> m_hpMgr;
    CCtlMonitorConfigEx m_monitorConfig;
    // The monitor system's group behind each entry of the configuration.
    std::vector<int> m_systemGroups;
};
