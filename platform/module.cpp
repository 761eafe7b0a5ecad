#include "platform/module.h"

#include "platform/cstring.h"

#include <climits>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace NPlat {

HINSTANCE LoadLibrary(const CString& file) {
    return dlopen(file.ToUtf8().c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(HINSTANCE module, const char* name) { return module ? dlsym(module, name) : nullptr; }

void FreeLibrary(HINSTANCE module) {
    if (module) dlclose(module);
}

CString LastLoadError() {
    const char* e = dlerror();
    return e ? CString::FromUtf8(e) : CString();
}

CString GetModuleFileName(HINSTANCE module) {
    if (!module) {
        char buf[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        return n > 0 ? CString::FromUtf8(std::string_view(buf, static_cast<std::size_t>(n))) : CString();
    }
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return CString();
    if (!*map->l_name) return GetModuleFileName(nullptr);
    char resolved[PATH_MAX];
    return CString::FromUtf8(realpath(map->l_name, resolved) ? resolved : map->l_name);
}

CString GetModuleFileNameOfAddress(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return CString();
    char resolved[PATH_MAX];
    return CString::FromUtf8(realpath(info.dli_fname, resolved) ? resolved : info.dli_fname);
}

} // namespace NPlat
