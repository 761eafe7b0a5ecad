// The forwarding side of service management: systemd over sd-bus lives in
// a module (libLvPlatformSdBus.so) loaded when services are first managed;
// a test may put a manager of its own in its place.
#include "platform/lasterror.h"
#include "platform/platformmodule.h"
#include "platform/sdbus.h"

#include <atomic>
#include <cerrno>

namespace NPlat {
namespace {

// What service management does when the module cannot be loaded: it
// cannot connect, and every call fails with the last error kept.
class CNoServices : public IServiceManager {
public:
    bool Connect() override { return Fail(); }
    bool OpenService(const CString&) override { return Fail(); }
    bool QueryConfig(const CString&, CString*, DWORD*) override { return Fail(); }
    bool QueryStatus(const CString&, SERVICE_STATUS_PROCESS*) override { return Fail(); }
    bool StartService(const CString&) override { return Fail(); }
    bool StopService(const CString&, bool* notActive) override {
        if (notActive) *notActive = false;
        return Fail();
    }
    bool EnumDependents(const CString&, DWORD, std::vector<CServiceEntry>*) override { return Fail(); }
    bool DeleteService(const CString&) override { return Fail(); }
    bool EnumServices(DWORD, std::vector<CServiceEntry>*) override { return Fail(); }
    int WaitForProcess(DWORD, DWORD) override { return -1; }
    void Sleep(DWORD) override {}

private:
    static bool Fail() {
        SetLastError(ELIBACC);
        return false;
    }
};

std::atomic<IServiceManager*> g_override{nullptr};

} // namespace

bool IServiceManager::EnumServices(DWORD, std::vector<CServiceEntry>*) {
    SetLastError(ENOTSUP);
    return false;
}

IServiceManager& ServiceManager() {
    if (IServiceManager* manager = g_override.load()) return *manager;
    static IServiceManager* s_manager = [] {
        using Fn = IServiceManager* (*)();
        const auto entry =
            reinterpret_cast<Fn>(PlatformModuleEntry("libLvPlatformSdBus.so", "LvSystemdServiceManager"));
        static CNoServices s_none;
        return entry ? entry() : &s_none;
    }();
    return *s_manager;
}

void SetServiceManager(IServiceManager* manager) { g_override.store(manager); }

} // namespace NPlat
