// The forwarding side of the automation server: the class objects of the
// local server live here, so that they can be registered, suspended and
// revoked without a bus; the bus itself is served by the services module
// (libLvPlatformSdBus.so), loaded when the server first starts.
#include "platform/automationbus.h"

#include "platform/folders.h"
#include "platform/lasterror.h"
#include "platform/platformmodule.h"
#include "platform/privatefile.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Keeps the process's class objects in one locked registry and passes bus work on to a backend
// taken from a loadable module. Registration adds a counted factory under a new cookie, and
// GetLocalServerClassObject later finds it by class, unless the registry is suspended. Start, stop
// and process calls go through Backend(), with the text of the latest start kept under a lock of
// its own. Separately from both, the activation functions write and remove the per-user service
// file through which D-Bus can launch the program.
struct SClassObject {
    DWORD cookie;
    CLSID clsid;
    CComPtr<IClassFactory> factory;
};

struct CClassObjects {
    std::mutex lock;
    std::vector<SClassObject> registered;
    DWORD next = 0;
    bool suspended = false;
};

CClassObjects& ClassObjects() {
    static auto* objects = new CClassObjects; // factories may be revoked during static destruction
    return *objects;
}

NPlat::IAutomationBusBackend* Backend() {
    // The lookup runs once per process and its result is kept, null included, so after a failed
    // load later calls get null without another attempt.
    static NPlat::IAutomationBusBackend* s_backend = [] {
        using Fn = NPlat::IAutomationBusBackend* (*)();
        const auto entry = reinterpret_cast<Fn>(NPlat::PlatformModuleEntry("libLvPlatformSdBus.so", "LvAutomationBus"));
        return entry ? entry() : nullptr;
    }();
    return s_backend;
}

std::mutex g_errorLock;
CString g_error;

void SetError(const CString& text) {
    std::lock_guard hold(g_errorLock);
    g_error = text;
}

// The folders of a path, made where missing.
bool MakeFolders(const std::string& folder) {
    // Starting at 1 skips the leading slash, so no empty path reaches mkdir. "/a/b" makes "/a",
    // then finds no further slash and makes the whole "/a/b". EEXIST counts as success.
    for (std::size_t pos = 1;; ++pos) {
        pos = folder.find('/', pos);
        const std::string part = folder.substr(0, pos);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (pos == std::string::npos) return true;
    }
}

// An Exec line word as D-Bus reads it: in double quotes, with the
// characters that quotes do not protect escaped.
std::string Quoted(const std::string& word) {
    // For example, a$b becomes "a\$b", quotes included.
    std::string out = "\"";
    for (const char c : word) {
        if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
        out += c;
    }
    return out + "\"";
}

bool HasLineBreak(const CString& text) { return text.Find(L'\n') >= 0 || text.Find(L'\r') >= 0; }

} // namespace

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD, DWORD* cookie) {
    if (!factory || !cookie) return E_INVALIDARG;
    *cookie = 0;
    if (!(context & CLSCTX_LOCAL_SERVER)) return E_INVALIDARG;
    // QueryInterface hands over a counted reference that held releases on return; the registry's
    // copy counts its own.
    CComPtr<IClassFactory> held;
    if (FAILED(factory->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&held)))) return E_NOINTERFACE;
    CClassObjects& objects = ClassObjects();
    std::lock_guard hold(objects.lock);
    // The counter is raised before use, so the first cookie is 1, distinct from the 0 that a
    // refused call leaves.
    objects.registered.push_back({++objects.next, clsid, held});
    *cookie = objects.next;
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    // Declared outside the locked block so that a last release, which may run the factory's own
    // code, comes after the unlock; the mutex is not recursive, and a call back into the registry
    // would deadlock.
    CComPtr<IClassFactory> revoked;
    {
        CClassObjects& objects = ClassObjects();
        std::lock_guard hold(objects.lock);
        auto it = objects.registered.begin();
        while (it != objects.registered.end() && it->cookie != cookie) ++it;
        if (it == objects.registered.end()) return CO_E_OBJNOTREG;
        revoked = it->factory;
        objects.registered.erase(it);
    }
    return S_OK; // the factory goes outside the lock
}

// One flag covers the whole registry: registrations stay in place, and new ones are still
// accepted.
HRESULT CoSuspendClassObjects() {
    CClassObjects& objects = ClassObjects();
    std::lock_guard hold(objects.lock);
    objects.suspended = true;
    return S_OK;
}

HRESULT CoResumeClassObjects() {
    CClassObjects& objects = ClassObjects();
    std::lock_guard hold(objects.lock);
    objects.suspended = false;
    return S_OK;
}

namespace NPlat {

HRESULT GetLocalServerClassObject(REFCLSID clsid, IClassFactory** factory) {
    if (!factory) return E_POINTER;
    *factory = nullptr;
    CClassObjects& objects = ClassObjects();
    std::lock_guard hold(objects.lock);
    // The earliest registration of a class wins; a later duplicate is reached once that one is
    // revoked. Suspension is tested only on a match, so an unknown class gives REGDB_E_CLASSNOTREG
    // even then. AddRef happens under the lock, before a concurrent revoke could drop the
    // registry's reference.
    for (const SClassObject& o : objects.registered)
        if (o.clsid == clsid) {
            if (objects.suspended) return CO_E_SERVER_STOPPING;
            *factory = o.factory;
            (*factory)->AddRef();
            return S_OK;
        }
    return REGDB_E_CLASSNOTREG;
}

HRESULT StartAutomationServer(const SAutomationServer& server) {
    IAutomationBusBackend* backend = Backend();
    if (!backend) {
        SetError(L"The bus module libLvPlatformSdBus.so cannot be loaded");
        return E_FAIL;
    }
    CString error;
    const HRESULT hr = backend->Start(server, &error);
    // Set on success too, so the text of an earlier failure is replaced.
    SetError(error);
    return hr;
}

void StopAutomationServer() {
    if (IAutomationBusBackend* backend = Backend()) backend->Stop();
}

void ProcessAutomationCalls() {
    if (IAutomationBusBackend* backend = Backend()) backend->Process();
}

CString AutomationServerError() {
    std::lock_guard hold(g_errorLock);
    return g_error;
}

// Does not check the name itself; both callers here first refuse an empty name or one with a
// slash, which keeps the file directly in the services folder.
CString BusActivationFile(const CString& busName) {
    return UserDataHome() + L"/dbus-1/services/" + busName + L".service";
}

HRESULT RegisterBusActivation(const CString& busName, const CString& program, const CString& argument) {
    // Each value becomes part of a single line of the service file, where a line break would begin
    // another entry.
    if (busName.IsEmpty() || busName.Find(L'/') >= 0 || HasLineBreak(busName) || HasLineBreak(program) ||
        HasLineBreak(argument))
        return E_INVALIDARG;
    const std::string file = BusActivationFile(busName).ToUtf8();
    if (!MakeFolders(file.substr(0, file.rfind('/')))) return E_ACCESSDENIED;
    std::string text = "[D-BUS Service]\nName=" + busName.ToUtf8() + "\nExec=" + Quoted(program.ToUtf8());
    // An empty argument is left out, as a quoted empty word would still reach the program as an
    // argument. Program /usr/bin/app with argument -a gives Exec="/usr/bin/app" "-a".
    if (!argument.IsEmpty()) text += " " + Quoted(argument.ToUtf8());
    text += "\n";
    const int error = WriteOwnerOnlyFile(file, text);
    if (error) SetLastError(static_cast<DWORD>(error));
    return error ? E_ACCESSDENIED : S_OK;
}

HRESULT UnregisterBusActivation(const CString& busName) {
    if (busName.IsEmpty() || busName.Find(L'/') >= 0) return E_INVALIDARG;
    // ENOENT counts as success, so removing a registration twice is harmless.
    if (::unlink(BusActivationFile(busName).ToUtf8().c_str()) == 0 || errno == ENOENT) return S_OK;
    SetLastError(static_cast<DWORD>(errno));
    return E_ACCESSDENIED;
}

} // namespace NPlat
