#include "macrohost/comobject.h"

namespace NMacroHost {

HRESULT RegisteredTypeInfo(REFIID iid, ITypeInfo** info) {
    CComPtr<ITypeLib> lib;
    const HRESULT hr = LoadRegTypeLib(NScrTypeLib::LIBID_OSTREL_SCRLib, NScrTypeLib::kMajor, NScrTypeLib::kMinor,
                                      LOCALE_SYSTEM_DEFAULT, &lib);
    if (FAILED(hr)) return hr;
    return lib->GetTypeInfoOfGuid(iid, info);
}

HRESULT CRegisteredTypeInfo::Get(REFIID iid, ITypeInfo** info) {
    const unsigned long long stamp = TypeLibRegistrationStamp();
    if (stamp != m_stamp) {
        m_info.Release();
        m_result = RegisteredTypeInfo(iid, &m_info);
        m_stamp = stamp;
    }
    *info = m_info.get();
    return m_result;
}

} // namespace NMacroHost
