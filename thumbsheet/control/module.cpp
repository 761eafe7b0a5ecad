// The control module: its type library announced while it is loaded, the
// class factory of its one control, and the four exports containers and
// installers call.
#include "thumbsheet/control/module.h"

#include "platform/module.h"
#include "platform/typelib.h"
#include "platform/ui/olecontrol.h"
#include "thumbsheet/control/ids.h"
#include "thumbsheet/control/thumbctrl.h"
#include "thumbsheet/control/typelib.h"

namespace {

std::atomic<long> g_objects{0};

CString ModulePath() { return NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&ModulePath)); }

// The library is known under the module's file while the module is loaded,
// as a TYPELIB resource would be, and registered as an installed one is
// (registrations last only for the process).
struct CModuleStart {
    CModuleStart() {
        AddModuleTypeLib(ModulePath(), &NPITypeLib::Table());
        CComPtr<ITypeLib> lib;
        if (SUCCEEDED(LoadTypeLib(ModulePath(), &lib))) RegisterTypeLib(lib);
    }
    ~CModuleStart() { RemoveModuleTypeLib(ModulePath()); }
} g_start;

TOleObjectFactory<CThumbSheetCtrl> g_factory(kThumbSheetClsid);

} // namespace

namespace NPIModule {
std::atomic<long>* Objects() { return &g_objects; }
} // namespace NPIModule

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return g_objects.load() == 0 && !g_factory.Locked() ? S_OK : S_FALSE;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                             void** object) {
    return g_factory.GetClassObject(clsid, iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    CComPtr<ITypeLib> lib;
    if (FAILED(LoadTypeLib(ModulePath(), &lib)) || FAILED(RegisterTypeLib(lib))) return SELFREG_E_TYPELIB;
    const HRESULT hr = NUi::RegisterControlClass(
        {kThumbSheetClsid, kThumbSheetProgId, kThumbSheetTypeName, ModulePath(), nullptr}, kThumbSheetMiscStatus, 1,
        kThumbSheetLibid, kThumbSheetLibMajor, kThumbSheetLibMinor);
    return FAILED(hr) ? SELFREG_E_CLASS : S_OK;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    if (FAILED(UnRegisterTypeLib(kThumbSheetLibid, kThumbSheetLibMajor, kThumbSheetLibMinor, 0x409)))
        return SELFREG_E_TYPELIB;
    return FAILED(NPlat::UnregisterInprocClass(kThumbSheetClsid, kThumbSheetProgId)) ? SELFREG_E_CLASS : S_OK;
}
