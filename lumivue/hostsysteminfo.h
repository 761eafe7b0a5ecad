// CHostSystemInfo: the program's system information, the host object that
// every module entry receives. Through it modules reach the service
// registry and register their own services; it also tells a few facts about
// the running program (monitors, administrator rights, the automation
// module) and keeps the active desktop. One object with both faces: the
// getters (id 4) and the setters (id 5). Common's CSystemInfo is the
// modules' view of this object.
#pragma once

#include "common/services/moduleprotocol.h"
#include "platform/cstring.h"

class CInterfaceMgr;

// The product as the program presents it: the about box's caption, product
// line and picture.
class CHostProductDescription : public ILVProductDescription {
public:
    CString GetName() override;
    CString GetSecondText() override;
    // The program's version, major.minor.
    CString GetThirdText() override;
    // The splash's picture.
    unsigned int GetBitmapId() override;
};

class CHostSystemInfo : public ILVSystemInfo_01, public ILVSetSystemInfo_01 {
public:
    // The process's object over the process's registry, made on first use.
    static CHostSystemInfo* Instance();

    explicit CHostSystemInfo(CInterfaceMgr* registry);
    CHostSystemInfo(const CHostSystemInfo&) = delete;
    CHostSystemInfo& operator=(const CHostSystemInfo&) = delete;

    // Id 0 is null and id 1 this object; every other id is the registry's.
    IGUnknown* QueryInterface(EQueryInterface id) override;

    bool IsMultiMonitor() override;
    CUIDeskTop* GetActiveDeskTop() override { return m_desktop; }
    bool IsAdministrator() override;
    ICOMApp* GetCOMApp() override { return m_comApp; }
    bool RegisterInterface(EQueryInterface id, IGUnknown* service) override;
    bool UnregisterInterface(EQueryInterface id) override;
    ILVProductDescription* GetProductDescription() override { return &m_product; }

    // The compose-job window of the desktop left is hidden, that of the
    // desktop entered shown.
    void SetActiveDeskTop(CUIDeskTop* desktop) override;
    ILVSetSystemInfo_01* SetCOMApp(ICOMApp* app) override;

    // The host object as the module entries take it.
    IGUnknown* AsHost() { return static_cast<ILVSystemInfo_01*>(this); }
    ILVSystemInfo_01* GetInfo() { return this; }
    ILVSetSystemInfo_01* GetSetter() { return this; }

    // Reads "WorkDirectory" of the application key (default
    // "%DATADIR%\WORK", macros expanded) and creates that folder when it is
    // missing (one level); false, logged, when it cannot be created.
    bool InitWorkDirectory();
    // Empty until InitWorkDirectory.
    CString GetWorkDirectory() const { return m_workDirectory; }

private:
    CInterfaceMgr* m_registry;
    CUIDeskTop* m_desktop = nullptr;
    CString m_workDirectory;
    ICOMApp* m_comApp = nullptr;
    CHostProductDescription m_product;
};
