#include "basecraft/sysutil.h"

#include "basecraft/datetime.h"
#include "basecraft/eventlog.h"
#include "basecraft/userinfo.h"
#include "basecraft/versioninfo.h"
#include "platform/lasterror.h"
#include "platform/module.h"

#include <filesystem>
#include <system_error>

namespace NGUtil {
namespace {

struct CApplicationVersion {
    bool known = false;
    DWORD productVersionMS = 0;
};

// The product version of the program, read once. A program without a
// version record (a tool or test built outside the product) has nothing to
// compare with, so libraries are then loaded unchecked.
const CApplicationVersion& ApplicationVersion() {
    static const CApplicationVersion version = [] {
        CApplicationVersion v;
        CGVersionInfo info(NGUserInfo::GetModuleFileNameW(nullptr));
        if (info.Load()) {
            v.known = true;
            v.productVersionMS = info.GetFixedFileInfo().dwProductVersionMS;
        }
        return v;
    }();
    return version;
}

} // namespace

bool GetDiskFreeSpaceW(std::int64_t* freeBytes, CString path) {
    path.Replace(L'\\', L'/');
    if (path.Right(1) != L"/") path += L'/';
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(path.ToUtf8(), error);
    if (error) {
        NPlat::SetLastError(static_cast<DWORD>(error.value()));
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10656,
                            NGEventLog::CMessage(L"%1: Could not deliver the free disk space of the drive of path %2")
                                << path << FormatLastError());
        return false;
    }
    if (freeBytes) *freeBytes = static_cast<std::int64_t>(space.available);
    return true;
}

HINSTANCE CheckedLoadLibrary(CString file, DWORD flags) {
    (void)flags;
    CGVersionInfo info(file);
    if (!info.Load()) return nullptr;

    const CApplicationVersion& app = ApplicationVersion();
    const DWORD module = info.GetFixedFileInfo().dwProductVersionMS;
    if (app.known && module != app.productVersionMS && NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10659,
                        NGEventLog::CMessage(L"%1: wrong product version, module: %2, app: %3")
                            << file << Hexify(module, 6) << Hexify(app.productVersionMS, 6));
    return NPlat::LoadLibrary(file);
}

PFNFireTimerEvent FindTimerHook(CString directory) {
    // Only the given folder: a relative name would let the current directory
    // or the loader's search path supply a library nobody installed.
    if (directory.IsEmpty() || directory.Left(1) != L"/") return nullptr;
    if (directory.Right(1) != L"/") directory += L'/';
    HINSTANCE library = NPlat::LoadLibrary(directory + L"Timer.so");
    if (!library) return nullptr;
    auto fire = reinterpret_cast<PFNFireTimerEvent>(NPlat::GetProcAddress(library, "FireTimerEvent"));
    if (!fire) NPlat::FreeLibrary(library);
    return fire;
}

void TimerEvent(CString name) {
    // Looked up once; a missing library is not looked for again.
    static const PFNFireTimerEvent fire = FindTimerHook(NGUserInfo::GetModuleDirectory(nullptr));
    if (fire) fire(name.GetString());
}

} // namespace NGUtil
