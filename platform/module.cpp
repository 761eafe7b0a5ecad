#include "platform/module.h"

#include "platform/cstring.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

HINSTANCE LoadLibrary(const CString& file, DWORD* error) {
    const std::string path = file.ToUtf8();
    if (path.find('/') != std::string::npos) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            if (error) *error = static_cast<DWORD>(errno);
            return nullptr;
        }
    }
    HINSTANCE module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module && error) *error = ENOEXEC;
    return module;
}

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

const void* ModuleBaseOfAddress(const void* address) {
    Dl_info info{};
    return dladdr(address, &info) ? info.dli_fbase : nullptr;
}

void* FirstDefinition(const char* name) { return dlsym(RTLD_DEFAULT, name); }

void* NextDefinition(const void* after, const char* name, const char* version) {
    const void* afterBase = ModuleBaseOfAddress(after);
    if (!afterBase) return nullptr;
    // The modules in load order, which is the order the linker searches.
    // The walk only notes where each begins: it holds a lock of the loader
    // that dladdr and dlopen take after their own, so calling them inside it
    // deadlocks with a thread that loads a library meanwhile. The list's
    // memory is taken before the walk (a module loaded in between is left
    // out, as it comes last).
    struct SModule {
        const void* start;
        bool named;
    };
    struct SList {
        SModule* at;
        std::size_t size, capacity;
    };
    std::size_t count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info*, std::size_t, void* data) {
            ++*static_cast<std::size_t*>(data);
            return 0;
        },
        &count);
    std::vector<SModule> modules(count + 16);
    SList list{modules.data(), 0, modules.size()};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* l = static_cast<SList*>(data);
            if (l->size == l->capacity) return 1;
            // The main program's load address may be 0 here: its first
            // segment tells the module instead.
            const void* start = info->dlpi_phnum
                                    ? reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[0].p_vaddr)
                                    : reinterpret_cast<const void*>(info->dlpi_addr);
            l->at[l->size++] = {start, info->dlpi_name && *info->dlpi_name};
            return 0;
        },
        &list);
    bool passed = false;
    for (std::size_t i = 0; i < list.size; ++i) {
        Dl_info module{};
        if (!dladdr(modules[i].start, &module)) continue;
        if (!passed) {
            passed = module.dli_fbase == afterBase;
            continue;
        }
        // A definition counts only in the module that holds it, not when a
        // later module's own dependencies lead back to an earlier one.
        if (!modules[i].named || !module.dli_fname) continue;
        void* handle = dlopen(module.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
        if (!handle) continue;
        void* symbol = version ? dlvsym(handle, name, version) : dlsym(handle, name);
        dlclose(handle);
        if (!symbol || ModuleBaseOfAddress(symbol) == afterBase) continue;
        Dl_info at{};
        if (dladdr(symbol, &at) && at.dli_fbase == module.dli_fbase) return symbol;
    }
    return nullptr;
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
