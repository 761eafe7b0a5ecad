#include "basecraft/userinfo.h"

#include "basecraft/fileutils.h"
#include "platform/cruntime.h"
#include "platform/module.h"

#include <mutex>
#include <string>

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

CString GetUserNameW() { return CString::FromUtf8(NPlat::EffectiveUserName()); }

CString GetComputerNameW() {
    std::lock_guard lock(g_computerNameLock);
    if (g_computerName.IsEmpty()) {
        if (const std::string host = NPlat::HostName(); !host.empty()) {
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
