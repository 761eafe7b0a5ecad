// CModuleInfo: the program's module manager (service id 2). It knows the
// modules the workstation runs, Common linked in and those named under the
// application key's "Modules", starts them in the order of their priority
// and gives each module, by its index in that order, its registry keys and
// work folder.
#pragma once

#include "basecraft/terminatemgr.h"
#include "common/services/moduleprotocol.h"
#include "platform/cstring.h"

#include <memory>
#include <vector>

template <class T>
class RG;
class CDlgSplash;
class CHostSystemInfo;
class CInterfaceMgr;
class CModuleRecord;

class CModuleInfo : public ILVModuleInfo_01, public CGTerminateable {
public:
    // The process's manager over the process's registry and system
    // information, made on first use; the framework deletes it at exit.
    static CModuleInfo* Instance();

    // Registers with the terminate manager.
    CModuleInfo(CInterfaceMgr* registry, CHostSystemInfo* host);
    ~CModuleInfo() override;
    CModuleInfo(const CModuleInfo&) = delete;
    CModuleInfo& operator=(const CModuleInfo&) = delete;

    // Every id is the registry's.
    IGUnknown* QueryInterface(EQueryInterface id) override;
    // A module's keys and work folder by its id, which must be one the
    // module was started with.
    CGKey& GetKeyModu(int moduleId) override;
    CGKey& GetKeyUser(int moduleId) override;
    CString GetDirWork(int moduleId) override;
    // Deletes the process's manager; one of a test forgets its modules.
    void Terminate() override;

    // A module linked into the program, started through the entry given.
    void AddStaticModule(const CString& name, PFN_InitLVModule entry);
    // Adds a module for every sub-key of "Modules" not known yet and starts
    // every module in order, the splash (may be null) naming each. A dynamic
    // module that fails is dropped and the next one takes its id; false, at
    // once, when a static module fails: the start must stop.
    bool LoadModules(CDlgSplash* splash);
    // The index of the module of that name (any case), or -1.
    int FindModule(const CString& name) const;
    int GetModuleCount() const { return static_cast<int>(m_modules.size()); }
    // The sub-keys of "Modules" as the registry lists them; empty, logged,
    // when there are none to list.
    static void ReadModuleNames(RG<CString>* names);

private:
    // Before the first module of a lower priority: equal priorities keep
    // the order in which they came.
    void InsertModule(std::unique_ptr<CModuleRecord> record);
    CModuleRecord& Record(int moduleId) const { return *m_modules.at(static_cast<std::size_t>(moduleId)); }

    CInterfaceMgr* m_registry;
    CHostSystemInfo* m_host;
    std::vector<std::unique_ptr<CModuleRecord>> m_modules; // in start order
};
