// The Application automation object, the entry point of the automation
// server: the main window's state and position, server mode and signal
// exit, the module objects, message boxes on the workstation, and the
// Application events. CComApplicationEventDispatcher is the one dispatcher
// of the process through which the desktops fire those events to every
// live Application object.
#pragma once

#include "lumivue/automation/comobject.h"
#include "lumivue/automation/comservices.h"

#include "common/services/lvcomcommandhandler.h"

#include "basecraft/messages.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class CComApplication;

// The name of a module origin as clients see it ("NIL", "Common",
// "Viewing", ...; "Error" for an unknown origin); the caller frees it.
BSTR GetModuleOriginName(unsigned origin);

// ComEnteredModule, sent by an Application object to itself.
class CMsgComEnteredModule {
public:
    explicit CMsgComEnteredModule(const CString& name) : m_name(name) {}
    const CString& GetName() const { return m_name; }

private:
    CString m_name;
};

class CComApplicationEventDispatcher final : public ILVComApplicationEventDispatcher {
public:
    // Made on first use, and then kept in the automation module's state.
    static CComApplicationEventDispatcher* Instance();

    void UserEnteredModule(int moduleOrigin) override;
    void ToTop() override;
    void ToBack() override;
    void WindowStateChanged(int state) override;
    bool UserClickedExit() override;
    void ComEnteredModule(int moduleOrigin) override;

    // False when the object is (not) there already or the lock is not had.
    bool Register(CComApplication* application);
    bool Unregister(CComApplication* application);

    // How long a dispatch or a registration waits for the others.
    static constexpr std::chrono::milliseconds kLockTimeout{5000};

private:
    CComApplicationEventDispatcher();
    // Calls the event on every registered object that is still registered
    // when its turn comes; false when the lock was not had.
    template <class F>
    bool Dispatch(F&& call, int line);
    bool LockFor(std::unique_lock<std::recursive_timed_mutex>& lock, int line);

    std::recursive_timed_mutex m_mutex;
    // The registered objects in the order they came, each under the number
    // of its registration, and those numbers by object: registering,
    // unregistering and the test of a dispatch take no time of their count.
    std::map<unsigned long long, CComApplication*> m_objects;
    std::unordered_map<CComApplication*, unsigned long long> m_registered;
    unsigned long long m_lastRegistration = 0;
};

class CComApplication final : public TLVComObject<IApplication>,
                              public CLVComCommandHandler,
                              public ILVComApplicationEventDispatcher,
                              public TIObserver<CMsgComEnteredModule>,
                              public TSubject<CMsgComEnteredModule> {
public:
    CComApplication();
    ~CComApplication() override;

    // Module objects: the service ids that must be registered for them.
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
    using TLVComObject<IApplication>::QueryInterface;

    HRESULT get_WindowState(EWindowState* state) override;
    HRESULT put_WindowState(EWindowState state) override;
    HRESULT get_bServerMode(LONG* value) override;
    HRESULT put_bServerMode(LONG value) override;
    HRESULT get_bSignalExit(LONG* value) override;
    HRESULT put_bSignalExit(LONG value) override;
    HRESULT get_IsModuleAvailable(BSTR name, LONG* available) override;
    HRESULT get_Module(BSTR name, IDispatch** module) override;
    HRESULT get_CurrentModule(BSTR* name) override;
    HRESULT get_LastError(BSTR* out) override;
    HRESULT SetPosition(short left, short top, short right, short bottom) override;
    HRESULT MsgBox(BSTR prompt, BSTR caption, LONG type, LONG sound, LONG* result) override;

    void UserEnteredModule(int moduleOrigin) override;
    void ToTop() override;
    void ToBack() override;
    void WindowStateChanged(int state) override;
    bool UserClickedExit() override;
    void ComEnteredModule(int moduleOrigin) override;
    void OnNotify(const CMsgComEnteredModule& message) override;

private:
    struct SModule {
        CComPtr<IDispatch> object;
        CLVComChild* child = nullptr;
    };
    HRESULT Fail(HRESULT hr, const CString& text) { return NLVComObject::Fail(this, hr, text); }
    // Null output and the "ComInterfaceUser" permission.
    HRESULT CheckAccess(const void* out);
    // The module object, made on first need.
    template <class T>
    HRESULT HandOut(SModule& held, const wchar_t* name, HRESULT failed, IDispatch** out);

    SModule m_selector;
    SModule m_viewing;
    SModule m_integration;
    SModule m_verdo;
};
