// The crash handler's settings, each read in one place.

#include "basecraft/crashhandler_internal.h"
#include "basecraft/gkey.h"

namespace NGCrashHandler::NDetail {

// The library key (machine key, not created); false is stored when missing.
bool ReadInstallExceptionHandler() {
    CGKey key;
    if (!key.OpenVestral(CString(), false)) return false;
    return key.GetTagBool(L"InstallExceptionHandler", false, true);
}

// The application key's "Debug" (machine key, created when missing), and
// only once the application has named its key; 0 is stored when missing.
DWORD ReadBreakOnException() {
    if (CGKey::GetKeyAppBase().IsEmpty()) return 0;
    CGKey key;
    if (!key.OpenApp(L"Debug", true)) return 0;
    return key.GetTagDWORD(L"BreakOnException", 0, true);
}

// The application key (machine key, not created); %NAME% macros expanded.
CString ReadCrashDump() {
    CGKey key;
    if (!key.OpenApp(CString(), false, false)) return CString();
    return key.GetTagCString(L"CrashDump", CString(), true);
}

} // namespace NGCrashHandler::NDetail
