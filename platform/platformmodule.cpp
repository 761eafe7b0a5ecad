#include "platform/platformmodule.h"

#include "platform/cstring.h"
#include "platform/lasterror.h"
#include "platform/module.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

namespace NPlat {

void* PlatformModuleEntry(const char* module, const char* entry) {
    static std::mutex s_lock;
    static auto* s_loaded = new std::map<std::string, HINSTANCE>; // modules stay loaded until the end
    std::lock_guard lock(s_lock);
    auto found = s_loaded->find(module);
    if (found == s_loaded->end()) {
        // The module lies beside this library.
        CString dir = GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&PlatformModuleEntry));
        const int slash = dir.ReverseFind(L'/');
        dir = slash >= 0 ? dir.Left(slash + 1) : CString();
        found = s_loaded->emplace(module, LoadLibrary(dir + CString::FromUtf8(module))).first;
    }
    void* address = found->second ? reinterpret_cast<void*>(GetProcAddress(found->second, entry)) : nullptr;
    if (!address) SetLastError(ELIBACC);
    return address;
}

} // namespace NPlat
