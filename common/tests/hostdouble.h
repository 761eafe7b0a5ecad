// Test support: a stand-in for the main program's side of the module
// protocol. Its system information is the host object handed to a module;
// its module record opens the module's keys in the test's registry; its
// event dispatcher records what it was asked.
#pragma once

#include "basecraft/gkey.h"
#include "common/services/moduleprotocol.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace NTest {

class CHostModuleRecord : public ILVModuleInfo_01 {
public:
    explicit CHostModuleRecord(std::vector<CString> names) : m_names(std::move(names)) {}
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
    CGKey& GetKeyModu(int moduleId) override {
        CGKey& key = m_modu[moduleId];
        if (!key.IsReadable()) key.OpenApp(L"Modules\\" + m_names.at(static_cast<std::size_t>(moduleId)), true);
        return key;
    }
    CGKey& GetKeyUser(int moduleId) override {
        CGKey& key = m_user[moduleId];
        if (!key.IsReadable()) {
            // The per-user layer lies over the machine key, which the host's set-up made.
            GetKeyModu(moduleId);
            key.OpenUser(L"Modules\\" + m_names.at(static_cast<std::size_t>(moduleId)));
        }
        return key;
    }
    // A host kept over several tests of one process opens the keys again in
    // the next test's registry: kept keys would read the first test's files.
    // References handed out stay valid; they follow the new registry.
    void ReopenKeys() {
        for (auto& [id, key] : m_user) key.Close();
        for (auto& [id, key] : m_modu) key.Close();
    }
    CString GetDirWork(int moduleId) override {
        return workRoot + L"/" + m_names.at(static_cast<std::size_t>(moduleId));
    }

    // The folder of the modules' work folders; tests that write there point it at their own.
    CString workRoot = L"/work";

private:
    std::vector<CString> m_names;
    std::map<int, CGKey> m_modu;
    std::map<int, CGKey> m_user;
};

class CRecordingDispatcher : public ILVEventDispatcher_01 {
public:
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
    void OnInitPopupMenu(int module, int menu, CMenu* target, IMenuData_01* data, bool exclusions) override {
        Record("popup " + std::to_string(module) + " " + std::to_string(menu) + (data ? " data" : "") +
               (exclusions ? " exclude" : ""));
        if (fillMenu) fillMenu(target);
    }
    void OnDeskTopCreated(int module, CLVDeskTop*) override { Record("created " + std::to_string(module)); }
    bool QueryExtendedHandlers(int, bool) override { return false; }
    bool CanChange(int module, CLVDeskTop*, bool, int) override {
        Record("canchange " + std::to_string(module));
        return true;
    }
    void OnDeskTopDestroyed(int module, CLVDeskTop*) override { Record("destroyed " + std::to_string(module)); }
    void AddTooltabs(int module, CLVTooltabs*) override { Record("tooltabs " + std::to_string(module)); }
    bool OnCommand(UINT id, int, void*, AFX_CMDHANDLERINFO*) override {
        Record("command " + std::to_string(id));
        return false;
    }
    void RegisterEventHandler(ILVEventHandler_01* handler) override {
        handlers.push_back(handler);
        Record("register");
    }
    void UnregisterEventHandler(ILVEventHandler_01*) override { Record("unregister"); }

    std::vector<std::string> calls;
    std::vector<ILVEventHandler_01*> handlers;
    // What the modules contribute to a popup menu.
    std::function<void(CMenu*)> fillMenu;

private:
    void Record(std::string call) { calls.push_back(std::move(call)); }
};

// The product the double presents; tests set its fields.
class CProductDouble : public ILVProductDescription {
public:
    CString GetName() override { return name; }
    CString GetSecondText() override { return second; }
    CString GetThirdText() override { return third; }
    unsigned int GetBitmapId() override { return bitmapId; }

    CString name = L"Lumivue";
    CString second = L"Workstation";
    CString third = L"8.0";
    unsigned int bitmapId = 0;
};

// The host object: answers ids from its own table, 0 with null and 1 with
// itself, as the main program's system information does.
class CHostDouble : public ILVSystemInfo_01, public ILVSetSystemInfo_01 {
public:
    explicit CHostDouble(std::vector<CString> moduleNames = {L"Common"}) : record(std::move(moduleNames)) {
        services[QI_MODULE_INFO] = &record;
        services[QI_EVENT_DISPATCHER] = &dispatcher;
        services[QI_SYSTEM_INFO] = static_cast<ILVSystemInfo_01*>(this);
        services[QI_SET_SYSTEM_INFO] = static_cast<ILVSetSystemInfo_01*>(this);
    }
    IGUnknown* QueryInterface(EQueryInterface id) override {
        if (id == QI_NONE) return nullptr;
        if (id == QI_INTERFACE_MGR) return static_cast<ILVSystemInfo_01*>(this);
        const auto at = services.find(id);
        return at == services.end() ? nullptr : at->second;
    }
    bool IsMultiMonitor() override { return false; }
    CUIDeskTop* GetActiveDeskTop() override { return m_desktop; }
    bool IsAdministrator() override { return false; }
    ICOMApp* GetCOMApp() override { return m_app; }
    bool RegisterInterface(EQueryInterface id, IGUnknown* service) override {
        return services.emplace(id, service).second;
    }
    bool UnregisterInterface(EQueryInterface id) override { return services.erase(id) == 1; }
    ILVProductDescription* GetProductDescription() override { return &product; }
    void SetActiveDeskTop(CUIDeskTop* desktop) override { m_desktop = desktop; }
    ILVSetSystemInfo_01* SetCOMApp(ICOMApp* app) override {
        m_app = app;
        return this;
    }
    // Takes a service away, as a host without it would be.
    void Drop(EQueryInterface id) { services.erase(id); }
    IGUnknown* Host() { return static_cast<ILVSystemInfo_01*>(this); }

    CHostModuleRecord record;
    CRecordingDispatcher dispatcher;
    CProductDouble product;
    std::map<int, IGUnknown*> services;

private:
    CUIDeskTop* m_desktop = nullptr;
    ICOMApp* m_app = nullptr;
};

} // namespace NTest
