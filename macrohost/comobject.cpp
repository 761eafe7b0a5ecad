#include "macrohost/comobject.h"

namespace NMacroHost {

HRESULT RegisteredTypeInfo(REFIID iid, ITypeInfo** info) {
    CComPtr<ITypeLib> lib;
    const HRESULT hr = LoadRegTypeLib(NScrTypeLib::LIBID_OSTREL_SCRLib, NScrTypeLib::kMajor, NScrTypeLib::kMinor,
                                      LOCALE_SYSTEM_DEFAULT, &lib);
    if (FAILED(hr)) return hr;
    return lib->GetTypeInfoOfGuid(iid, info);
}

} // namespace NMacroHost
