#include "macrohost/module.h"

#include "macrohost/typelib.h"
#include "platform/module.h"

#include <atomic>

namespace NMacroHost {
namespace {
std::atomic<long> g_locks{0};
}

CString ModulePath() {
    static const CString path = NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&ModulePath));
    return path;
}
void Lock() { g_locks.fetch_add(1, std::memory_order_relaxed); }
void Unlock() { g_locks.fetch_sub(1, std::memory_order_relaxed); }
long LockCount() { return g_locks.load(std::memory_order_relaxed); }

namespace {
// Loading the module makes its library known under the module's file and,
// as installing it would, registers it; unloading takes both away.
struct CModuleStart {
    CModuleStart() {
        AddModuleTypeLib(ModulePath(), &NScrTypeLib::Table());
        DllRegisterServer();
    }
    ~CModuleStart() { RemoveModuleTypeLib(ModulePath()); }
} g_start;
} // namespace

} // namespace NMacroHost

namespace {
HRESULT LoadOwnLibrary(ITypeLib** lib) {
    const CString path = NMacroHost::ModulePath();
    HRESULT hr = LoadTypeLib(path, lib);
    if (FAILED(hr)) {
        CString tlb = path;
        const int slash = tlb.ReverseFind(L'/');
        const int dot = tlb.ReverseFind(L'.');
        tlb = (dot > slash ? tlb.Left(dot) : tlb) + L".tlb";
        hr = LoadTypeLib(tlb, lib);
    }
    return hr;
}
} // namespace

HRESULT DllRegisterServer() {
    CComPtr<ITypeLib> lib;
    const HRESULT hr = LoadOwnLibrary(&lib);
    if (FAILED(hr)) return hr;
    return RegisterTypeLib(lib);
}

HRESULT DllUnregisterServer() {
    return UnRegisterTypeLib(NScrTypeLib::LIBID_OSTREL_SCRLib, NScrTypeLib::kMajor, NScrTypeLib::kMinor, 0x409);
}

HRESULT DllGetClassObject(REFIID, REFIID, void** object) {
    if (object) *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllCanUnloadNow() { return NMacroHost::LockCount() == 0 ? S_OK : S_FALSE; }
