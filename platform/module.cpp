#include "platform/module.h"

#include "platform/cstring.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace NPlat {
namespace {

// Changeable only by root or by us.
bool OnlyOwnerWrites(const std::string& path, bool directory) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if (directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

HINSTANCE LoadLibrary(const CString& file) { return dlopen(file.ToUtf8().c_str(), RTLD_NOW | RTLD_LOCAL); }

void* GetProcAddress(HINSTANCE module, const char* name) { return module ? dlsym(module, name) : nullptr; }

void FreeLibrary(HINSTANCE module) {
    if (module) dlclose(module);
}

CString LastLoadError() {
    const char* e = dlerror();
    return e ? CString::FromUtf8(e) : CString();
}

bool IsSafeToLoad(const CString& file) {
    const std::string given = file.ToUtf8();
    char* resolved = ::realpath(given.c_str(), nullptr);
    if (!resolved) return false;
    const std::string real = resolved;
    std::free(resolved);
    return OnlyOwnerWrites(real, false) && OnlyOwnerWrites(FolderOf(real), true) &&
           OnlyOwnerWrites(FolderOf(given), true);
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

HINSTANCE GetModuleHandleOfAddress(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return nullptr;
    // RTLD_NOLOAD finds the module already loaded; its reference is given back
    // at once, as the caller borrows the handle.
    void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle;
}

} // namespace NPlat
