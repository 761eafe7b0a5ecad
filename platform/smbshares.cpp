// The forwarding side of network shares: the SMB backend lives in a module
// (libLvPlatformSmb.so, over libsmbclient) loaded when shares are first
// used; a test may put a backend of its own in its place.
#include "platform/lasterror.h"
#include "platform/platformmodule.h"
#include "platform/smb.h"

#include <atomic>
#include <cerrno>

namespace NPlat {
namespace {

constexpr char kModule[] = "libLvPlatformSmb.so";

// What shares do when the SMB module cannot be loaded: nothing, and say so.
class CNoShares : public IShareBackend {
public:
    DWORD NetShareAdd(const CString&, const SHARE_INFO_502&) override { return ERROR_NOT_SUPPORTED; }
    DWORD NetShareDel(const CString&, const CString&) override { return ERROR_NOT_SUPPORTED; }
    bool LookupAccount(const CString&, std::vector<unsigned char>*) override {
        SetLastError(ELIBACC);
        return false;
    }
    DWORD SetShareAccess(const CString&, const std::vector<unsigned char>&, DWORD) override {
        return ERROR_NOT_SUPPORTED;
    }
    DWORD AddConnection(const CString&, const CString&, const CString&) override { return ERROR_NOT_SUPPORTED; }
    DWORD CancelConnection(const CString&, bool) override { return ERROR_NOT_SUPPORTED; }
};

std::atomic<IShareBackend*> g_override{nullptr};

IShareBackend& Loaded() {
    static IShareBackend* s_backend = [] {
        using Fn = IShareBackend* (*)();
        const auto entry = reinterpret_cast<Fn>(PlatformModuleEntry(kModule, "LvSmbShareBackend"));
        static CNoShares s_none;
        return entry ? entry() : &s_none;
    }();
    return *s_backend;
}

} // namespace

_SMBCCTX* SmbSession(const CString& remote) {
    using Fn = _SMBCCTX* (*)(const CString&);
    const auto entry = reinterpret_cast<Fn>(PlatformModuleEntry(kModule, "LvSmbSession"));
    return entry ? entry(remote) : nullptr;
}

bool IsSharePath(const CString& path) {
    return path.GetLength() > 2 && ((path[0] == L'\\' && path[1] == L'\\') || (path[0] == L'/' && path[1] == L'/'));
}

ISmbFile* OpenSmbFile(const CString& path) {
    using Fn = ISmbFile* (*)(const CString&);
    const auto entry = reinterpret_cast<Fn>(PlatformModuleEntry(kModule, "LvSmbOpenFile"));
    if (!entry) {
        errno = ENOENT;
        return nullptr;
    }
    return entry(path);
}

IShareBackend& ShareBackend() {
    if (IShareBackend* backend = g_override.load()) return *backend;
    return Loaded();
}

void SetShareBackend(IShareBackend* backend) { g_override.store(backend); }

} // namespace NPlat
