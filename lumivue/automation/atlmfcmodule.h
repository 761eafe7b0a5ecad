// CLVAtlMfcModule: the automation server module of the program. It holds
// the class objects of the object map, keeps the lock count that every
// live automation object (and the program itself, while it serves) holds,
// decides what happens when the last client lets go, answers the state of
// the server as ICOMApp, and registers and unregisters the server. The
// first module constructed is the process's (Instance) until it goes.
#pragma once

#include "lumivue/automation/objectmap.h"

#include "common/services/moduleprotocol.h"
#include "platform/comauto.h"

#include <atomic>
#include <vector>

class IClassFactory;

class CLVAtlMfcModule : public ICOMApp {
public:
    CLVAtlMfcModule();
    // Revokes what is still registered.
    virtual ~CLVAtlMfcModule();
    CLVAtlMfcModule(const CLVAtlMfcModule&) = delete;
    CLVAtlMfcModule& operator=(const CLVAtlMfcModule&) = delete;

    // The process's module, or null.
    static CLVAtlMfcModule* Instance();

    // One lock more; the new count.
    virtual int Lock();
    // One lock less; at none left the program ends, unless the user keeps
    // its desktop open (see the README); at one left with signal exit set,
    // the program's own lock goes too.
    int Unlock() override;
    int GetLockCount() override;

    // ICOMApp
    void SetUIThreadId(unsigned threadId) override;
    unsigned GetUIThreadId() const { return m_uiThreadId.load(); }
    void SetServerMode(bool serverMode) override;
    bool GetServerMode() override;
    void SetSignalExit(bool signalExit) override;
    bool GetSignalExit() override;
    int CountEvent(bool enter) override;
    bool IsInEvent() override;
    void SetEventDispatcher(ILVComApplicationEventDispatcher* dispatcher) override;
    ILVComApplicationEventDispatcher* GetEventDispatcher() override;
    void SetFlagsLocked(bool locked) override;

    // "-RegServer" and "-SilentRegServer": the application id, the classes,
    // the type library and the bus activation of the program; a message box
    // tells the result unless silent or "SilentRegister" says so. Whether
    // every step succeeded.
    bool RegisterComServer(bool silent);
    // "-UnregServer" and "-SilentUnregServer": the same undone, the
    // application id only when everything else went.
    bool UnregisterComServer(bool silent);
    // The application key's "SilentRegister" (false when missing).
    static bool IsSilentRegister();

    // Start-up: serves the class objects of the map on the session bus, in
    // map order; the first that cannot be registered fails the start. A bus
    // that cannot be reached is logged: the program runs without clients.
    HRESULT RegisterClassObjects();
    // Shutdown: revokes the registered class objects in map order, stopping
    // at the first failure, and lets the bus go. From then on the lock count
    // only counts: the program is ending anyway.
    void RevokeClassObjects();
    // What the class object of an entry creates objects with (none: the
    // class object answers CLASS_E_CLASSNOTAVAILABLE).
    void SetClassCreator(const CLSID& clsid, PFN_LVCreateObject create);
    PFN_LVCreateObject GetClassCreator(const CLSID& clsid) const;

    // The system information whose active desktop the exit rule closes (the
    // program's unless a test gives another).
    void SetSystemInfo(ILVSystemInfo_01* system) { m_system = system; }
    // The program file, as the registry and the bus activation name it.
    static CString ModulePath();

private:
    ILVSystemInfo_01* SystemInfo();
    void ShowResult(bool silent, bool ok, unsigned int okText, unsigned int failText);

    std::atomic<int> m_locks{0};
    std::atomic<unsigned> m_uiThreadId{0};
    std::atomic<bool> m_serverMode{false};
    std::atomic<bool> m_signalExit{false};
    std::atomic<int> m_events{0};
    std::atomic<bool> m_flagsLocked{false};
    std::atomic<ILVComApplicationEventDispatcher*> m_dispatcher{nullptr};
    std::atomic<bool> m_revoked{false};
    ILVSystemInfo_01* m_system = nullptr;
    std::vector<PFN_LVCreateObject> m_creators; // by map entry
    std::vector<IClassFactory*> m_factories; // by map entry, counted
    std::vector<DWORD> m_cookies; // by map entry; 0: not registered
    bool m_busStarted = false;
};
