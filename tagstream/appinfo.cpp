/*
 * Keeps one process-wide record of application context, implementation UID and version name in a
 * function-local static, so it is ready whichever static initializer asks first.
 */
#include "tagstream/appinfo.h"

#include "basecraft/fileutils.h"
#include "platform/module.h"
#include "tagstream/dump.h"

namespace NDcm {
namespace {

const wchar_t kDicomApplicationContext[] = L"1.2.840.10008.3.1.1.1";

CAppInfo& Self() {
    static CAppInfo self{kDicomApplicationContext, CGUID(L"1.2.999.31.4107.2.20060808.1"), L"Davrel_DCM06_1"};
    return self;
}

// Made when the library loads, as the peers may ask before anyone else does.
[[maybe_unused]] const CAppInfo& g_selfAtLoad = Self();

} // namespace

void CAppInfo::Dump(CDump* dump) const {
    dump->WritePrefix();
    *dump << L"Context Name:       " << m_applicationContextName << L"\n";
    dump->WritePrefix();
    *dump << L"Implementation UID: " << m_implementationUID << L"\n";
    dump->WritePrefix();
    *dump << L"Version Name:       " << m_implementationVersionName << L"\n";
}

const CAppInfo& GetAppInfoSelf() { return Self(); }

void SetAppInfoSelf(CGUID implementationUID, CString versionName) {
    // Assigned in place: references handed out earlier by GetAppInfoSelf show the new values too.
    Self() = CAppInfo{kDicomApplicationContext, implementationUID, versionName};
}

CString GetModuleDirectory() {
    // The address of a function in this library identifies the module it was linked into, which
    // may be a DLL in another folder than the program's.
    return NGFileUtils::GetParent(
        NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&GetModuleDirectory)));
}

} // namespace NDcm
