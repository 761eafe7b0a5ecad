/*
 * Finds the file that carries the type library, announces the library under that path and serves
 * type information from it.
 */
#include "lumivue/automation/lvtypeinfo.h"

#include "lumivue/automation/lumivuelib.h"

#include "platform/module.h"

#include <mutex>

namespace {

CString CarrierPath() {
    // The static runs this once, even with several threads, and before any load by that path.
    static const CString s_path = [] {
        const CString path = NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&LUMIVUELibTable));
        AddModuleTypeLib(path, &LUMIVUELibTable());
        return path;
    }();
    return s_path;
}

} // namespace

HRESULT LoadLVTypeLib(ITypeLib** lib) { return LoadTypeLib(CarrierPath(), lib); }

HRESULT LVTypeInfo(REFIID guid, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    CComPtr<ITypeLib> lib;
    const HRESULT hr = LoadLVTypeLib(&lib);
    return FAILED(hr) ? hr : lib->GetTypeInfoOfGuid(guid, info);
}
