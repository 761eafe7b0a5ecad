#include "platform/platformmodule.h"

#include "platform/cstring.h"
#include "platform/lasterror.h"
#include "platform/module.h"
#include "platform/processors.h"
#include "platform/registry.h"
#include "platform/sqliteapi.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

namespace NPlat {

void* PlatformModuleEntry(const char* module, const char* entry) {
    // Each module loads once, under a flag of its own: one thread's load of
    // a module does not hold up another's of a different one.
    struct SModule {
        std::once_flag once;
        HINSTANCE handle = nullptr;
    };
    static std::mutex s_lock;
    static auto* s_modules = new std::map<std::string, SModule>; // modules stay loaded until the end
    SModule* loaded;
    {
        std::lock_guard lock(s_lock);
        loaded = &(*s_modules)[module];
    }
    std::call_once(loaded->once, [&] {
        // The module lies beside this library.
        CString dir = GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&PlatformModuleEntry));
        const int slash = dir.ReverseFind(L'/');
        dir = slash >= 0 ? dir.Left(slash + 1) : CString();
        loaded->handle = LoadLibrary(dir + CString::FromUtf8(module));
    });
    void* address = loaded->handle ? reinterpret_cast<void*>(GetProcAddress(loaded->handle, entry)) : nullptr;
    if (!address) SetLastError(ELIBACC);
    return address;
}

void StartFirstModules() {
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        RunEarly([] {
            SqliteApi();
            OpenRegistryFiles();
            PlatformModuleEntry("libLvPlatformXml.so", "LvCreateDOMDocument");
        });
    });
}

} // namespace NPlat
