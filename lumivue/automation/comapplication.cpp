#include "lumivue/automation/comapplication.h"

#include "lumivue/automation/commoduleobjects.h"
#include "lumivue/automation/comviewing.h"

#include "common/desktop/lvdesktop.h"
#include "common/services/lvcomutils.h"

#include "authority/permission.h"
#include "basecraft/eventlog.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/framework/monitorwnd.h"
#include "widgetry/messageboxes.h"
#include "widgetry/wndutils.h"

#include <algorithm>
#include <iterator>
#include <string>

BSTR GetModuleOriginName(unsigned origin) {
    static const wchar_t* const kNames[] = {L"NIL",     L"Common",     L"Viewing",    L"DataSelector", L"Acquire",
                                            L"QC",      L"Mpr",        L"Archive",    L"Connection",   L"Convert",
                                            L"Integration", L"Print", L"Report"};
    return SysAllocString(origin < std::size(kNames) ? kNames[origin] : L"Error");
}

// ---- the dispatcher -------------------------------------------------------------

CComApplicationEventDispatcher::CComApplicationEventDispatcher() {
    if (ICOMApp* app = NLVComServices::SystemInfo()->GetCOMApp()) app->SetEventDispatcher(this);
}

CComApplicationEventDispatcher* CComApplicationEventDispatcher::Instance() {
    // Lives until the process ends: modules may fire events at any time.
    static CComApplicationEventDispatcher* const instance = new CComApplicationEventDispatcher;
    return instance;
}

bool CComApplicationEventDispatcher::LockFor(std::unique_lock<std::recursive_timed_mutex>& lock, int line) {
    if (lock.try_lock_for(kLockTimeout)) return true;
    NGEventLog::LogIf(NGEventLog::Error, 10756, [line] {
        return NGEventLog::CMessage(L"failed to obtain lock in %1(%2)") << CString(L".\\ComApplicationEventDispatcher")
                                                                         << CString(std::to_wstring(line).c_str());
    });
    return false;
}

template <class F>
bool CComApplicationEventDispatcher::Dispatch(F&& call, int line) {
    std::unique_lock lock(m_mutex, std::defer_lock);
    if (!LockFor(lock, line)) return false;
    ICOMApp* app = NLVComServices::SystemInfo()->GetCOMApp();
    if (app) app->CountEvent(true);
    struct CLeave {
        ICOMApp* app;
        ~CLeave() {
            if (app) app->CountEvent(false);
        }
    } leave{app};
    // A client may create or release Application objects from its handler:
    // the list is read afresh, and an object gone meanwhile is not called.
    const std::vector<std::pair<unsigned long long, CComApplication*>> objects(m_objects.begin(), m_objects.end());
    for (const auto& [registration, object] : objects)
        if (const auto it = m_registered.find(object); it != m_registered.end() && it->second == registration)
            call(object);
    return true;
}

void CComApplicationEventDispatcher::UserEnteredModule(int origin) {
    Dispatch([origin](CComApplication* a) { a->UserEnteredModule(origin); }, __LINE__);
}
void CComApplicationEventDispatcher::ToTop() {
    Dispatch([](CComApplication* a) { a->ToTop(); }, __LINE__);
}
void CComApplicationEventDispatcher::ToBack() {
    Dispatch([](CComApplication* a) { a->ToBack(); }, __LINE__);
}
void CComApplicationEventDispatcher::WindowStateChanged(int state) {
    Dispatch([state](CComApplication* a) { a->WindowStateChanged(state); }, __LINE__);
}
bool CComApplicationEventDispatcher::UserClickedExit() {
    bool any = false;
    Dispatch([&any](CComApplication* a) { any = a->UserClickedExit() || any; }, __LINE__);
    return any;
}
void CComApplicationEventDispatcher::ComEnteredModule(int origin) {
    Dispatch([origin](CComApplication* a) { a->ComEnteredModule(origin); }, __LINE__);
}

bool CComApplicationEventDispatcher::Register(CComApplication* application) {
    std::unique_lock lock(m_mutex, std::defer_lock);
    if (!LockFor(lock, __LINE__)) return false;
    if (!m_registered.try_emplace(application, m_lastRegistration + 1).second) return false;
    m_objects.emplace(++m_lastRegistration, application);
    return true;
}

bool CComApplicationEventDispatcher::Unregister(CComApplication* application) {
    std::unique_lock lock(m_mutex, std::defer_lock);
    if (!LockFor(lock, __LINE__)) return false;
    const auto it = m_registered.find(application);
    if (it == m_registered.end()) return false;
    m_objects.erase(it->second);
    m_registered.erase(it);
    return true;
}

// ---- the object -----------------------------------------------------------------

namespace {

CUIMonitorWnd* MainWindow() { return CUIMonitorMgr::Instance()->GetMainMonitorWnd(); }

// Show commands the window layer has no names for.
constexpr int kShowMinimise = 6;
constexpr int kShowMinNoActive = 7;
constexpr int kShowNotActive = 8;

bool Named(BSTR name, const wchar_t* wanted) { return name && CString(name).CompareNoCase(wanted) == 0; }

bool IsMultiMonitor() { return NLVComServices::SystemInfo()->IsMultiMonitor(); }

bool Minimised(UINT show) { return show == SW_SHOWMINIMIZED || show == kShowMinimise; }

} // namespace

CComApplication::CComApplication() : TLVComObject(CLSID_Application) {
    CComApplicationEventDispatcher::Instance()->Register(this);
    AttachObserver(this);
}

CComApplication::~CComApplication() {
    CComApplicationEventDispatcher::Instance()->Unregister(this);
    DetachObserver(this);
    for (SModule* held : {&m_selector, &m_viewing, &m_integration, &m_verdo}) {
        if (held->child) held->child->SetParent(nullptr);
        held->object.Release();
    }
}

HRESULT CComApplication::CheckAccess(const void* out) {
    if (!out) return Fail(E_POINTER, NLVComObject::NoSpaceText());
    CPrincipalPermission permission(L"ComInterfaceUser");
    if (!permission.Demand()) return Fail(E_ACCESSDENIED, L"Access to COM interface denied");
    return S_OK;
}

HRESULT CComApplication::get_WindowState(EWindowState* state) {
    if (!state) return Fail(E_POINTER, NLVComObject::NoSpaceText());
    CUIMonitorWnd* window = MainWindow();
    if (!window) return Fail(S_FALSE, L"No monitor window found");
    WINDOWPLACEMENT placement;
    if (!window->GetWindowPlacement(&placement)) return S_OK;
    switch (placement.showCmd) {
    case SW_SHOWNORMAL:
    case SW_RESTORE: *state = WINDOWSTATE_NORMAL; return S_OK;
    case SW_SHOWMAXIMIZED: *state = WINDOWSTATE_MAXIMIZED; return S_OK;
    case SW_SHOWMINIMIZED:
    case kShowMinimise:
    case kShowMinNoActive: *state = WINDOWSTATE_MINIMIZED; return S_OK;
    case SW_HIDE:
    case SW_SHOWNOACTIVATE:
    case SW_SHOW:
    case kShowNotActive: return Fail(S_FALSE, L"Unsupported window state");
    default: return Fail(S_FALSE, L"Unknown window state found");
    }
}

HRESULT CComApplication::put_WindowState(EWindowState state) {
    if (NLVComUtils::IsNonServerEventActive())
        return Fail(E_ABORT, L"Can not set a new window state in non-server mode during an event");
    int command;
    bool foreground = true;
    switch (state) {
    case WINDOWSTATE_NORMAL: command = SW_SHOWNORMAL; break;
    case WINDOWSTATE_MINIMIZED: command = kShowMinimise; foreground = false; break;
    // Maximising spreads one window over a monitor; on several monitors
    // the windows keep their own monitors.
    case WINDOWSTATE_MAXIMIZED: command = IsMultiMonitor() ? SW_SHOWNORMAL : SW_SHOWMAXIMIZED; break;
    default: return Fail(E_INVALIDARG, L"Window state not supported");
    }
    CUIMonitorWnd* window = MainWindow();
    WINDOWPLACEMENT placement;
    if (window && window->GetWindowPlacement(&placement)) {
        if (static_cast<int>(placement.showCmd) == command) return S_OK;
        if (Minimised(placement.showCmd)) foreground = false;
    }
    CUIMonitorMgr::Instance()->ShowWindows(command);
    if (foreground && window) window->BringWindowToTop();
    return S_OK;
}

HRESULT CComApplication::get_bServerMode(LONG* value) {
    if (!value) return Fail(E_POINTER, NLVComObject::NoSpaceText());
    ICOMApp* app = NLVComServices::SystemInfo()->GetCOMApp();
    *value = app && app->GetServerMode() ? 1 : 0;
    return S_OK;
}

HRESULT CComApplication::put_bServerMode(LONG value) {
    if (NLVComUtils::IsNonServerEventActive())
        return Fail(E_ABORT, L"Can not change the Server Mode in non-server mode during an event");
    if (ICOMApp* app = NLVComServices::SystemInfo()->GetCOMApp()) app->SetServerMode(value != 0);
    return S_OK;
}

HRESULT CComApplication::get_bSignalExit(LONG* value) {
    if (!value) return Fail(E_POINTER, NLVComObject::NoSpaceText());
    ICOMApp* app = NLVComServices::SystemInfo()->GetCOMApp();
    *value = app && app->GetSignalExit() ? 1 : 0;
    return S_OK;
}

HRESULT CComApplication::put_bSignalExit(LONG value) {
    if (NLVComUtils::IsNonServerEventActive())
        return Fail(E_ABORT, L"Can not change the Signal Exit flag in non-server mode during an event");
    if (ICOMApp* app = NLVComServices::SystemInfo()->GetCOMApp()) app->SetSignalExit(value != 0);
    return S_OK;
}

HRESULT CComApplication::get_IsModuleAvailable(BSTR name, LONG* available) {
    if (const HRESULT hr = CheckAccess(available); hr != S_OK) return hr;
    const auto registered = [](EQueryInterface id) { return NLVComServices::Find(id) ? 1 : 0; };
    if (Named(name, L"DataSelector") || Named(name, L"Data Selector"))
        *available = 1;
    else if (Named(name, L"Viewing"))
        *available = registered(QI_COM_VIEW_COMMAND_HANDLER);
    else if (Named(name, L"Integration"))
        *available = registered(QI_COM_INTEGRATION_COMMAND_HANDLER);
    else if (Named(name, L"Verdo"))
        *available = registered(QI_COM_VERDO_COMMAND_HANDLER);
    else
        *available = 0;
    return S_OK;
}

template <class T>
HRESULT CComApplication::HandOut(SModule& held, const wchar_t* name, HRESULT failed, IDispatch** out) {
    if (!held.object) {
        T* made = nullptr;
        try {
            made = new T;
        } catch (...) {
            return Fail(failed, CString(L"Could not create comobject: ") + name);
        }
        held.object = static_cast<IDispatch*>(made);
        held.child = made;
        made->SetParent(static_cast<IApplication*>(this));
    }
    if (FAILED(held.object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out))))
        return Fail(failed, CString(L"Could not get interface: ") + name);
    return S_OK;
}

HRESULT CComApplication::get_Module(BSTR name, IDispatch** module) {
    if (const HRESULT hr = CheckAccess(module); hr != S_OK) return hr;
    const auto missing = [this](EQueryInterface id, const wchar_t* what, HRESULT hr) -> HRESULT {
        return NLVComServices::Find(id) ? S_OK : Fail(hr, CString(L"Could not find module: ") + what);
    };
    if (Named(name, L"DataSelector") || Named(name, L"Data Selector"))
        return HandOut<CComDataSelector>(m_selector, L"Data Selector", S_FALSE, module);
    if (Named(name, L"Viewing")) {
        if (const HRESULT hr = missing(QI_COM_VIEW_COMMAND_HANDLER, L"Viewing", E_ABORT); hr != S_OK) return hr;
        return HandOut<CComViewing>(m_viewing, L"Viewing", S_FALSE, module);
    }
    if (Named(name, L"Integration")) {
        if (const HRESULT hr = missing(QI_COM_INTEGRATION_COMMAND_HANDLER, L"Integration", E_ABORT); hr != S_OK)
            return hr;
        return HandOut<CComIntegration>(m_integration, L"Integration", S_FALSE, module);
    }
    if (Named(name, L"Verdo")) {
        if (const HRESULT hr = missing(QI_COM_VERDO_COMMAND_HANDLER, L"Verdo", E_FAIL); hr != S_OK) return hr;
        return HandOut<CComVerdo>(m_verdo, L"Verdo", E_FAIL, module);
    }
    *module = nullptr;
    return Fail(E_INVALIDARG, L"Module does not support interfaces");
}

HRESULT CComApplication::get_CurrentModule(BSTR* name) {
    if (!name) return Fail(E_POINTER, NLVComObject::NoSpaceText());
    // Without an active module desktop no module is current.
    auto* desktop = dynamic_cast<CLVDeskTop*>(NLVComServices::SystemInfo()->GetActiveDeskTop());
    if (!desktop) {
        *name = GetModuleOriginName(MODULE_ORIGIN_NONE);
        return S_FALSE;
    }
    *name = GetModuleOriginName(static_cast<unsigned>(desktop->GetModuleOrigin()));
    return S_OK;
}

HRESULT CComApplication::get_LastError(BSTR* out) { return NLVComObject::GetLastError(this, out); }

HRESULT CComApplication::SetPosition(short left, short top, short right, short bottom) {
    if (NLVComUtils::IsNonServerEventActive())
        return Fail(E_ABORT, L"Can not use the SetPosition method in non-server mode during an event");
    CUIMonitorWnd* window = MainWindow();
    if (!window) return Fail(S_FALSE, L"No monitor window found");
    if (IsMultiMonitor()) return Fail(S_FALSE, L"Can not reposition on a multi monitor system");
    WINDOWPLACEMENT placement;
    if (window->GetWindowPlacement(&placement)) {
        const UINT show = placement.showCmd;
        if (show == SW_SHOWMINIMIZED || show == SW_SHOWMAXIMIZED || show == kShowMinimise || show == kShowMinNoActive)
            return Fail(E_ABORT, L"Can not reposition when minimized or maximized");
    }
    const int width = right - left;
    const int height = bottom - top;
    MINMAXINFO limits{};
    NUIWndUtils::GetMinMaxInfo(window, &limits);
    const POINT min = limits.ptMinTrackSize;
    const POINT max = limits.ptMaxTrackSize;
    if ((min.x || min.y) && (width < min.x || height < min.y))
        return Fail(E_ABORT, L"Can not reposition because size is too small");
    if ((max.x || max.y) && (width > max.x || height > max.y))
        return Fail(E_ABORT, L"Can not reposition because size is too large");
    window->MoveWindow(left, top, width, height, TRUE);
    return S_OK;
}

HRESULT CComApplication::MsgBox(BSTR prompt, BSTR caption, LONG type, LONG sound, LONG* result) {
    if (!result) return Fail(E_POINTER, NLVComObject::NoSpaceText());
    CUIDeskTop* desktop = NLVComServices::SystemInfo()->GetActiveDeskTop();
    if (!desktop) return Fail(S_FALSE, L"No desktop found");
    CWnd* window = desktop->GetWindow();
    if (!window) return Fail(S_FALSE, L"No desktop window found");
    *result = NUIWndUtils::MessageBoxI18N(CString(prompt ? prompt : L""), CString(caption ? caption : L""),
                                          static_cast<unsigned>(type), window, sound != 0);
    return S_OK;
}

// ---- events -------------------------------------------------------------------

namespace {

CComVariant OriginName(int origin) {
    BSTR name = GetModuleOriginName(static_cast<unsigned>(origin));
    CComVariant value(name);
    SysFreeString(name);
    return value;
}

} // namespace

void CComApplication::UserEnteredModule(int origin) { FireEvent(L"UserEnteredModule", {OriginName(origin)}); }
void CComApplication::ToTop() { FireEvent(L"ToTop"); }
void CComApplication::ToBack() { FireEvent(L"ToBack"); }

void CComApplication::WindowStateChanged(int state) {
    CComVariant value;
    value.vt = VT_I4;
    value.lVal = state;
    FireEvent(L"WindowStateChanged", {value});
}

bool CComApplication::UserClickedExit() { return AnySucceeded(FireEvent(L"UserClickedExit")); }

void CComApplication::ComEnteredModule(int origin) {
    BSTR name = GetModuleOriginName(static_cast<unsigned>(origin));
    const CMsgComEnteredModule message{CString(name)};
    SysFreeString(name);
    NotifyObservers(message);
}

void CComApplication::OnNotify(const CMsgComEnteredModule& message) {
    FireEvent(L"ComEnteredModule", {CComVariant(message.GetName().GetString())});
}
