#include "basecraft/userinfo.h"

#include "basecraft/fileutils.h"
#include "platform/module.h"

#include <cerrno>
#include <climits>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace NGUserInfo {
namespace {

std::mutex g_computerNameLock;
CString g_computerName;

// Set once at start-up, before worker threads run, so it needs no lock.
CString& ApplicationDataURL() {
    static CString url;
    return url;
}

} // namespace

CString GetUserNameW() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 1024);
    passwd entry{};
    passwd* found = nullptr;
    int rc;
    // Entries from network directories may outgrow the suggested size.
    while ((rc = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (rc != 0 || !found || !found->pw_name) return CString();
    return CString::FromUtf8(found->pw_name);
}

CString GetComputerNameW() {
    std::lock_guard lock(g_computerNameLock);
    if (g_computerName.IsEmpty()) {
        char host[HOST_NAME_MAX + 1] = {};
        if (gethostname(host, sizeof host - 1) == 0) {
            CString name = CString::FromUtf8(host);
            const int dot = name.Find(L'.');
            g_computerName = dot >= 0 ? name.Left(dot) : name;
        }
    }
    return g_computerName;
}

CString GetModuleFileNameW(HINSTANCE module) { return NPlat::GetModuleFileName(module); }

CString GetModuleDirectory(HINSTANCE module) { return NGFileUtils::GetParent(GetModuleFileNameW(module)); }

CString GetApplicationDataURL() {
    const CString& url = ApplicationDataURL();
    if (!url.IsEmpty()) return url;
    return NGFileUtils::GetParent(
        NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&GetApplicationDataURL)));
}

void SetApplicationDataURL(CString url) { ApplicationDataURL() = std::move(url); }

} // namespace NGUserInfo
